/*
 * Checks how a result code, an optional detail or a whole sentence becomes an alert.
 * FakeSystemHost records the alerts, and its inside callback runs while one is up, which lets the
 * tests look at the application's state or make a second report from within. Without a host the
 * same text goes to standard error. The fakes are found globally, so a test must build its host
 * before it reports.
 */
#include <gtest/gtest.h>

#include <string>

#include "Vorlik/Core/ReportError.h"
#include "support/CountingHooks.h"
#include "support/FakeAppServices.h"
#include "support/FakeSystemHost.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

// glibc's MACINTOSH table through the iconv program; empty when unavailable.
std::string IconvMacRomanToUtf8(const std::string& bytes)
{
    TempFolder folder;
    std::string path = folder.Path("report_error_detail.bin");
    if (!WriteFileText(path, bytes))
        return {};
    int status = -1;
    // A status other than 0 discards the output, so a partial conversion is not mistaken for the
    // expected text.
    std::string converted = RunCommand("iconv -f MACINTOSH -t UTF-8 " + Quote(path), &status);
    return status == 0 ? converted : std::string();
}

}

TEST(ReportError, ShowsTheCodesMessageOrGenericFailure)
{
    struct Case {
        i32 code;
        const char* text;
    };
    // The cases stand at the edges of the message table: 31 still has a message of its own, while
    // 32, -1 and the lowest i32 fall back to the generic one and must not index outside it.
    const Case cases[] = {
        { 0, "Success!" },
        { 5, "Not enough memory to perform action." },
        { 26, "Whatever you did, it was in really bad taste,\nwe implore you to reconsider." },
        { 31, "An action that required a valid key to be found failed due to no key of that value being present in the dictionary." },
        { 32, "Generic Failure." },
        { -1, "Generic Failure." },
        { i32(0x80000000), "Generic Failure." },
    };
    FakeSystemHost host;
    for (const Case& c : cases) {
        host.alerts.clear();
        ReportError(c.code, nullptr);
        ASSERT_EQ(host.alerts.size(), 1u) << c.code;
        EXPECT_EQ(host.alerts[0].mainText, "Error.");
        EXPECT_EQ(host.alerts[0].informativeText, c.text) << c.code;
    }
}

TEST(ReportError, DetailFollowsOnItsOwnLine)
{
    struct Case {
        const char* detail;
        const char* text;
    };
    // Null and empty differ: null adds nothing, while "" still adds the line break. In the last
    // case the Mac Roman bytes 8E, A5 and F0 become U+00E9, U+2022 and U+F8FF, written in UTF-8 as
    // two, three and three bytes.
    const Case cases[] = {
        { nullptr, "Bad parameter has been passed." },
        { "", "Bad parameter has been passed.\n" },
        { "The brush is missing.", "Bad parameter has been passed.\nThe brush is missing." },
        { "Caf\x8E \xA5 \xF0", "Bad parameter has been passed.\nCaf\xC3\xA9 \xE2\x80\xA2 \xEF\xA3\xBF" },
    };
    FakeSystemHost host;
    for (const Case& c : cases) {
        host.alerts.clear();
        ReportError(6, c.detail);
        ASSERT_EQ(host.alerts.size(), 1u);
        EXPECT_EQ(host.alerts[0].informativeText, c.text);
    }
}

TEST(ReportError, DetailIsConvertedFromMacRomanLikeIconvDoes)
{
    std::string bytes;
    // Starts at 1 because the detail is passed as a C string, which a zero byte would end. Leaving
    // out F0 as well gives 254 bytes.
    for (int b = 1; b < 256; ++b) {
        if (b != 0xF0) // glibc gives the Apple logo a different private-use point
            bytes.push_back(char(b));
    }
    SKIP_IF_MISSING(MissingTool("iconv"));
    std::string expected = IconvMacRomanToUtf8(bytes);
    ASSERT_FALSE(expected.empty()) << "iconv could not convert from MACINTOSH";
    FakeSystemHost host;
    ReportError(16, bytes.c_str());
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].informativeText,
        "An error occurred on attempting to read/write data from/to a file stream.\n" + expected);
}

