/*
 * Translates GDK key values into the key code delivered to the program, the modifier a key stands
 * for, and the identity under which a held key is remembered. Identities are themselves key
 * values, folded so that variants of one key compare equal. Events reach an identity through
 * KeyIdentityOfKeyval and held-key questions through KeyIdentityOfStateCode; a test succeeds only
 * when both arrive at the same value, so a change to one side needs a look at the other. The
 * tables are searched from the top and the first match counts.
 */
#include "Vorlik/Platform/vKeyCodes.h"

#include <gdk/gdk.h>

#include "Vorlik/Core/MacRoman.h"
#include "Vorlik/Platform/vInputEvent.h"

namespace {

// What `code` holds depends on the table: a delivered key code, the key value of a plain twin, or
// a held-key code.
struct NamedKey {
    u32 keyval;
    i32 code;
};

// Keys with a code of their own; the keypad's forms map as the plain keys.
constexpr NamedKey kNamedKeys[] = {
    { GDK_KEY_Escape, vKey::kEscape },
    { GDK_KEY_KP_Enter, vKey::kEnter },
    { GDK_KEY_Return, vKey::kReturn },
    { GDK_KEY_ISO_Enter, vKey::kReturn },
    { GDK_KEY_Tab, vKey::kTab },
    { GDK_KEY_ISO_Left_Tab, vKey::kTab },
    { GDK_KEY_KP_Tab, vKey::kTab },
    { GDK_KEY_BackSpace, vKey::kBackspace },
    { GDK_KEY_Delete, vKey::kForwardDelete },
    { GDK_KEY_KP_Delete, vKey::kForwardDelete },
    { GDK_KEY_F1, -248 },
    { GDK_KEY_F2, -247 },
    { GDK_KEY_F3, -246 },
    { GDK_KEY_F4, -245 },
    { GDK_KEY_F5, -244 },
    { GDK_KEY_F6, -243 },
    { GDK_KEY_F7, -242 },
    { GDK_KEY_F8, -241 },
    { GDK_KEY_F9, -240 },
    { GDK_KEY_F10, -239 },
    { GDK_KEY_F11, -238 },
    // F12 and beyond have no code: they give the function-key character.
    { GDK_KEY_F12, vKey::kFunctionKeyCharacter },
    { GDK_KEY_F13, vKey::kFunctionKeyCharacter },
    { GDK_KEY_F14, vKey::kFunctionKeyCharacter },
    { GDK_KEY_F15, vKey::kFunctionKeyCharacter },
    { GDK_KEY_Help, 5 },
    { GDK_KEY_Home, vKey::kHome },
    { GDK_KEY_KP_Home, vKey::kHome },
    { GDK_KEY_End, vKey::kEnd },
    { GDK_KEY_KP_End, vKey::kEnd },
    { GDK_KEY_Page_Up, vKey::kPageUp },
    { GDK_KEY_KP_Page_Up, vKey::kPageUp },
    { GDK_KEY_Page_Down, vKey::kPageDown },
    { GDK_KEY_KP_Page_Down, vKey::kPageDown },
    { GDK_KEY_Left, vKey::kLeft },
    { GDK_KEY_KP_Left, vKey::kLeft },
    { GDK_KEY_Right, vKey::kRight },
    { GDK_KEY_KP_Right, vKey::kRight },
    { GDK_KEY_Up, vKey::kUp },
    { GDK_KEY_KP_Up, vKey::kUp },
    { GDK_KEY_Down, vKey::kDown },
    { GDK_KEY_KP_Down, vKey::kDown },
    { GDK_KEY_Clear, 27 },
};

// Keypad keys whose plain twin is what the held-key state tests.
constexpr NamedKey kKeypadTwins[] = {
    { GDK_KEY_KP_Home, GDK_KEY_Home },
    { GDK_KEY_KP_End, GDK_KEY_End },
    { GDK_KEY_KP_Page_Up, GDK_KEY_Page_Up },
    { GDK_KEY_KP_Page_Down, GDK_KEY_Page_Down },
    { GDK_KEY_KP_Left, GDK_KEY_Left },
    { GDK_KEY_KP_Right, GDK_KEY_Right },
    { GDK_KEY_KP_Up, GDK_KEY_Up },
    { GDK_KEY_KP_Down, GDK_KEY_Down },
    { GDK_KEY_KP_Delete, GDK_KEY_Delete },
    { GDK_KEY_ISO_Left_Tab, GDK_KEY_Tab },
    { GDK_KEY_KP_Space, GDK_KEY_space },
    { GDK_KEY_KP_Begin, GDK_KEY_Clear },
};

struct ModifierKey {
    u32 keyval;
    u32 modifier;
};

// Entries with modifier 0 still matter: IsModifierKeyval finds them, so those keys deliver no
// code, while ModifierOfKeyval adds no bit for them.
constexpr ModifierKey kModifierKeys[] = {
    { GDK_KEY_Shift_L, kModShift },
    { GDK_KEY_Shift_R, kModShift },
    { GDK_KEY_Control_L, kModCommand },
    { GDK_KEY_Control_R, kModCommand },
    { GDK_KEY_Alt_L, kModOption },
    { GDK_KEY_Alt_R, kModOption },
    { GDK_KEY_Meta_L, kModOption },
    { GDK_KEY_Meta_R, kModOption },
    { GDK_KEY_ISO_Level3_Shift, kModOption },
    { GDK_KEY_Super_L, kModControl },
    { GDK_KEY_Super_R, kModControl },
    { GDK_KEY_Hyper_L, kModControl },
    { GDK_KEY_Hyper_R, kModControl },
    { GDK_KEY_Caps_Lock, 0 },
    { GDK_KEY_Shift_Lock, 0 },
    { GDK_KEY_Num_Lock, 0 },
    { GDK_KEY_Mode_switch, 0 },
    { GDK_KEY_ISO_Level5_Shift, 0 },
};

// A held-key code and the key it tests.
constexpr NamedKey kStateCodes[] = {
    { GDK_KEY_Tab, 9 },
    { GDK_KEY_KP_Enter, 13 },
    { GDK_KEY_Escape, 27 },
    { GDK_KEY_Return, 136 },
    { GDK_KEY_Return, 137 },
    { GDK_KEY_Clear, 140 },
    { GDK_KEY_Delete, 141 },
    { GDK_KEY_BackSpace, 142 },
    { GDK_KEY_space, 143 },
    { GDK_KEY_Right, 144 },
    { GDK_KEY_Left, 145 },
    { GDK_KEY_Up, 146 },
    { GDK_KEY_Down, 147 },
    { GDK_KEY_Home, 148 },
    { GDK_KEY_End, 149 },
    { GDK_KEY_Page_Up, 150 },
    { GDK_KEY_Page_Down, 151 },
    { GDK_KEY_Help, 164 },
};

bool IsLetterKeyval(u32 keyval)
{
    return (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) || (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z);
}

i32 CharacterCode(u32 keyval)
{
    gunichar c = gdk_keyval_to_unicode(keyval);
    // 0 means the key has no character, and a value above 0xFFFF would be cut short by the u16
    // cast below.
    if (c == 0 || c > 0xFFFF)
        return 0;
    if (c < 0x80)
        return i32(c);
    u8 byte = 0;
    // Mac Roman bytes outside ASCII are 0x80 or more, so the i8 cast makes them negative: é is
    // 0x8E and gives -114. The codes of F1 to F11 lie below -128 and cannot collide with these.
    if (UnicodeToMacRoman(u16(c), byte))
        return i32(i8(byte));
    // A character without a Mac Roman byte keeps its positive Unicode value.
    return i32(c);
}

}

