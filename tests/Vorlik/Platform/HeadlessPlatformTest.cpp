/*
 * Checks the headless backend through the same static and virtual entry points a program uses:
 * installation as the current platform and system host, the heartbeat, the working folder and
 * scripted questions. Each test that needs a backend builds its own on the stack, so alerts, ticks
 * and answers don't carry over between tests.
 */
#include <gtest/gtest.h>

#include <glib.h>
#include <unistd.h>

#include "Vorlik/Core/vCSystemHost.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"

TEST(HeadlessPlatform, InstallingMakesItTheSystemHostAndRecordsAlerts)
{
    {
        // The inner scope destroys the backend before the last two expectations look for it.
        vPlatformHeadless platform;
        vPlatform::Install(&platform);
        EXPECT_EQ(vPlatform::Get(), &platform);
        // Asserted, since the next line calls through this pointer.
        ASSERT_EQ(GetSystemHost(), &platform);
        GetSystemHost()->RunStandardAlert("Error.", "Generic Failure.\ndetail");
        ASSERT_EQ(platform.GetAlerts().size(), 1u);
        EXPECT_EQ(platform.GetAlerts()[0].mainText, "Error.");
        EXPECT_EQ(platform.GetAlerts()[0].informativeText, "Generic Failure.\ndetail");
    }
    // A destroyed backend uninstalls itself.
    EXPECT_EQ(vPlatform::Get(), nullptr);
    EXPECT_EQ(GetSystemHost(), nullptr);
}

TEST(HeadlessPlatform, HeartbeatTicksUntilStopped)
{
    vPlatformHeadless platform;
    int ticks = 0;
    platform.StartHeartbeat([](void* context) { ++*static_cast<int*>(context); }, &ticks);
    // Monotonic time is in microseconds, so this allows two seconds for three ticks.
    gint64 until = g_get_monotonic_time() + 2000000;
    while (ticks < 3 && g_get_monotonic_time() < until)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_GE(ticks, 3);
    platform.StopHeartbeat();
    int stoppedAt = ticks;
    // Waits 30 ms so a heartbeat that was still running could come due before the loop turns once
    // more.
    usleep(30000);
    platform.RunEventLoopOnce();
    EXPECT_EQ(ticks, stoppedAt);
}

TEST(HeadlessPlatform, WorkingFolderIsTheProcessFolder)
{
    std::string folder;
    ASSERT_TRUE(vPlatform::GetWorkingFolder(folder));
    // GLib returns a newly allocated string, which the caller frees.
    char* expected = g_get_current_dir();
    EXPECT_EQ(folder, expected);
    g_free(expected);
}

// The headless question answers from the test's script, in order, records
// what it was asked, cancels when the script is empty, and can refuse to
// show at all.
TEST(HeadlessPlatform, QuestionsAnswerFromTheScript)
{
    vPlatformHeadless platform;
    vQuestionAlertHeadless& script = platform.GetHeadlessQuestions();
    script.answers = { eQuestionAnswer::kSecond, eQuestionAnswer::kFirst };
    vQuestion question { "Save?", "Detail", "Save", "Don't Save", "Cancel" };
    std::vector<eQuestionAnswer> answers;
    for (int i = 0; i < 3; ++i) {
        // Reset on each pass, so the third kCancel must have been written by Ask.
        eQuestionAnswer answer = eQuestionAnswer::kFirst;
        EXPECT_TRUE(platform.GetQuestionAlert().Ask(question, answer));
        answers.push_back(answer);
    }
    EXPECT_EQ(answers, std::vector<eQuestionAnswer>({ eQuestionAnswer::kSecond, eQuestionAnswer::kFirst,
                           eQuestionAnswer::kCancel }));
    ASSERT_EQ(script.asked.size(), 3u);
    EXPECT_EQ(script.asked[2].secondButton, "Don't Save");
    script.fails = true;
    // Differs from kCancel, so a refused question that wrote a cancel would be noticed.
    eQuestionAnswer untouched = eQuestionAnswer::kSecond;
    EXPECT_FALSE(platform.GetQuestionAlert().Ask(question, untouched));
    EXPECT_EQ(untouched, eQuestionAnswer::kSecond);
    EXPECT_EQ(script.asked.size(), 3u);
}
