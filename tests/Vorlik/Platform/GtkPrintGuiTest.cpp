#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Vorlik/Platform/Backends/vDialogRoom.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/Backends/vPrintHostGtk.h"
#include "support/Oracles.h"
#include "support/PrintedPages.h"
#include "support/TempFolder.h"
#include "support/MemoryCaps.h"

namespace {

std::string MissingPrintOracles()
{
    for (const char* tool : { "pdfinfo", "pdftoppm" }) {
        std::string missing = MissingTool(tool);
        if (!missing.empty())
            return missing;
    }
    return MissingPython({ "PIL" });
}

// Draws a picture where it is told and notes the page it was given.
class PictureDrawer final : public vPrintPageDrawer {
public:
    PictureDrawer(const std::vector<u32>& pixels, i32 width, i32 height, vPrintRect target)
        : m_pixels(pixels)
        , m_width(width)
        , m_height(height)
        , m_target(target)
    {
    }
    bool DrawPage(vPrintPage& page) override
    {
        ++pages;
        pageWidth = page.GetWidth();
        pageHeight = page.GetHeight();
        drawn = page.DrawImage(m_pixels.data(), m_width, m_width, m_height, m_target);
        return drawn;
    }

    int pages { 0 };
    f64 pageWidth { 0 };
    f64 pageHeight { 0 };
    bool drawn { false };

private:
    const std::vector<u32>& m_pixels;
    i32 m_width;
    i32 m_height;
    vPrintRect m_target;
};

GtkPageSetup* NewPageSetup(f64 width, f64 height, GtkPageOrientation orientation)
{
    GtkPageSetup* setup = gtk_page_setup_new();
    GtkPaperSize* paper = gtk_paper_size_new_custom("velmora-test", "Test paper", width, height, GTK_UNIT_POINTS);
    gtk_page_setup_set_paper_size(setup, paper);
    gtk_page_setup_set_orientation(setup, orientation);
    // Margins that use_full_page must ignore.
    for (auto set : { gtk_page_setup_set_top_margin, gtk_page_setup_set_left_margin })
        set(setup, 50, GTK_UNIT_POINTS);
    gtk_paper_size_free(paper);
    return setup;
}

// Answers the first dialog that shows up with `response`, from inside its
// modal loop; a dialog that never shows aborts after 20 seconds.
struct DialogAnswerer {
    gint response;
    bool answered { false };
    gint64 deadline { g_get_monotonic_time() + 20000000 };

    static gboolean Poll(gpointer self)
    {
        auto* answerer = static_cast<DialogAnswerer*>(self);
        if (g_get_monotonic_time() > answerer->deadline)
            std::abort();
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item; item = item->next) {
            if (GTK_IS_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
                gtk_dialog_response(GTK_DIALOG(item->data), answerer->response);
                answerer->answered = true;
                break;
            }
        }
        g_list_free(windows);
        return answerer->answered ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    }
};

} // namespace

TEST(GtkPrinting, ExportsOnePageOverTheWholePaperInPoints)
{
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    SKIP_IF_MISSING(MissingPrintOracles());
    vPlatformGtk platform;
    TempFolder folder;
    std::unique_ptr<vPrintHost> host = platform.NewPrintHost();
    auto& gtkHost = static_cast<vPrintHostGtk&>(*host);
    ASSERT_EQ(host->Init(), eSuccess);

    struct Case {
        GtkPageOrientation orientation;
        f64 pageWidth, pageHeight;
        vPrintRect target;
    };
    const Case cases[] = {
        { GTK_PAGE_ORIENTATION_PORTRAIT, 600, 800, { 30, 265, 540, 270 } },
        { GTK_PAGE_ORIENTATION_LANDSCAPE, 800, 600, { 40, 120, 720, 360 } },
    };
    std::vector<u32> pixels = BlockPicture(1000, 500, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageWidth);
        GtkPageSetup* setup = NewPageSetup(600, 800, c.orientation);
        gtkHost.SetPageSetup(setup);
        g_object_unref(setup);
        EXPECT_DOUBLE_EQ(host->GetPaperWidth(), c.pageWidth);
        EXPECT_DOUBLE_EQ(host->GetPaperHeight(), c.pageHeight);

        std::string pdf = folder.Path("page.pdf");
        gtkHost.SetExportPath(pdf);
        PictureDrawer drawer(pixels, 1000, 500, c.target);
        EXPECT_EQ(host->PrintOnePage("Harbour", drawer), eSuccess);
        EXPECT_EQ(drawer.pages, 1);
        EXPECT_TRUE(drawer.drawn);
        EXPECT_DOUBLE_EQ(drawer.pageWidth, c.pageWidth);
        EXPECT_DOUBLE_EQ(drawer.pageHeight, c.pageHeight);

        PrintedPage page = ReadPrintedPage(pdf, pixels, 1000, 500, 100, c.target.x, c.target.y, c.target.width,
            c.target.height, folder.Path());
        ASSERT_TRUE(page.read);
        EXPECT_NEAR(page.width, c.pageWidth, 0.01);
        EXPECT_NEAR(page.height, c.pageHeight, 0.01);
        ASSERT_TRUE(page.drawn);
        EXPECT_NEAR(page.left, c.target.x, 1);
        EXPECT_NEAR(page.top, c.target.y, 1);
        EXPECT_NEAR(page.right, c.target.x + c.target.width, 1);
        EXPECT_NEAR(page.bottom, c.target.y + c.target.height, 1);
        EXPECT_EQ(page.colourSamples, 50);
        EXPECT_LE(page.worstColour, 2.0);
        std::filesystem::remove(pdf);
    }
}