TEST(ReportError, CursorsAndHeartbeatChangeOnlyWhileTheAlertIsUp)
{
    FakeAppServices app;
    app.systemCursorVisible = 0;
    app.cursorWidgetVisible = true;
    FakeSystemHost host;
    // Each variable starts with the opposite of the value expected inside, so the test also fails
    // if the callback is not run.
    u32 arrowInside = 0, widgetInside = 1, heartbeatInside = 1;
    host.inside = [&] {
        arrowInside = app.systemCursorVisible;
        widgetInside = app.IsWidgetCursorShown();
        heartbeatInside = app.heartbeatEnabled;
    };
    ReportError(9, "notes.txt");
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(arrowInside, 1u);
    EXPECT_EQ(widgetInside, 0u);
    EXPECT_EQ(heartbeatInside, 0u);
    EXPECT_EQ(app.systemCursorVisible, 0u);
    EXPECT_EQ(app.IsWidgetCursorShown(), 1u);
    EXPECT_EQ(app.heartbeatEnabled, 1u);
}

TEST(ReportError, ACallWhileTheAlertIsUpShowsNothing)
{
    FakeAppServices app;
    FakeSystemHost host;
    int nested = 0;
    // The second report comes from inside the first one's alert. It is dropped, not queued: there
    // is still one alert after the outer call returns.
    host.inside = [&] {
        ++nested;
        ReportError(28, "second");
    };
    ReportError(27, "first");
    EXPECT_EQ(nested, 1);
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].informativeText,
        "A network operation has failed - not fatal, execution may continue\nfirst");
    // The dropped call must not disturb the guards of the outer one, so the arrow and heartbeat
    // end as they began.
    EXPECT_EQ(app.systemCursorVisible, 1u);
    EXPECT_EQ(app.heartbeatEnabled, 1u);

    // Without this the callback would run again during the third report.
    host.inside = nullptr;
    ReportError(28, "third");
    ASSERT_EQ(host.alerts.size(), 2u) << "once dismissed, the next error shows again";
    EXPECT_EQ(host.alerts[1].informativeText,
        "A network error occurred - networking is probably no longer functional.\nthird");
}

TEST(ReportError, WithoutAHostTheTextGoesToStandardError)
{
    ASSERT_EQ(GetSystemHost(), nullptr);
    testing::internal::CaptureStderr();
    ReportError(22, "brushes/round");
    std::string written = testing::internal::GetCapturedStderr();
    // Heading and message each end with a line break, and the detail keeps its own line between
    // them.
    EXPECT_EQ(written, "Error.\nA requested resource was not found.\nbrushes/round\n");
}

TEST(ReportError, OutOfMemoryStillShowsTheMessage)
{
    FakeSystemHost host;
    {
        // The hooks live only around the call, so the expectations below run without them. When
        // the detail cannot be converted, the plain message is shown, without even the line break
        // that would precede the detail.
        CountingHooks hooks;
        hooks.failAfter = 0;
        ReportError(5, "a long detail that cannot be converted");
    }
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].informativeText, "Not enough memory to perform action.");
}

// A failure told in a sentence of its own: the sentence alone heads the
// alert, with no result code's message before it; it counts as an alert
// and keeps a second one away while it is up, as ReportError does.
TEST(ReportError, ASentenceOfItsOwnIsShownAlone)
{
    FakeAppServices app;
    FakeSystemHost host;
    // The count runs on from earlier tests, so only the difference is compared. It grows by 1,
    // which shows that the two dropped reports inside are not counted.
    u32 before = CountReportedErrors();
    int nested = 0;
    host.inside = [&] {
        ++nested;
        ReportErrorText("second");
        ReportError(16, "third");
    };
    ReportErrorText("The change could not be kept for undo (No space left on device).");
    EXPECT_EQ(nested, 1);
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].mainText, "The change could not be kept for undo (No space left on device).");
    EXPECT_EQ(host.alerts[0].informativeText, "(null)") << "nothing under the sentence";
    EXPECT_EQ(CountReportedErrors(), before + 1);
    EXPECT_EQ(app.systemCursorVisible, 1u);
    EXPECT_EQ(app.heartbeatEnabled, 1u);
    host.inside = nullptr;
    // A null sentence shows no alert, unlike a null detail, which merely shortens one.
    ReportErrorText(nullptr);
    EXPECT_EQ(host.alerts.size(), 1u);
}
