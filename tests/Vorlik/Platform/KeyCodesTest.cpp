/*
 * Checks how GDK key values become the program's key codes and how held keys are answered
 * afterwards. The first half calls KeyCodeForKeyval directly, with a key value and a modifier
 * mask. The second half injects events into a headless window and then asks the shared input
 * router which codes are down, or reads what the window passed to its sink. The two sides number
 * keys differently: Backspace is 8 as a key code but is asked for as 142 when held, and Left is
 * -256 against 145.
 */
#include <gtest/gtest.h>

#include <gdk/gdk.h>

#include <sstream>

#include "Vorlik/Platform/Backends/vWindowHeadless.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Platform/vKeyCodes.h"
#include "support/RecordingSink.h"
#include "support/ShellCommands.h"

TEST(KeyCodes, NamedKeysHaveTheirCodes)
{
    struct Case {
        u32 keyval;
        i32 code;
    };
    // Function keys run in one series, -248 + (n - 1): F1 is -248, F5 is -244, F11 is -238. These
    // codes all lie below -128, so they cannot meet the sign-extended Mac Roman characters, which
    // fill -128 to -1.
    const Case cases[] = {
        { GDK_KEY_Escape, 27 },
        { GDK_KEY_KP_Enter, 13 },
        { GDK_KEY_Return, 13 },
        { GDK_KEY_F1, -248 },
        { GDK_KEY_F4, -245 },
        { GDK_KEY_F5, -244 },
        { GDK_KEY_F7, -242 },
        { GDK_KEY_F8, -241 },
        { GDK_KEY_F10, -239 },
        { GDK_KEY_F11, -238 },
        { GDK_KEY_Home, -252 },
        { GDK_KEY_End, -251 },
        { GDK_KEY_Page_Up, -250 },
        { GDK_KEY_Page_Down, -249 },
        { GDK_KEY_Delete, 127 },
        { GDK_KEY_Left, -256 },
        { GDK_KEY_Right, -255 },
        { GDK_KEY_Up, -254 },
        { GDK_KEY_Down, -253 },
        { GDK_KEY_KP_Left, -256 },
        { GDK_KEY_BackSpace, 8 },
        { GDK_KEY_Tab, 9 },
        { GDK_KEY_space, 32 },
        { GDK_KEY_a, 'a' },
        { GDK_KEY_Q, 'Q' },
        { GDK_KEY_7, '7' },
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyCodeForKeyval(c.keyval, 0), c.code) << gdk_keyval_name(c.keyval);
}

TEST(KeyCodes, CommandOrControlTurnsLettersIntoControlCharacters)
{
    // The result is the letter's place in the alphabet, whichever case arrives: 'q' is 113 - 96 =
    // 17 and 'Q' is 81 - 64 = 17.
    EXPECT_EQ(KeyCodeForKeyval(GDK_KEY_q, kModCommand), 17);
    EXPECT_EQ(KeyCodeForKeyval(GDK_KEY_Q, kModCommand | kModShift), 17);
    EXPECT_EQ(KeyCodeForKeyval(GDK_KEY_a, kModControl), 1);
    EXPECT_EQ(KeyCodeForKeyval(GDK_KEY_z, kModControl), 26);
    // Option leaves letters alone, and digits stay digits under command.
    EXPECT_EQ(KeyCodeForKeyval(GDK_KEY_q, kModOption), 'q');
    EXPECT_EQ(KeyCodeForKeyval(GDK_KEY_5, kModCommand), '5');
    // Named keys keep their codes whatever is held.
    EXPECT_EQ(KeyCodeForKeyval(GDK_KEY_F8, kModCommand), -241);
}

TEST(KeyCodes, LoneModifiersAndKeysWithoutCharactersGiveNothing)
{
    for (u32 keyval : { GDK_KEY_Shift_L, GDK_KEY_Shift_R, GDK_KEY_Control_L, GDK_KEY_Alt_R, GDK_KEY_Super_L,
             GDK_KEY_Caps_Lock, GDK_KEY_ISO_Level3_Shift, GDK_KEY_Insert, GDK_KEY_Print })
        EXPECT_EQ(KeyCodeForKeyval(keyval, 0), 0) << gdk_keyval_name(keyval);
}