// A page the drawer could not draw is not printed: the job answers 5 and
// no file is left that holds a page without its picture.
TEST(GtkPrinting, APageThatCannotBeDrawnIsNotPrinted)
{
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    vPlatformGtk platform;
    TempFolder folder;
    std::unique_ptr<vPrintHost> host = platform.NewPrintHost();
    auto& gtkHost = static_cast<vPrintHostGtk&>(*host);
    ASSERT_EQ(host->Init(), eSuccess);
    // Wider than any image cairo makes: the page cannot take it.
    std::vector<u32> pixels(40000 * 2, 0xFF336699u);
    PictureDrawer drawer(pixels, 40000, 2, { 10, 10, 400, 2 });
    std::string pdf = folder.Path("page.pdf");
    gtkHost.SetExportPath(pdf);
    EXPECT_EQ(host->PrintOnePage("Shoal", drawer), eOutOfMemory);
    EXPECT_EQ(drawer.pages, 1);
    EXPECT_FALSE(drawer.drawn);
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST(GtkPrinting, PageSetupDialogKeepsTheFormatWhenCancelled)
{
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    vPlatformGtk platform;
    std::unique_ptr<vPrintHost> host = platform.NewPrintHost();
    ASSERT_EQ(host->Init(), eSuccess);
    GtkPageSetup* setup = NewPageSetup(600, 800, GTK_PAGE_ORIENTATION_LANDSCAPE);
    static_cast<vPrintHostGtk&>(*host).SetPageSetup(setup);
    g_object_unref(setup);

    DialogAnswerer answerer { GTK_RESPONSE_CANCEL };
    g_timeout_add(50, DialogAnswerer::Poll, &answerer);
    EXPECT_EQ(host->PageSetup(), eSuccess);
    EXPECT_TRUE(answerer.answered);
    EXPECT_DOUBLE_EQ(host->GetPaperWidth(), 800);
    EXPECT_DOUBLE_EQ(host->GetPaperHeight(), 600);
}

TEST(GtkPrinting, CancelledPrintDialogDrawsNothing)
{
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    vPlatformGtk platform;
    std::unique_ptr<vPrintHost> host = platform.NewPrintHost();
    ASSERT_EQ(host->Init(), eSuccess);
    std::vector<u32> pixels = BlockPicture(100, 100, 10);
    PictureDrawer drawer(pixels, 100, 100, { 0, 0, 100, 100 });
    DialogAnswerer answerer { GTK_RESPONSE_CANCEL };
    g_timeout_add(50, DialogAnswerer::Poll, &answerer);
    EXPECT_EQ(host->PrintOnePage("Kite", drawer), eHandled);
    EXPECT_TRUE(answerer.answered);
    EXPECT_EQ(drawer.pages, 0);
}

namespace {

// In a forked copy whose address space is capped at what it holds, with a
// reserve for dialogs smaller than the print dialogs need: each answers 5
// at once, asking GTK for nothing (which would end the copy), and draws
// nothing. The copy answers the number of the first check that failed.
int PrintWithoutRoom(vPrintHost& host)
{
    vDialogRoom::Take(size_t(16) << 20);
    const long held = long(AddressSpaceBytes());
    struct rlimit cap { rlim_t(held), RLIM_INFINITY };
    if (held < 0 || setrlimit(RLIMIT_AS, &cap) != 0)
        return 1;
    if (host.PageSetup() != eOutOfMemory)
        return 2;
    static const std::vector<u32> pixels(16 * 16, 0xFF336699u);
    PictureDrawer drawer(pixels, 16, 16, { 0, 0, 16, 16 });
    if (host.PrintOnePage("Kite", drawer) != eOutOfMemory || drawer.pages != 0)
        return 3;
    if (vDialogRoom::Held() != size_t(16) << 20)
        return 4;
    return 0;
}

} // namespace

// The print and page setup dialogs are asked for only with the room they
// need given back by the dialogs' reserve: short of it, each answers that
// memory is short, and the program lives on with its page format.
TEST(GtkPrinting, DialogsWithoutTheRoomTheyNeedAreNotAskedFor)
{
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    vPlatformGtk platform;
    std::unique_ptr<vPrintHost> host = platform.NewPrintHost();
    ASSERT_EQ(host->Init(), eSuccess);
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(PrintWithoutRoom(*host));
    int status = 0;
    pid_t ended = 0;
    // A dialog run in the copy would wait for an answer: a minute is hung.
    for (int tenths = 0; tenths < 600 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++tenths)
        usleep(100000);
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the copy hung in a dialog";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the copy ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the first check that failed";
}
