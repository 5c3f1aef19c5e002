#include "App/AppFixture.h"

using namespace app_tests;

namespace {

vCArray<vCString>& Paths(vCArray<vCString>& list, const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        vCString text;
        text.SetFromUtf8(path.c_str());
        list.Add(text);
    }
    return list;
}

struct HandOverCase {
    const char* label;
    std::vector<std::string> names;
    // Which of the names exist.
    std::vector<bool> exist;
    // The name opened; empty: none, and the failure is shown.
    std::string opened;
};

}

// Files handed over by the desktop or a later launch: the first that exists
// is opened; when none does, the user is told, the first file named.
TEST_F(AppTest, OpenDocumentsOpensTheFirstFileThatExists)
{
    std::string dir = bundle.MakeFolder("handed");
    const HandOverCase cases[] = {
        { "only the second of three", { "one.dvp", "two.dvp", "three.dvp" }, { false, true, false }, "two" },
        { "the first of two", { "first.dvp", "second.dvp" }, { true, true }, "first" },
        { "none", { "gone.dvp", "lost.dvp" }, { false, false }, "" },
    };
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> paths;
        for (size_t i = 0; i < c.names.size(); ++i) {
            paths.push_back(dir + "/" + c.names[i]);
            if (c.exist[i])
                bundle.Write("handed/" + c.names[i], "painting");
        }
        platform.ClearAlerts();
        ASSERT_EQ(Start(), eSuccess);
        size_t before = app->Controller()->Of(kOpenPainting).size();
        vCArray<vCString> list;
        EXPECT_EQ(app->OpenDocuments(Paths(list, paths)), eSuccess);
        std::vector<RecordingBackbone::Message> opens = app->Controller()->Of(kOpenPainting);
        if (c.opened.empty()) {
            EXPECT_EQ(opens.size(), before);
            ASSERT_EQ(platform.GetAlerts().size(), 1u);
            EXPECT_EQ(platform.GetAlerts()[0].mainText, Text(110006));
            // Naming the first file handed over.
            EXPECT_EQ(platform.GetAlerts()[0].informativeText,
                "\u201Cgone.dvp\u201D\n" + Text(CDVXApp::kOpenFailedText));
        } else {
            ASSERT_EQ(opens.size(), before + 1);
            EXPECT_EQ(opens.back().name, c.opened);
            EXPECT_EQ(opens.back().path, dir + "/" + c.opened + ".dvp");
            EXPECT_TRUE(platform.GetAlerts().empty());
        }
        delete app;
        app = nullptr;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
}

// Files handed over during the start-up wait until the interface is ready,
// then open in the order they came.
TEST_F(AppTest, OpenDocumentsDuringStartUpWaitUntilTheInterfaceIsReady)
{
    std::string early = bundle.Write("early.dvp", "painting");
    std::string later = bundle.Write("later.dvp", "painting");
    bool handed = false;
    u64 handedAtMs = 0;
    MakeApp().duringSplash = [&] {
        if (handed)
            return;
        handed = true;
        handedAtMs = clock.now / 1000;
        vCArray<vCString> first;
        vCArray<vCString> second;
        app->OpenDocuments(Paths(first, { early }));
        app->OpenDocuments(Paths(second, { later }));
        EXPECT_TRUE(app->Controller()->Of(kOpenPainting).empty());
    };
    ASSERT_EQ(Start(), eSuccess);
    ASSERT_TRUE(handed);
    std::vector<RecordingBackbone::Message> opens = app->Controller()->Of(kOpenPainting);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].path, early);
    EXPECT_EQ(opens[1].path, later);
    EXPECT_GE(opens[0].atMs, app->enabledAtMs);
    EXPECT_GT(app->enabledAtMs, handedAtMs);
}