bool IsModifierKeyval(u32 keyval)
{
    for (const ModifierKey& key : kModifierKeys) {
        if (key.keyval == keyval)
            return true;
    }
    return false;
}

u32 ModifierOfKeyval(u32 keyval)
{
    for (const ModifierKey& key : kModifierKeys) {
        if (key.keyval == keyval)
            return key.modifier;
    }
    return 0;
}

i32 KeyCodeForKeyval(u32 keyval, u32 modifiers)
{
    if (IsModifierKeyval(keyval))
        return 0;
    // A named key's code wins over any character and ignores the modifiers, so Tab delivers the
    // same code with or without command.
    for (const NamedKey& key : kNamedKeys) {
        if (key.keyval == keyval)
            return key.code;
    }
    // Both cases give one control code: c or C with command gives 0x43 - 0x41 + 1 = 3. Option or
    // shift alone leaves the letter a character.
    if (IsLetterKeyval(keyval) && (modifiers & (kModCommand | kModControl)))
        return i32(gdk_keyval_to_upper(keyval) - GDK_KEY_A + 1);
    return CharacterCode(keyval);
}

u32 KeyIdentityOfKeyval(u32 keyval)
{
    // Capitals fold to small letters, 0x41 to 0x61 for A, so a letter pressed with shift and
    // released without it is still one key.
    if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z)
        return keyval - GDK_KEY_A + GDK_KEY_a;
    for (const NamedKey& twin : kKeypadTwins) {
        if (twin.keyval == keyval)
            return u32(twin.code);
    }
    return keyval;
}

u32 KeyIdentityOfStateCode(i32 code)
{
    if (code == 'A' || code == 'a')
        return GDK_KEY_a;
    // Setting bit 0x20 makes an ASCII letter small: Q (0x51) becomes 0x71, 16 past a, which is
    // GDK_KEY_q.
    if ((code >= 'B' && code <= 'Z') || (code >= 'b' && code <= 'z'))
        return u32(GDK_KEY_a + ((code | 0x20) - 'a'));
    if (code >= '0' && code <= '9')
        return u32(GDK_KEY_0 + (code - '0'));
    // GDK numbers its function keys in a row, so 152 tests F1, 156 tests F5 and 163 tests F12.
    if (code >= 152 && code <= 163)
        return u32(GDK_KEY_F1 + (code - 152));
    for (const NamedKey& key : kStateCodes) {
        if (key.code == code)
            return key.keyval;
    }
    // No key has identity 0: RecordKey does not store it, and IsKeyDown answers 0 for it without a
    // search.
    return 0;
}

// The answer is a mask of its own, not an eInputModifier bit: held shift is 1 in `modifiers` but
// answers 0x200.
u32 ModifierAnswerOfStateCode(i32 code, u32 modifiers)
{
    switch (code) {
    case 129:
        return (modifiers & kModShift) ? 0x200 : 0;
    case 130:
        return (modifiers & kModControl) ? 0x1000 : 0;
    // The modifiers keep one bit for option, so both codes answer alike.
    case 131:
    case 132:
        return (modifiers & kModOption) ? 0x800 : 0;
    case 133:
        return (modifiers & kModCommand) ? 0x100 : 0;
    case 134:
        return (modifiers & kModCapsLock) ? 0x400 : 0;
    default:
        return 0;
    }
}