// Every Latin-1 character key against Python's Mac Roman codec: 8-bit codes
// sign-extended, characters Mac Roman lacks as their own 16-bit unit.
TEST(KeyCodes, CharactersArriveInMacRoman)
{
    // GDK gives Latin-1 characters key values equal to their code points, and other characters
    // 0x1000000 plus the code point, hence the offset in the second loop. Each printed line is a
    // key value and its expected code.
    const std::string script = R"(
for c in range(0xA0, 0x100):
    try:
        b = chr(c).encode('mac_roman')[0]
        print(c, b - 256 if b >= 128 else b)
    except UnicodeEncodeError:
        print(c, c)
for c in (0x20AC, 0x2122, 0x4E2D, 0x3B1):
    try:
        b = chr(c).encode('mac_roman')[0]
        print(0x1000000 + c, b - 256 if b >= 128 else b)
    except UnicodeEncodeError:
        print(0x1000000 + c, c)
)";
    // Starts as a failure, so only a status of 0 written by the run passes the assertion below.
    int status = -1;
    std::istringstream lines(RunPythonCode(script, {}, &status));
    ASSERT_EQ(status, 0);
    u32 keyval = 0;
    i32 expected = 0;
    int checked = 0;
    while (lines >> keyval >> expected) {
        EXPECT_EQ(KeyCodeForKeyval(keyval, 0), expected) << std::hex << keyval;
        ++checked;
    }
    // 0xA0 to 0xFF is 96 characters, and four more come from the second loop. Without this count,
    // output that was empty or stopped parsing early would end the loop and still pass.
    EXPECT_EQ(checked, 96 + 4);
    // One fixed value that does not depend on Python: e acute is 0x8E in Mac Roman, and 142 - 256
    // = -114.
    EXPECT_EQ(KeyCodeForKeyval(GDK_KEY_eacute, 0), -114);
}

class HeldKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The router is shared by the whole process, so keys left down by one test would show in
        // the next; it is cleared both before and after.
        vInputRouter::Get().Reset();
        ASSERT_TRUE(window.Create(200, 100, true));
        window.SetSink(&sink);
    }
    void TearDown() override { vInputRouter::Get().Reset(); }

    // Gives the router's raw answer: 1 for an ordinary key that is down, the modifier's own bit
    // for a modifier code, and 0 otherwise.
    u32 Down(i32 code) const { return vInputRouter::Get().State().IsKeyDown(code); }

    vWindowHeadless window;
    RecordingSink sink;
};

TEST_F(HeldKeys, LettersAnswerInEitherCaseAndUnknownCodesNever)
{
    // Shift+B arrives as "B" over the base key "b".
    window.InjectKey(GDK_KEY_Shift_L, true);
    window.InjectKey(GDK_KEY_B, true, kModShift, GDK_KEY_b);
    EXPECT_EQ(Down('B'), 1u);
    EXPECT_EQ(Down('b'), 1u);
    EXPECT_EQ(Down('c'), 0u);
    EXPECT_EQ(Down(129), 0x200u);
    window.InjectKey(GDK_KEY_a, true, kModShift);
    EXPECT_EQ(Down('A'), 1u);
    EXPECT_EQ(Down('a'), 1u);
    // Codes outside the table name no key, even while A is down.
    for (i32 code : { 0, 1, 8, 64, 91, 96, 123, 128, 135, 138, 139, 165, 200, -5, 1000 })
        EXPECT_EQ(Down(code), 0u) << code;
    window.InjectKey(GDK_KEY_B, false, kModShift, GDK_KEY_b);
    EXPECT_EQ(Down('b'), 0u);
    window.InjectKey(GDK_KEY_Shift_L, false, kModShift);
    EXPECT_EQ(Down(129), 0u);
}

