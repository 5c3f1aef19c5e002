#pragma once

#include "Vorlik/Core/Types.h"

// The key codes windows deliver. Named keys have negative codes (or their
// control character); every other key gives its character: 8-bit codes in
// Mac Roman, sign-extended (é is -114), units above 255 for characters Mac
// Roman lacks. With command or control held a letter gives its control
// character (command-Q is 17).
namespace vKey {
constexpr i32 kEnter = 13;
constexpr i32 kReturn = 13;
constexpr i32 kEscape = 27;
constexpr i32 kTab = 9;
constexpr i32 kBackspace = 8;
constexpr i32 kForwardDelete = 127;
constexpr i32 kFunctionKeyCharacter = 16;
constexpr i32 kF1 = -248;
constexpr i32 kF11 = -238;
constexpr i32 kHome = -252;
constexpr i32 kEnd = -251;
constexpr i32 kPageUp = -250;
constexpr i32 kPageDown = -249;
constexpr i32 kLeft = -256;
constexpr i32 kRight = -255;
constexpr i32 kUp = -254;
constexpr i32 kDown = -253;
constexpr i32 kF7 = -242;
constexpr i32 kF8 = -241;
}

// The key code for a host key value (a GDK key value) with eInputModifier
// bits held; 0 when the key is not delivered (a lone modifier, a key without
// a character, a character outside 16 bits).
i32 KeyCodeForKeyval(u32 keyval, u32 modifiers);

// True for the keys that only modify others (shift, Ctrl, Alt, Super, caps
// lock and their kin).
bool IsModifierKeyval(u32 keyval);
// The modifier bit a modifier key holds (caps lock gives none: it toggles).
u32 ModifierOfKeyval(u32 keyval);

// A key's identity in the held-key state: its unshifted key value with
// letters in lower case and the keypad's navigation keys as the plain ones.
u32 KeyIdentityOfKeyval(u32 keyval);

// The identity a held-key code tests, 0 for codes that name no key and for
// the modifiers (129 to 134), which are answered from the modifier bits.
u32 KeyIdentityOfStateCode(i32 code);
// For codes 129 to 134: the modifier bits answered (0x200 shift, 0x1000
// control, 0x800 option, 0x100 command, 0x400 caps lock); 0 otherwise.
u32 ModifierAnswerOfStateCode(i32 code, u32 modifiers);
