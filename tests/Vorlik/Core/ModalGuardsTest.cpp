/*
 * Checks that the scope guards put around a modal alert show the system arrow, hide the widget
 * cursor and stop the heartbeat, then put the earlier state back. The guards take no argument:
 * they act on whichever FakeAppServices is alive, so each test builds that object before its
 * guards. State is compared through StateOf, the order of calls through the fake's log. One test
 * runs without an application or lets it die under live guards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Vorlik/Core/ModalGuards.h"
#include "support/FakeAppServices.h"

namespace {

using Log = std::vector<std::string>;

struct CursorState {
    u32 arrow;
    u32 widgetShown;
    u32 heartbeat;
    bool operator==(const CursorState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CursorState& s)
{
    return out << "{arrow " << s.arrow << ", widget " << s.widgetShown << ", heartbeat " << s.heartbeat << "}";
}

// Takes the widget cursor from IsWidgetCursorShown and not from the raw cursorWidgetVisible flag,
// which the tests check separately.
CursorState StateOf(FakeAppServices& app)
{
    return { app.systemCursorVisible, app.IsWidgetCursorShown(), app.heartbeatEnabled };
}

}

TEST(ModalGuards, StandardStackShowsTheArrowStopsTheHeartbeatAndRestoresBoth)
{
    // Every combination of arrow, cursor widget, root widget and heartbeat.
    for (int bits = 0; bits < 16; ++bits) {
        FakeAppServices app;
        app.systemCursorVisible = bits & 1;
        app.cursorWidgetVisible = bits & 2;
        app.hasRootWidget = bits & 4;
        app.heartbeatEnabled = (bits & 8) ? 1 : 0;
        const bool widgetWasShown = app.IsWidgetCursorShown();
        const CursorState before = StateOf(app);
        {
            // Declaration order matters: destructors run in reverse, so the heartbeat and the
            // arrow are restored before hideAll decides about the widget cursor.
            CHideAllCursorsGuard hideAll;
            CSystemCursorGuard systemCursor;
            CHeartbeatGuard heartbeat;
            EXPECT_EQ(StateOf(app), (CursorState { 1, 0, 0 })) << "inside, case " << bits;
            if (app.hasRootWidget) {
                EXPECT_FALSE(app.cursorWidgetVisible) << bits;
            }
        }
        // The widget cursor returns only if the arrow was hidden before. With arrow 1 and the
        // widget shown, the state afterwards is arrow 1, widget 0, so the two are not left on
        // screen together.
        const CursorState expected { before.arrow, u32(!before.arrow && widgetWasShown), before.heartbeat };
        EXPECT_EQ(StateOf(app), expected) << "after, case " << bits;
        if (app.hasRootWidget) {
            EXPECT_EQ(app.cursorWidgetVisible, bool(expected.widgetShown)) << bits;
        }
    }
}

TEST(ModalGuards, WidgetCursorComesBackAfterTheArrowIsHiddenAgain)
{
    FakeAppServices app;
    app.systemCursorVisible = 0;
    app.cursorWidgetVisible = true;
    {
        CHideAllCursorsGuard hideAll;
        CSystemCursorGuard systemCursor;
        CHeartbeatGuard heartbeat;
        EXPECT_EQ(app.log, (Log { "hide widget cursor", "show arrow", "disable" }));
        app.log.clear();
    }
    EXPECT_EQ(app.log, (Log { "enable", "hide arrow", "show widget cursor" }));
}

TEST(ModalGuards, GuardsOfOneKindNestInScopeOrder)
{
    FakeAppServices app;
    {
        CHeartbeatGuard outer;
        {
            CHeartbeatGuard inner;
            // The guard's own field holds the value it found, here the 0 left by outer. Restoring
            // that 0 keeps the heartbeat off until outer ends.
            EXPECT_EQ(inner.heartbeatEnabled, 0u);
        }
        EXPECT_EQ(app.heartbeatEnabled, 0u) << "the inner guard read a disabled heartbeat";
    }
    EXPECT_EQ(app.heartbeatEnabled, 1u);

    {
        CHideSystemCursorGuard outer;
        EXPECT_EQ(app.systemCursorVisible, 0u);
        {
            // The opposite guard inside: it finds 0, shows the arrow, and must return to 0, not to
            // the 1 that outer saved.
            CSystemCursorGuard inner;
            EXPECT_EQ(app.systemCursorVisible, 1u);
        }
        EXPECT_EQ(app.systemCursorVisible, 0u);
    }
    EXPECT_EQ(app.systemCursorVisible, 1u);
}

TEST(ModalGuards, HideSystemCursorGuardRestoresOnlyWhatWasShown)
{
    struct Case {
        u32 arrow;
        Log log;
    };
    const Case cases[] = {
        { 1, { "hide arrow", "show arrow" } },
        { 0, {} },
    };
    for (const Case& c : cases) {
        // A fresh application for each case gives an empty log; with the arrow already hidden, the
        // guard must make no call at all.
        FakeAppServices app;
        app.systemCursorVisible = c.arrow;
        {
            CHideSystemCursorGuard guard;
            EXPECT_EQ(app.systemCursorVisible, 0u);
        }
        EXPECT_EQ(app.systemCursorVisible, c.arrow);
        EXPECT_EQ(app.log, c.log);
    }
}

TEST(ModalGuards, WithoutAnApplicationTheyDoNothing)
{
    ASSERT_EQ(GetAppServices(), nullptr);
    {
        CHideAllCursorsGuard hideAll;
        CSystemCursorGuard systemCursor;
        CHideSystemCursorGuard hideSystem;
        CHeartbeatGuard heartbeat;
    }
    // An application that goes away while the guards are up is not called
    // back (the sanitizer would see a call into a freed object).
    CHeartbeatGuard* heartbeat = nullptr;
    CHideAllCursorsGuard* hideAll = nullptr;
    {
        auto app = std::make_unique<FakeAppServices>();
        // Allocated on the heap so that the guards can outlive the application, then deleted in
        // reverse order of creation, as scopes would do it.
        hideAll = new CHideAllCursorsGuard;
        heartbeat = new CHeartbeatGuard;
        EXPECT_EQ(app->heartbeatEnabled, 0u);
    }
    delete heartbeat;
    delete hideAll;
    EXPECT_EQ(GetAppServices(), nullptr);
}
