/*
 * Exercises guards that act when their scope ends: they delete an object, restore a value, put a
 * backdrop's flag back or commit a paint undo. The fakes log the calls they get, so the tests can
 * compare the exact order as well as the final state. The two helper routines leave early on
 * purpose, to show that the guards also work on those paths.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vorlik/Core/CBackdropLocker.h"
#include "Vorlik/Core/CPaintUndoGuard.h"
#include "Vorlik/Core/CPtrGuard.h"
#include "Vorlik/Core/CValueGuard.h"
#include "Vorlik/Core/vCBackdropServices.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Core/vCCanvasServices.h"
#include "support/FakeAppServices.h"

namespace {

// Shared by the whole process, so a test has to reset it before counting.
int gDeleted = 0;

struct Widget : vCBaseObject {
    virtual ~Widget() { ++gDeleted; }
};

struct Pane : Widget {
    int payload[8] {};
};

// Logs each SetBlitFrozen call, including those that leave the flag as it was, because nesting
// shows only in the sequence.
struct FakeBackdrop : vCBackdropServices {
    u32 frozen { 0 };
    std::vector<u32> stored;
    u32 IsBlitFrozen() override { return frozen; }
    vCBackdropServices* SetBlitFrozen(u32 flag) override
    {
        frozen = flag;
        stored.push_back(flag);
        return this;
    }
};

struct FakeCanvas : vCCanvasServices {
    std::vector<std::string> log;
    eResult BeginPaintUndo() override
    {
        log.push_back("begin");
        return eSuccess;
    }
    eResult CommitUndo() override
    {
        log.push_back("commit");
        return eSuccess;
    }
};

// A creation routine with early returns, as the panes are written.
eResult BuildPane(Pane** out, bool failLate)
{
    Pane* pane = nullptr;
    // The guard holds the address of the pointer, so it can be set up while pane is still null and
    // sees the object assigned afterwards.
    CPtrGuard<Pane> guard(&pane);
    pane = new Pane;
    if (!pane)
        return eCreateFailed;
    if (failLate)
        return eResNotFound;
    *out = pane;
    // The caller owns the object from here on. A guard left armed would delete it on return and
    // leave *out dangling.
    guard.armed = 0;
    return eSuccess;
}

// With two or more samples this leaves through the cancel path after the second one; with fewer it
// reaches the normal return.
eResult Stroke(FakeCanvas* canvas, int samples)
{
    CPaintUndoGuard undo(canvas);
    for (int i = 0; i < samples; ++i) {
        canvas->log.push_back("sample");
        if (i == 1)
            return eUserCancelled;
    }
    return eSuccess;
}

}

TEST(ScopeGuards, PtrGuardDeletesOnlyWhatWasNotHandedOn)
{
    gDeleted = 0;
    Pane* kept = nullptr;
    ASSERT_EQ(BuildPane(&kept, false), eSuccess);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(gDeleted, 0);
    Pane* lost = nullptr;
    EXPECT_EQ(BuildPane(&lost, true), eResNotFound);
    EXPECT_EQ(lost, nullptr);
    EXPECT_EQ(gDeleted, 1);

    Widget* widget = kept; // deleted through the base's virtual destructor
    {
        CPtrGuard<Widget> guard(&widget);
    }
    EXPECT_EQ(widget, nullptr);
    EXPECT_EQ(gDeleted, 2);
    {
        // The pointer was reset to null by the guard above, so this one has nothing to delete and
        // the count stays at 2.
        CPtrGuard<Widget> stillNull(&widget);
    }
    EXPECT_EQ(gDeleted, 2);
}

TEST(ScopeGuards, ValueGuardRestoresTheEarlierOrTheGivenValue)
{
    u32 busy = 7;
    {
        CValueGuard<u32> guard(&busy, 1);
        EXPECT_EQ(busy, 1u);
        busy = 42;
    }
    EXPECT_EQ(busy, 7u) << "the value before the guard, not the one changed meanwhile";
    {
        // The third argument replaces the value to restore: busy is 7 here, yet 0 is written back.
        CValueGuard<u32> guard(&busy, 1, 0);
        EXPECT_EQ(guard.oldValue, 0u);
    }
    EXPECT_EQ(busy, 0u);
    {
        CValueGuard<u32> guard(&busy, 5);
        guard.armed = 0;
    }
    EXPECT_EQ(busy, 5u);
}

TEST(ScopeGuards, NestedBackdropLockersResumeCopyingWhenTheOuterEnds)
{
    FakeAppServices app;
    FakeBackdrop backdrop;
    {
        CBackdropLocker outer(&backdrop);
        EXPECT_EQ(backdrop.frozen, 1u);
        {
            CBackdropLocker inner(&backdrop);
            EXPECT_EQ(inner.savedFlag, 1u);
        }
        EXPECT_EQ(backdrop.frozen, 1u);
    }
    EXPECT_EQ(backdrop.frozen, 0u);
    // Outer sets 1, inner sets 1, inner writes back its saved 1, and outer writes back the
    // original 0.
    EXPECT_EQ(backdrop.stored, (std::vector<u32> { 1, 1, 1, 0 }));

    {
        CBackdropLocker locker(&backdrop);
        app.hasMainWindow = false;
    }
    EXPECT_EQ(backdrop.frozen, 1u) << "the main window went away: the flag is left alone";
}

TEST(ScopeGuards, BackdropLockerWithoutAnApplicationLeavesTheFlag)
{
    FakeBackdrop backdrop;
    {
        CBackdropLocker locker(&backdrop);
    }
    // No FakeAppServices exists in this test, so the 1 set on entry is not undone at the end of
    // the scope.
    EXPECT_EQ(backdrop.frozen, 1u);
    CBackdropLocker none(nullptr);
}

TEST(ScopeGuards, PaintUndoIsCommittedOnEveryExit)
{
    FakeCanvas canvas;
    EXPECT_EQ(Stroke(&canvas, 5), eUserCancelled);
    // Five samples were asked for, but the early return stops after two and the commit still
    // follows.
    EXPECT_EQ(canvas.log, (std::vector<std::string> { "begin", "sample", "sample", "commit" }));
    canvas.log.clear();
    EXPECT_EQ(Stroke(&canvas, 1), eSuccess);
    EXPECT_EQ(canvas.log, (std::vector<std::string> { "begin", "sample", "commit" }));
    CPaintUndoGuard none(nullptr);
}
