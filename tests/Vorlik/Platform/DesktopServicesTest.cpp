/*
 * Checks how the desktop layer finds the user's folders, opens addresses and documents, and lists
 * mounted volumes. Lookups that depend on the environment run in child processes: a test hands
 * RunChild a role name and a set of variables, the role prints result codes and paths, and the
 * test parses that output. Opening is tested against a scratch desktop whose one handler appends
 * its arguments to a file. Launches finish on their own time, so tests poll that file, and wait a
 * little before concluding that nothing was launched.
 */
#include <gtest/gtest.h>

#include <glib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "Vorlik/FileIO/vCDesktopHost.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Platform/vDesktop.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

namespace {

// Child: prints the preferences and documents folders as the installed
// backend answers them, one "<code> <path>" line each.
int PrintSpecialFolders(const char*)
{
    vPlatformHeadless platform;
    vPlatform::Install(&platform);
    // The order is part of the output format: the tests read the first line as the preferences
    // folder and the second as the documents folder.
    for (eHostFolder which : { eHostFolder::kPreferences, eHostFolder::kDocuments }) {
        vCHostText path;
        eResult code = GetDesktopHost()->GetSpecialFolder(which, path);
        printf("%u %s\n", unsigned(code), path.Get());
    }
    return 0;
}
// The name is the one the tests pass to RunChild to have this function run in the child.
ChildRole gFoldersRole("special-folders", PrintSpecialFolders);

// Child: asks for the preferences folder as a writer does, "<code> <path>".
int PrintMadePreferencesFolder(const char*)
{
    vPlatformHeadless platform;
    vPlatform::Install(&platform);
    vCHostText path;
    // Unlike kPreferences, which only looks the folder up, this request creates what is missing.
    eResult code = GetDesktopHost()->GetSpecialFolder(eHostFolder::kPreferencesMade, path);
    printf("%u %s\n", unsigned(code), path.Get());
    return 0;
}
ChildRole gMadeFolderRole("made-preferences-folder", PrintMadePreferencesFolder);

// Child: prints the user's configuration, data and cache folders, a line
// each.
int PrintBaseFolders(const char*)
{
    // Configuration, data, cache: the same order as the expected[3] columns of the test table. A
    // folder that is empty still prints its own line, which keeps the later ones in place.
    printf("%s\n%s\n%s\n", vDesktop::ConfigFolder().c_str(), vDesktop::DataFolder().c_str(),
        vDesktop::GetCacheFolder().c_str());
    return 0;
}
ChildRole gBaseFoldersRole("base-folders", PrintBaseFolders);

// Child: opens "<how>|<text>" through the installed backend, launching for
// real, and prints the answer.
int OpenThroughDesktop(const char* argument)
{
    std::string text = argument;
    // The split is at the first bar, so the text may hold bars of its own:
    // "inside|x-velmora-test:run|rm*" gives "inside" and "x-velmora-test:run|rm*".
    size_t bar = text.find('|');
    std::string how = text.substr(0, bar);
    std::string what = text.substr(bar + 1);
    vPlatformHeadless platform;
    platform.SetLaunchesForReal(true);
    vPlatform::Install(&platform);
    // "path" opens a document and "outside" an address under the stricter web rule; another word,
    // such as the tests' "inside", opens an address without that rule.
    eResult code = how == "path" ? GetDesktopHost()->OpenPath(what.c_str())
                                 : GetDesktopHost()->OpenAddress(what.c_str(), how == "outside");
    printf("%u\n", unsigned(code));
    return 0;
}
ChildRole gOpenRole("open", OpenThroughDesktop);

// Drops line ends from the end only, so a tool's one-line answer can be compared with a path.
// Spaces stay, since they may belong to the path.
std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Runs a tool found on PATH, without a shell, and answers its standard output. A tool that cannot
// be started gives an empty string.
std::string RunTool(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment)
{
    // This is a copy owned here, so the variables reach the tool without changing the test
    // process. g_environ_setenv may move the array, hence the reassignment on each round.
    gchar** env = g_get_environ();
    for (const auto& [name, value] : environment)
        env = g_environ_setenv(env, name.c_str(), value.c_str(), TRUE);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    // g_spawn_sync finds the end of the arguments by this null. The pointers borrow from args,
    // which outlives the call.
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gint status = 0;
    bool ran = g_spawn_sync(nullptr, argv.data(), env, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, nullptr, &status,
        nullptr);
    g_strfreev(env);
    std::string text = ran && out ? out : "";
    g_free(out);
    return Trimmed(text);
}

struct FolderAnswer {
    unsigned code { 99 };
    std::string path;
};

// Turns a child's "<code> <path>" lines into answers, in the order printed. A line has to begin
// with a number, or std::stoul throws.
std::vector<FolderAnswer> ParseFolders(const std::string& output)
{
    std::vector<FolderAnswer> answers;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        FolderAnswer answer;
        // Only the first space separates: "0 /tmp/home/Mes documents" gives code 0 and the path
        // "/tmp/home/Mes documents".
        size_t space = line.find(' ');
        answer.code = unsigned(std::stoul(line.substr(0, space)));
        answer.path = space == std::string::npos ? "" : line.substr(space + 1);
        answers.push_back(answer);
    }
    return answers;
}

}