TEST_F(HeldKeys, ModifierCodesAnswerTheirBits)
{
    struct Case {
        u32 keyval;
        i32 code;
        u32 answer;
    };
    const Case cases[] = {
        { GDK_KEY_Shift_R, 129, 0x200 },
        { GDK_KEY_Super_L, 130, 0x1000 },
        { GDK_KEY_Alt_L, 131, 0x800 },
        { GDK_KEY_Alt_L, 132, 0x800 },
        { GDK_KEY_Control_R, 133, 0x100 },
    };
    for (const Case& c : cases) {
        window.InjectKey(c.keyval, true);
        EXPECT_EQ(Down(c.code), c.answer) << c.code;
        // A GDK event's state describes the moment before it, so a modifier's release still
        // carries its own bit. The code must answer 0 all the same.
        window.InjectKey(c.keyval, false, ModifierOfKeyval(c.keyval));
        EXPECT_EQ(Down(c.code), 0u) << c.code;
    }
    // Caps lock is a state the events carry.
    window.InjectKey(GDK_KEY_x, true, kModCapsLock);
    EXPECT_EQ(Down(134), 0x400u);
}

TEST_F(HeldKeys, NamedKeysAnswerTheirCodes)
{
    struct Case {
        u32 keyval;
        // A list, because one key may answer several codes: Return answers both 136 and 137.
        std::vector<i32> codes;
    };
    const std::vector<Case> cases = {
        { GDK_KEY_Tab, { 9 } },
        { GDK_KEY_KP_Enter, { 13 } },
        { GDK_KEY_Escape, { 27 } },
        { GDK_KEY_Return, { 136, 137 } },
        { GDK_KEY_Delete, { 141 } },
        { GDK_KEY_BackSpace, { 142 } },
        { GDK_KEY_space, { 143 } },
        { GDK_KEY_Right, { 144 } },
        { GDK_KEY_KP_Left, { 145 } },
        { GDK_KEY_Up, { 146 } },
        { GDK_KEY_Down, { 147 } },
        { GDK_KEY_Home, { 148 } },
        { GDK_KEY_End, { 149 } },
        { GDK_KEY_Page_Up, { 150 } },
        { GDK_KEY_Page_Down, { 151 } },
        { GDK_KEY_F1, { 152 } },
        { GDK_KEY_F12, { 163 } },
        { GDK_KEY_Help, { 164 } },
        { GDK_KEY_0, { '0' } },
        { GDK_KEY_9, { '9' } },
    };
    for (const Case& c : cases) {
        window.InjectKey(c.keyval, true);
        for (i32 code : c.codes)
            EXPECT_EQ(Down(code), 1u) << gdk_keyval_name(c.keyval) << " " << code;
        window.InjectKey(c.keyval, false);
        for (i32 code : c.codes)
            EXPECT_EQ(Down(code), 0u) << gdk_keyval_name(c.keyval) << " " << code;
    }
}

TEST_F(HeldKeys, FocusLossLetsEverythingGo)
{
    window.InjectKey(GDK_KEY_Control_L, true);
    window.InjectKey(GDK_KEY_s, true, kModCommand);
    window.InjectButton(1, true, 10, 10, kModCommand);
    // Asserted first, so that the zeros after the focus loss show something was let go; no release
    // is injected for the key, the modifier or the button.
    ASSERT_EQ(Down('s'), 1u);
    ASSERT_EQ(Down(133), 0x100u);
    ASSERT_EQ(vInputRouter::Get().State().IsLButtonDown(), 1u);
    window.InjectFocusOut();
    EXPECT_EQ(Down('s'), 0u);
    EXPECT_EQ(Down(133), 0u);
    EXPECT_EQ(vInputRouter::Get().State().GetButtonState(), 0u);
    EXPECT_EQ(vInputRouter::Get().State().IsLButtonDown(), 0u);
}

TEST_F(HeldKeys, WindowGetsKeyCodesButNotLoneModifiers)
{
    window.InjectKey(GDK_KEY_Control_L, true);
    window.InjectKey(GDK_KEY_q, true, kModCommand);
    window.InjectKey(GDK_KEY_q, false, kModCommand);
    window.InjectKey(GDK_KEY_Control_L, false, kModCommand);
    window.InjectKey(GDK_KEY_eacute, true);
    std::vector<i32> codes;
    for (const vInputEvent& event : sink.events)
        codes.push_back(event.kind == eInputKind::kKeyDown ? event.keyCode : -event.keyCode);
    // Any event that is not a key press is listed with its code negated, so 17, -17 is q pressed
    // and released. The -114 is a press, e acute's own negative code. Comparing the whole list
    // also shows that Control sent nothing.
    EXPECT_EQ(codes, (std::vector<i32> { 17, -17, -114 }));
}
