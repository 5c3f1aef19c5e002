#include <gtest/gtest.h>

#include "Vorlik/Platform/vDialogHeldKeys.h"

namespace {

// X's hardware codes of Return and of N on a PC keyboard.
constexpr u32 kReturn = 36;
constexpr u32 kN = 57;

vDialogHeldKeys::Keyboard Down(std::initializer_list<u32> codes)
{
    vDialogHeldKeys::Keyboard down;
    for (u32 code : codes)
        down[code] = true;
    return down;
}

struct Event {
    u32 code;
    bool release;
    // Milliseconds after the press that closed the dialog.
    i32 after;
    bool dropped;
    const char* what;
};

// Every event in turn, as the window receives them after a dialog closed at
// `closed`.
void ExpectDropped(vDialogHeldKeys& held, u32 closed, std::initializer_list<Event> events)
{
    for (const Event& event : events)
        EXPECT_EQ(held.Drop(event.code, event.release, closed + u32(event.after)), event.dropped)
            << event.what << " at " << event.after << " ms";
}

}

// Return held in the file chooser while the painting is saved: its repeats
// reach the window only once the chooser has gone, 1.3 s after the press,
// then every 40 ms for seconds. They are the dialog's, and so is the
// release; the Return pressed after it is the window's.
TEST(DialogHeldKeys, RepeatsAndReleaseOfTheClosingKeyBelongToTheDialog)
{
    vDialogHeldKeys held;
    const u32 closed = 5000;
    held.NoteHeld(Down({ kReturn }), closed);
    i32 at = 1300;
    for (int repeat = 0; repeat < 60; ++repeat, at += 40) {
        held.ReadKeyboard(Down({ kReturn }));
        EXPECT_TRUE(held.Drop(kReturn, false, closed + u32(at))) << "repeat at " << at << " ms";
    }
    ExpectDropped(held, closed,
        {
            { kN, false, at, false, "N, pressed while Return is held" },
            { kReturn, true, at + 10, true, "the held Return's release" },
            { kReturn, false, at + 150, false, "a new Return" },
            { kReturn, true, at + 230, false, "the new Return's release" },
        });
    EXPECT_FALSE(held.AnyHeld());
}

// The release went to the dialog as it closed (or to another program's
// window), and the host told it with its time: the Return pressed next is
// new, however soon it comes, and so is its release. Repeats sent before
// the release but handled after the host told it (it tells it as soon as
// the event arrives, ahead of the window's queue) are still the dialog's.
TEST(DialogHeldKeys, AKeyReleasedElsewhereIsNewWhenPressedAgain)
{
    struct Case {
        u32 closed;
        i32 released;
        std::initializer_list<Event> events;
    };
    const Case cases[] = {
        { 70000, 12,
            {
                { kN, false, 120, false, "the N of Ctrl+N" },
                { kReturn, false, 300, false, "the Return after Ctrl+N" },
                { kReturn, true, 360, false, "its release" },
            } },
        { 70000, 700,
            {
                { kReturn, false, 660, true, "a repeat sent before the release" },
                { kReturn, false, 700, true, "a repeat sent as the key was let go" },
                { kReturn, false, 701, false, "a press right after the release" },
            } },
        // Across the clock's wrap.
        { 0xFFFFFF00u, 400,
            {
                { kReturn, false, 300, true, "a repeat sent before the release" },
                { kReturn, false, 500, false, "a press after the release" },
            } },
    };
    for (const Case& c : cases) {
        vDialogHeldKeys held;
        held.NoteHeld(Down({ kReturn }), c.closed);
        held.Released(kReturn, c.closed + u32(c.released));
        ExpectDropped(held, c.closed, c.events);
        EXPECT_FALSE(held.AnyHeld()) << "released at " << c.released << " ms";
    }
}

// With no release told, a reading of the keyboard that shows the key up
// frees it; one that shows it down keeps it held.
TEST(DialogHeldKeys, AReadingOfTheKeyboardShowsTheReleaseToo)
{
    vDialogHeldKeys held;
    const u32 closed = 900;
    held.NoteHeld(Down({ kReturn, kN }), closed);
    held.ReadKeyboard(Down({ kReturn, kN }));
    EXPECT_TRUE(held.Drop(kReturn, false, closed + 2000)) << "a repeat long after the dialog closed";
    held.ReadKeyboard(Down({ kN }));
    ExpectDropped(held, closed,
        {
            { kReturn, false, 2100, false, "Return after the reading showed it up" },
            { kN, false, 2200, true, "N, still down at the reading" },
        });
}

// A release told from before the dialog closed ended an earlier press: the
// key noted down at the close is held still.
TEST(DialogHeldKeys, AReleaseFromBeforeTheCloseLeavesTheKeyHeld)
{
    vDialogHeldKeys held;
    const u32 closed = 3000;
    held.Released(kReturn, closed - 100);
    held.NoteHeld(Down({ kReturn }), closed);
    held.Released(kReturn, closed - 5);
    ExpectDropped(held, closed,
        {
            { kReturn, false, 500, true, "a repeat" },
            { kReturn, true, 900, true, "the release" },
        });
}