// The configuration, data and cache folders by the desktop's one rule:
// each variable when it is an absolute path, else its folder in the home
// ($HOME when absolute, else the account's home); a relative value moves
// with the working folder and counts as none; with no home at all there is
// no folder.
TEST(SpecialFolders, EachBaseFolderIsItsVariableElseItsPlaceInTheHome)
{
    // The account database gives the home that applies when HOME is unset. The path is copied at
    // once because getpwuid's result lives in storage that a later call may overwrite.
    const struct passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    const std::string accountHome = account->pw_dir;
    const struct {
        const char* what;
        const char* home; // "" unsets it
        const char* config;
        const char* data;
        const char* cache;
        // Configuration, data and cache in turn. An empty entry stands for no folder, except in
        // the case without HOME, where it stands for the place under the account's home, known
        // only at run time.
        const char* expected[3];
    } cases[] = {
        { "all three absolute", "/home/painter", "/c", "/d", "/e", { "/c", "/d", "/e" } },
        { "none set", "/home/painter", "", "", "",
            { "/home/painter/.config", "/home/painter/.local/share", "/home/painter/.cache" } },
        { "relative values", "/home/painter", "c", "./d", "e/",
            { "/home/painter/.config", "/home/painter/.local/share", "/home/painter/.cache" } },
        { "one set, a relative home", "home/painter", "/c", "", "", { "/c", "", "" } },
        { "no HOME: the account's home", "", "", "/d", "", { "", "/d", "" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChildOutcome printed = RunChild("base-folders", "",
            { { "HOME", c.home }, { "XDG_CONFIG_HOME", c.config }, { "XDG_DATA_HOME", c.data },
                { "XDG_CACHE_HOME", c.cache } });
        ASSERT_TRUE(printed.started);
        std::istringstream lines(printed.output);
        const char* underHome[3] = { "/.config", "/.local/share", "/.cache" };
        for (int i = 0; i < 3; ++i) {
            std::string line;
            ASSERT_TRUE(std::getline(lines, line)) << printed.output;
            std::string expected = c.expected[i];
            // Without HOME and with XDG_DATA_HOME=/d, the expected lines are the account's home
            // plus "/.config", then "/d", then the account's home plus "/.cache". A relative HOME
            // does not come here: its empty entries are compared as they are.
            if (!*c.home && expected.empty())
                expected = accountHome + underHome[i];
            EXPECT_EQ(line, expected) << "folder " << i;
        }
    }
}

TEST(SpecialFolders, PreferencesFolderFollowsXdgConfigHome)
{
    TempFolder scratch;
    std::string home = scratch.MakeFolder("home");
    std::string config = scratch.MakeFolder("elsewhere/config");
    // Both places exist, so the answer shows that the variable wins over the home.
    ChildOutcome found = RunChild("special-folders", "", { { "HOME", home }, { "XDG_CONFIG_HOME", config } });
    ASSERT_TRUE(found.started);
    std::vector<FolderAnswer> answers = ParseFolders(found.output);
    ASSERT_EQ(answers.size(), 2u) << found.output;
    EXPECT_EQ(answers[0].code, 0u);
    EXPECT_EQ(answers[0].path, config);

    // A configuration folder that does not exist is looked up, not created.
    std::string missing = scratch.Path("no-such-config");
    ChildOutcome absent = RunChild("special-folders", "", { { "HOME", home }, { "XDG_CONFIG_HOME", missing } });
    answers = ParseFolders(absent.output);
    ASSERT_EQ(answers.size(), 2u) << absent.output;
    EXPECT_EQ(answers[0].code, unsigned(eCreateFailed));
    struct stat info;
    EXPECT_NE(stat(missing.c_str(), &info), 0);
}

// A writer's preferences folder is made on a new account: the folder
// XDG_CONFIG_HOME names, else ~/.config, with every missing folder above
// it, each of mode 0700; one that is there keeps its mode; where a file
// stands in the way the answer is 24, naming the folder all the same. A
// relative XDG_CONFIG_HOME is no folder by the desktop's rules: ~/.config.
TEST(SpecialFolders, AWritersPreferencesFolderIsMadePrivate)
{
    struct Case {
        const char* what;
        const char* config; // below the scratch folder; null: not set
        const char* made;   // the first folder that must be made
        bool fileInTheWay;
        // XDG_CONFIG_HOME is `config` as it stands, a relative path.
        bool relative { false };
    };
    const Case cases[] = {
        { "XDG_CONFIG_HOME two levels down", "new/deeper/config", "new", false },
        { "no XDG_CONFIG_HOME, an empty home", nullptr, "home/.config", false },
        { "a file where the folder goes", "blocked/config", nullptr, true },
        { "a relative XDG_CONFIG_HOME", "velmora-relative-config/config", "home/.config", false, true },
    };
    // Each case gets a new scratch folder, so nothing made by one case can already be there for
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder scratch;
        std::string home = scratch.MakeFolder("home");
        std::map<std::string, std::string> env { { "HOME", home } };
        // Right for the unset and the relative variable alike; only an absolute XDG_CONFIG_HOME
        // replaces it below.
        std::string expected = home + "/.config";
        if (c.relative) {
            env["XDG_CONFIG_HOME"] = c.config;
        } else if (c.config) {
            expected = scratch.Path(c.config);
            env["XDG_CONFIG_HOME"] = expected;
        } else {
            // Passed explicitly, so that a value in the environment of the test run does not
            // decide the result.
            env["XDG_CONFIG_HOME"] = "";
        }
        if (c.fileInTheWay) {
            scratch.MakeFolder("blocked");
            scratch.Write(c.config, "not a folder");
        }
        ChildOutcome made = RunChild("made-preferences-folder", "", env);
        ASSERT_TRUE(made.started);
        std::vector<FolderAnswer> answers = ParseFolders(made.output);
        ASSERT_EQ(answers.size(), 1u) << made.output;
        EXPECT_EQ(answers[0].path, expected);
        if (c.fileInTheWay) {
            EXPECT_EQ(answers[0].code, unsigned(eCreateFailed));
            // Nothing was made, so there are no modes to check. This case also has a null `made`,
            // which must not reach scratch.Path below.
            continue;
        }
        EXPECT_EQ(answers[0].code, 0u);
        if (c.relative) {
            struct stat info;
            // The relative path is resolved against the test's own working folder, where a child
            // that took the value literally would have made it.
            EXPECT_NE(stat(c.config, &info), 0) << "made beside the working folder";
        }
        const std::string top = scratch.Path(c.made);
        // Walks up from the answered folder to the topmost one that had to be made. For
        // "new/deeper/config" it checks config, deeper and new, then stops before the scratch
        // folder, which was there already. `made` must therefore be the expected folder or one
        // above it.
        for (std::string folder = expected;; folder = folder.substr(0, folder.rfind('/'))) {
            struct stat info;
            ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
            EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder;
            // The mask includes the set-user, set-group and sticky bits, so those must be clear as
            // well.
            EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
            if (folder == top)
                break;
        }
    }
    // The folder is there: it keeps its mode.
    TempFolder scratch;
    std::string config = scratch.MakeFolder("config");
    // A mode other than 0700, set by chmod so that the umask has no part in it; a folder tightened
    // by the lookup would show.
    chmod(config.c_str(), 0755);
    ChildOutcome again = RunChild("made-preferences-folder", "",
        { { "HOME", scratch.MakeFolder("home") }, { "XDG_CONFIG_HOME", config } });
    std::vector<FolderAnswer> answers = ParseFolders(again.output);
    ASSERT_EQ(answers.size(), 1u) << again.output;
    EXPECT_EQ(answers[0].code, 0u);
    struct stat info;
    ASSERT_EQ(stat(config.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
}

TEST(SpecialFolders, DocumentsFolderAgreesWithXdgUserDir)
{
    struct Case {
        const char* userDirsLine; // "" writes no documents entry
        const char* folder;       // made below the home folder, "" for none
    };
    // The names cover plain ASCII, a space with UTF-8 letters, and a percent sequence that must
    // stay as written and not become a space. The last case has no entry at all.
    const Case cases[] = {
        { "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", "Papers" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/Mes documents \xC3\xA9t\xC3\xA9\"", "Mes documents \xC3\xA9t\xC3\xA9" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/a%20b\"", "a%20b" },
        { "", "" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.userDirsLine);
        TempFolder scratch;
        std::string home = scratch.MakeFolder("home");
        std::string config = scratch.MakeFolder("config");
        if (test.folder[0])
            scratch.MakeFolder(std::string("home/") + test.folder);
        // $HOME is written literally into the file; whoever reads it has to expand it. The desktop
        // entry is there in each case, so a reader must pick the right line and not the first.
        scratch.Write("config/user-dirs.dirs",
            std::string("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n") + test.userDirsLine + "\n");
        std::map<std::string, std::string> env { { "HOME", home }, { "XDG_CONFIG_HOME", config } };
        // The system's own tool supplies the expected path under the same environment, so the test
        // follows its rules instead of restating them. An empty answer would leave nothing to
        // compare with.
        std::string expected = RunTool({ "xdg-user-dir", "DOCUMENTS" }, env);
        ASSERT_FALSE(expected.empty());
        ChildOutcome found = RunChild("special-folders", "", env);
        std::vector<FolderAnswer> answers = ParseFolders(found.output);
        ASSERT_EQ(answers.size(), 2u) << found.output;
        EXPECT_EQ(answers[1].code, 0u);
        EXPECT_EQ(answers[1].path, expected);
    }
}

TEST(SpecialFolders, MissingDocumentsFolderFallsBackToHome)
{
    TempFolder scratch;
    std::string home = scratch.MakeFolder("home");
    std::string config = scratch.MakeFolder("config");
    // The entry is well formed but its folder is never made. The lookup must succeed with the home
    // folder and not name a path that is absent.
    scratch.Write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n");
    ChildOutcome found = RunChild("special-folders", "", { { "HOME", home }, { "XDG_CONFIG_HOME", config } });
    std::vector<FolderAnswer> answers = ParseFolders(found.output);
    ASSERT_EQ(answers.size(), 2u) << found.output;
    EXPECT_EQ(answers[1].code, 0u);
    EXPECT_EQ(answers[1].path, home);
}

TEST(SpecialFolders, TemporaryFolderIsPrivateAndGoesWithThePlatform)
{
    TempFolder cache;
    // The platform lives in this process, not in a child, so the variable is changed here and for
    // the length of the test.
    ScopedEnvironmentVariable cacheVariable("XDG_CACHE_HOME", cache.Path());
    std::string folder;
    {
        // The inner scope ends the platform's life before the last check, which expects its
        // temporary folder to be gone by then.
        vPlatformHeadless platform;
        vCHostText first;
        vCHostText second;
        ASSERT_EQ(platform.GetSpecialFolder(eHostFolder::kTemporary, first), eSuccess);
        ASSERT_EQ(platform.GetSpecialFolder(eHostFolder::kTemporary, second), eSuccess);
        folder = first.Get();
        // Asking twice must give one folder per platform, not a new one for each request.
        EXPECT_EQ(folder, second.Get());
        EXPECT_EQ(folder.rfind(cache.Path() + "/velmora/", 0), 0u) << folder;
        struct stat info;
        // lstat does not follow links, so a symbolic link to a folder would fail the check below.
        ASSERT_EQ(lstat(folder.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(info.st_uid, getuid());
        std::ofstream(folder + "/page.tmp") << "undo";
        // A file and a filled folder inside make the cleanup work for its result: removing just an
        // empty folder, or just the files at the top, would not be enough.
        mkdir((folder + "/inner").c_str(), 0700);
        std::ofstream(folder + "/inner/more.tmp") << "undo";
    }
    struct stat info;
    EXPECT_NE(stat(folder.c_str(), &info), 0);
}

TEST(DesktopAddresses, OnlyWebAddressesMayComeFromOutside)
{
    struct Case {
        const char* address;
        bool allowed;
    };
    // The scheme is matched without regard to case, a host must follow it, and a space or control
    // character anywhere refuses the address. "//example.com/" has a host but no scheme, and is
    // refused too.
    const Case cases[] = {
        { "http://example.com/", true },
        { "https://example.com/update?v=2&lang=en", true },
        { "HTTPS://Example.COM/x", true },
        { "https://", false },
        { "https:///path-without-host", false },
        { "javascript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "ftp://example.com/file", false },
        { "x-velmora-test:run", false },
        { "http://exa mple.com/", false },
        { "https://example.com/\n", false },
        { "https://example.com/\x7f", false },
        { "//example.com/", false },
        { "", false },
    };
    for (const Case& test : cases)
        EXPECT_EQ(vDesktop::IsOutsideAddressAllowed(test.address), test.allowed) << test.address;
}

namespace {

// A throw-away desktop: one handler, registered for a test scheme, a test
// MIME type and (unless the desktop has no web browser) the web schemes,
// that appends its arguments to a file. A second test type, "*.vorp", has
// no handler at all. A desktop without a browser sees none of the system's
// applications either, which might include one.
class TestDesktop {
public:
    // Writes the scratch desktop's files first and then the environment that points a child at
    // them; Open passes that environment to each child it starts.
    explicit TestDesktop(bool browser = true)
    {
        m_record = m_scratch.Path("launched.txt");
        // Each launch appends one line, with its arguments joined by the byte 0x1f. An address
        // split in two would be recorded as two parts around that byte and so would not equal the
        // address.
        std::string script = m_scratch.Write("recorder.py",
            "import sys\n"
            "with open(" + Quoted(m_record) + ", 'a') as out:\n"
            "    out.write('\\x1f'.join(sys.argv[1:]) + '\\n')\n");
        std::string web = browser ? "x-scheme-handler/https;x-scheme-handler/http;" : "";
        m_scratch.Write("data/applications/velmora-test-recorder.desktop",
            "[Desktop Entry]\nType=Application\nName=Recorder\n"
            "Exec=python3 " + script + " %u\n"
            "MimeType=x-scheme-handler/x-velmora-test;" + web + "application/x-velmora-test;\n");
        std::string webDefaults = browser ? "x-scheme-handler/https=velmora-test-recorder.desktop\n"
                                            "x-scheme-handler/http=velmora-test-recorder.desktop\n"
                                          : "";
        // Declaring a type in the desktop entry makes the recorder a candidate; these lines make
        // it the default, so that no application of the machine is preferred.
        m_scratch.Write("config/mimeapps.list",
            "[Default Applications]\n"
            "x-scheme-handler/x-velmora-test=velmora-test-recorder.desktop\n" + webDefaults +
            "application/x-velmora-test=velmora-test-recorder.desktop\n");
        // The orphan type is declared like the other, so "*.vorp" files are recognised and what
        // they lack is just a handler.
        m_scratch.Write("data/mime/packages/velmora-test.xml",
            "<?xml version=\"1.0\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <mime-type type=\"application/x-velmora-test\"><comment>Test document</comment>"
            "<glob pattern=\"*.vtst\"/></mime-type>\n"
            "  <mime-type type=\"application/x-velmora-orphan\"><comment>Orphan document</comment>"
            "<glob pattern=\"*.vorp\"/></mime-type>\n</mime-info>\n");
        // The XML is a source: file types are looked up in the database this tool builds from it,
        // so it has to run after the file is written and before a document is opened.
        RunTool({ "update-mime-database", m_scratch.Path("data/mime") },
            { { "XDG_DATA_HOME", m_scratch.Path("data") } });
        // Empty display variables and a bus address with no socket behind it keep the child away
        // from the session the tests run in.
        m_environment = {
            { "HOME", m_scratch.MakeFolder("home") },
            { "XDG_DATA_HOME", m_scratch.Path("data") },
            { "XDG_CONFIG_HOME", m_scratch.Path("config") },
            { "XDG_CURRENT_DESKTOP", "" },
            { "DISPLAY", "" },
            { "WAYLAND_DISPLAY", "" },
            { "DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_scratch.Path("no-bus") },
        };
        if (!browser) {
            // Empty folders take the place of the system's data and configuration folders, which
            // hides the applications and defaults installed there.
            m_environment["XDG_DATA_DIRS"] = m_scratch.MakeFolder("system-data");
            m_environment["XDG_CONFIG_DIRS"] = m_scratch.MakeFolder("system-config");
        }
    }

    const TempFolder& Scratch() const { return m_scratch; }

    // The answer the child printed.
    unsigned Open(const std::string& how, const std::string& what)
    {
        ChildOutcome outcome = RunChild("open", how + "|" + what, m_environment);
        EXPECT_TRUE(outcome.started);
        // A child that printed nothing gives 99, so its silence is not taken for 0, success.
        return outcome.output.empty() ? 99u : unsigned(std::stoul(outcome.output));
    }

    // Every launch's arguments, waiting up to ten seconds for `expected`.
    std::vector<std::string> Launched(size_t expected) const
    {
        std::vector<std::string> lines;
        gint64 until = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
        // The file is read at least once, and from its start each time, hence the clear. With
        // `expected` 0 the first reading is also the last, so a test that expects no launch must
        // wait before calling. When time runs out, the lines found so far are answered and the
        // caller's size check fails.
        do {
            lines.clear();
            std::ifstream in(m_record);
            std::string line;
            while (std::getline(in, line))
                lines.push_back(line);
            if (lines.size() >= expected)
                break;
            g_usleep(50000);
        } while (g_get_monotonic_time() < until);
        return lines;
    }

private:
    // Makes a Python string literal for the script; the text may hold neither a quote nor a
    // backslash.
    static std::string Quoted(const std::string& text) { return "'" + text + "'"; }

    TempFolder m_scratch;
    std::string m_record;
    std::map<std::string, std::string> m_environment;
};

}

TEST(DesktopAddresses, AddressReachesTheHandlerAsOneExactArgument)
{
    TestDesktop desktop;
    // Shell syntax in the address would run or split under a shell.
    const std::string address = "x-velmora-test:run?a=1&b=$(touch%20pwned);'q'|rm*";
    // The address holds a bar itself, which survives because the child splits at the first one.
    EXPECT_EQ(desktop.Open("inside", address), 0u);
    std::vector<std::string> launched = desktop.Launched(1);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], address);
    struct stat info;
    EXPECT_NE(stat(desktop.Scratch().Path("home/pwned").c_str(), &info), 0);
}

TEST(DesktopAddresses, OutsideAddressesOpenOnlyOnTheWeb)
{
    TestDesktop desktop;
    // The scratch desktop does have a handler for this scheme, so the refusal comes from the
    // outside rule and not from a missing application.
    EXPECT_EQ(desktop.Open("outside", "x-velmora-test:run"), unsigned(eFileNotFound));
    EXPECT_EQ(desktop.Open("outside", "https://example.invalid/update?v=2"), 0u);
    std::vector<std::string> launched = desktop.Launched(1);
    // Launched returns as soon as one line is there. The pause and second reading give a launch
    // from the refused address time to appear, which would make two lines.
    g_usleep(300000);
    launched = desktop.Launched(1);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], "https://example.invalid/update?v=2");
}

TEST(DesktopAddresses, UnparsableAddressOpensNothing)
{
    TestDesktop desktop;
    // The first text has no scheme; the second is a proper address whose scheme has no handler.
    // Both give the same answer.
    EXPECT_EQ(desktop.Open("inside", "not an address"), unsigned(eFileNotFound));
    EXPECT_EQ(desktop.Open("inside", "x-velmora-test-unhandled:thing"), unsigned(eFileNotFound));
    // Launched(0) does not wait, so the pause is what would let a wrong launch reach the file.
    g_usleep(300000);
    EXPECT_TRUE(desktop.Launched(0).empty());
}

TEST(DesktopDocuments, DocumentReachesTheHandlerOfItsType)
{
    TestDesktop desktop;
    std::string document = desktop.Scratch().Write("docs/report one.vtst", "test document\n");
    EXPECT_EQ(desktop.Open("path", document), 0u);
    // The missing document has a type with a handler, yet it must be reported as missing; the
    // single recorded line shows that it was not handed on.
    EXPECT_EQ(desktop.Open("path", desktop.Scratch().Path("docs/missing.vtst")), unsigned(eFileNotFound));
    std::vector<std::string> launched = desktop.Launched(1);
    ASSERT_EQ(launched.size(), 1u);
    // GIO hands a local file to the handler as its plain path: one argument,
    // space included.
    EXPECT_EQ(launched[0], document);
}

// A document whose type has no handler goes to the web browser; without a
// browser either, the answer is 14 (no application), not 9 (missing).
TEST(DesktopDocuments, DocumentWithoutAHandlerGoesToTheBrowser)
{
    TestDesktop desktop;
    std::string orphan = desktop.Scratch().Write("docs/guide one.vorp", "a document\n");
    EXPECT_EQ(desktop.Open("path", orphan), 0u);
    std::vector<std::string> launched = desktop.Launched(1);
    ASSERT_EQ(launched.size(), 1u);
    // As to a document's own handler, GIO hands the file as its plain path.
    EXPECT_EQ(launched[0], orphan);

    // With no handler and no browser, the two failures must stay apart: a document that is there
    // gives eFileOpenError, a missing one eFileNotFound, although neither could have been opened.
    TestDesktop bare(false);
    std::string lone = bare.Scratch().Write("docs/guide.vorp", "a document\n");
    EXPECT_EQ(bare.Open("path", lone), unsigned(eFileOpenError));
    EXPECT_EQ(bare.Open("path", bare.Scratch().Path("docs/missing.vorp")), unsigned(eFileNotFound));
    g_usleep(300000);
    EXPECT_TRUE(bare.Launched(0).empty());
}

TEST(DesktopVolumes, VolumesComeFromTheMountTable)
{
    std::vector<vDesktop::Volume> volumes = vDesktop::ListVolumes();
    ASSERT_FALSE(volumes.empty());
    // The root file system has to come first in the list.
    EXPECT_EQ(volumes[0].mountPoint, "/");
    std::ifstream table("/proc/self/mounts");
    std::set<std::string> mounted;
    std::string device, mountPoint, rest;
    // The first two fields of a mount line are the device and the mount point; getline takes the
    // rest so that the next round starts on a new line.
    while (table >> device >> mountPoint && std::getline(table, rest))
        mounted.insert(mountPoint);
    // The check goes one way: a listed volume must be mounted and have a name, but a mount may be
    // left out, as /proc and /sys must be.
    for (const vDesktop::Volume& volume : volumes) {
        EXPECT_TRUE(mounted.count(volume.mountPoint)) << volume.mountPoint;
        EXPECT_FALSE(volume.name.empty());
        EXPECT_NE(volume.mountPoint, "/proc");
        EXPECT_NE(volume.mountPoint, "/sys");
    }
}
