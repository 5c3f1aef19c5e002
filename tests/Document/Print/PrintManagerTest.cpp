#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Document/Canvas/CCanvas.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Document/Print/CDVXMAPIManager.h"
#include "Document/Print/CDVXPrintManager.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Platform/vPrintRoom.h"
#include "support/FileSizeLimit.h"
#include "support/Oracles.h"
#include "support/PrintedPages.h"
#include "support/TempFolder.h"
#include "Controller/ControllerSupport.h"

namespace {

// The picture as the canvas hands it over: a 32-bit image of straight pixels.
void FillImagePixels(CImage& image, const std::vector<u32>& pixels)
{
    void* base = nullptr;
    ASSERT_EQ(image.Lock(&base), eSuccess);
    for (i32 y = 0; y < image.height; ++y)
        std::memcpy(static_cast<u32*>(base) + i64(y) * image.rowPixels, pixels.data() + i64(y) * image.width,
            size_t(image.width) * 4);
    image.Unlock();
}

std::string MissingPrintOracles()
{
    for (const char* tool : { "pdfinfo", "pdftoppm" }) {
        std::string missing = MissingTool(tool);
        if (!missing.empty())
            return missing;
    }
    return MissingPython({ "PIL" });
}

class PrintManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vPlatform::Install(&m_platform);
        Script().pdfPath = m_folder.Path("page.pdf");
    }
    void TearDown() override { vPlatform::Install(nullptr); }

    vPrintScript& Script() { return m_platform.GetPrintScript(); }
    void Accept() { Script().printAnswers.push_back({}); }
    bool Printed() const { return std::filesystem::exists(m_folder.Path("page.pdf")); }

    vPlatformHeadless m_platform;
    TempFolder m_folder;
};

struct PlacementCase {
    const char* what;
    i32 width, height, block;
    f64 pageWidth, pageHeight;
    // Where the picture lands, worked out by hand from the rule: scale
    // min(W ÷ w, H ÷ h) × 0.9; left W ÷ 2 (whole) − w × scale ÷ 2, cut
    // toward zero; top likewise.
    f64 x, y, w, h;
};

const PlacementCase kPlacements[] = {
    { "wide picture on a tall page", 1000, 500, 100, 600, 800, 30, 265, 540, 270 },
    { "small tall picture grows", 50, 100, 10, 600, 800, 120, 40, 360, 720 },
    { "wide picture on a wide page", 1000, 500, 100, 800, 600, 40, 120, 720, 360 },
    { "square on A4, whose points are not whole", 100, 100, 20, 595.2755905511812, 841.8897637795276, 29, 153,
        535.5, 535.5 },
};

} // namespace

TEST_F(PrintManagerTest, PrintsOnePageWithThePictureScaledAndCentred)
{
    SKIP_IF_MISSING(MissingPrintOracles());
    for (const PlacementCase& c : kPlacements) {
        SCOPED_TRACE(c.what);
        Script().defaultWidth = c.pageWidth;
        Script().defaultHeight = c.pageHeight;
        CDVXPrintManager manager;
        ASSERT_EQ(manager.Init(), eSuccess);
        EXPECT_EQ(manager.printReady, 1u);
        std::vector<u32> pixels = BlockPicture(c.width, c.height, c.block);
        CImage image(c.width, c.height);
        FillImagePixels(image, pixels);
        Accept();
        EXPECT_EQ(manager.Print(vCString("Harbour"), &image), eSuccess);
        ASSERT_TRUE(Printed());
        ASSERT_FALSE(Script().jobs.empty());
        EXPECT_EQ(Script().jobs.back().name, "Harbour");

        PrintedPage page = ReadPrintedPage(m_folder.Path("page.pdf"), pixels, c.width, c.height, c.block, c.x, c.y,
            c.w, c.h, m_folder.Path());
        ASSERT_TRUE(page.read);
        EXPECT_NEAR(page.width, c.pageWidth, 0.01);
        EXPECT_NEAR(page.height, c.pageHeight, 0.01);
        ASSERT_TRUE(page.drawn);
        EXPECT_NEAR(page.left, c.x, 1);
        EXPECT_NEAR(page.top, c.y, 1);
        EXPECT_NEAR(page.right, c.x + c.w, 1);
        EXPECT_NEAR(page.bottom, c.y + c.h, 1);
        // Every square compared, the half and quarter transparent ones too.
        EXPECT_EQ(page.colourSamples, (c.width / c.block) * (c.height / c.block));
        EXPECT_LE(page.worstColour, 2.0);
        std::filesystem::remove(m_folder.Path("page.pdf"));
    }
}

TEST_F(PrintManagerTest, PageSetupIsKeptFromJobToJob)
{
    SKIP_IF_MISSING(MissingPrintOracles());
    CDVXPrintManager manager;
    ASSERT_EQ(manager.Init(), eSuccess);
    Script().setupAnswers.push_back({ false, false, 800, 600 });
    EXPECT_EQ(manager.PageSetup(), eSuccess);
    // A cancelled dialog answers 0 too and leaves the format as it was.
    Script().setupAnswers.push_back({ true, false, 300, 300 });
    EXPECT_EQ(manager.PageSetup(), eSuccess);
    ASSERT_EQ(Script().setups.size(), 2u);
    EXPECT_EQ(Script().setups[1].width, 800);
    EXPECT_EQ(Script().setups[1].height, 600);

    std::vector<u32> pixels = BlockPicture(1000, 500, 100);
    CImage image(1000, 500);
    FillImagePixels(image, pixels);
    for (int job = 0; job < 2; ++job) {
        SCOPED_TRACE(job);
        Accept();
        EXPECT_EQ(manager.Print(vCString("Dunes"), &image), eSuccess);
        PrintedPage page
            = ReadPrintedPage(m_folder.Path("page.pdf"), pixels, 1000, 500, 100, 40, 120, 720, 360, m_folder.Path());
        ASSERT_TRUE(page.read);
        EXPECT_NEAR(page.width, 800, 0.01);
        EXPECT_NEAR(page.height, 600, 0.01);
        EXPECT_NEAR(page.left, 40, 1);
        EXPECT_NEAR(page.bottom, 480, 1);
        std::filesystem::remove(m_folder.Path("page.pdf"));
    }
}

TEST_F(PrintManagerTest, CancelledOrFailedJobPrintsNothingAndAnswersZero)
{
    CDVXPrintManager manager;
    ASSERT_EQ(manager.Init(), eSuccess);
    CImage image(40, 30);
    FillImagePixels(image, BlockPicture(40, 30, 10));

    Script().printAnswers.push_back({ true, false });
    EXPECT_EQ(manager.Print(vCString("Kite"), &image), eSuccess);
    // No answer queued: the user closed the dialog.
    EXPECT_EQ(manager.Print(vCString("Kite"), &image), eSuccess);
    Script().printAnswers.push_back({ false, true });
    EXPECT_EQ(manager.Print(vCString("Kite"), &image), eSuccess);
    // Accepted, but the file cannot be written.
    Script().pdfPath = m_folder.Path("missing/page.pdf");
    Accept();
    EXPECT_EQ(manager.Print(vCString("Kite"), &image), eSuccess);

    ASSERT_EQ(Script().jobs.size(), 4u);
    EXPECT_EQ(Script().jobs[0].answer, eHandled);
    EXPECT_EQ(Script().jobs[1].answer, eHandled);
    EXPECT_EQ(Script().jobs[2].answer, eCreateFailed);
    EXPECT_EQ(Script().jobs[3].answer, eCreateFailed);
    EXPECT_FALSE(Printed());
    // Nothing half written is left behind either.
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.Path()));
}

TEST_F(PrintManagerTest, JobThatCannotBeWrittenWholeLeavesTheOldFile)
{
    const std::string old = "an earlier print, kept whole";
    m_folder.Write("page.pdf", old);
    CDVXPrintManager manager;
    ASSERT_EQ(manager.Init(), eSuccess);
    CImage image(300, 200);
    FillImagePixels(image, BlockPicture(300, 200, 20));
    {
        // A full disk: the page's picture alone is far larger than this.
        FileSizeLimit limit(512);
        ASSERT_TRUE(limit.set);
        Accept();
        EXPECT_EQ(manager.Print(vCString("Tide"), &image), eSuccess);
    }
    ASSERT_EQ(Script().jobs.size(), 1u);
    EXPECT_EQ(Script().jobs[0].answer, eCreateFailed);
    std::ifstream in(m_folder.Path("page.pdf"), std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, old);
    // Nothing beside it either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()), {}), 1);
}

TEST_F(PrintManagerTest, FailuresToSetUpAnswer24)
{
    {
        Script().failInit = true;
        CDVXPrintManager manager;
        EXPECT_EQ(manager.Init(), eCreateFailed);
        EXPECT_EQ(manager.printReady, 0u);
        EXPECT_EQ(manager.PageSetup(), eCreateFailed);
        CImage image(10, 10);
        Accept();
        EXPECT_EQ(manager.Print(vCString("Moor"), &image), eSuccess);
        EXPECT_TRUE(Script().jobs.empty());
        EXPECT_FALSE(Printed());
        Script().failInit = false;
        Script().printAnswers.clear();
    }
    {
        CDVXPrintManager manager;
        ASSERT_EQ(manager.Init(), eSuccess);
        Script().setupAnswers.push_back({ false, true, 0, 0 });
        EXPECT_EQ(manager.PageSetup(), eCreateFailed);
        // A dialog that hands back a paper of no size is no page format.
        Script().setupAnswers.push_back({ false, false, 0, 600 });
        EXPECT_EQ(manager.PageSetup(), eCreateFailed);
        ASSERT_EQ(Script().setups.size(), 2u);
    }
    {
        vPlatform::Install(nullptr);
        CDVXPrintManager manager;
        EXPECT_EQ(manager.Init(), eCreateFailed);
        EXPECT_EQ(manager.printReady, 0u);
    }
}

TEST_F(PrintManagerTest, PictureWithoutPixelsPrintsABlankPage)
{
    SKIP_IF_MISSING(MissingPrintOracles());
    Script().defaultWidth = 600;
    Script().defaultHeight = 800;
    CDVXPrintManager manager;
    ASSERT_EQ(manager.Init(), eSuccess);
    CImage empty;
    Accept();
    EXPECT_EQ(manager.Print(vCString("Blank"), &empty), eSuccess);
    EXPECT_EQ(manager.Print(vCString("Blank"), nullptr), eSuccess);
    PrintedPage page = ReadPrintedPage(m_folder.Path("page.pdf"), {}, 0, 0, 1, 0, 0, 1, 1, m_folder.Path());
    ASSERT_TRUE(page.read);
    EXPECT_NEAR(page.width, 600, 0.01);
    EXPECT_FALSE(page.drawn);
}

TEST(MailManager, IsAnIdleHandOff)
{
    CDVXMAPIManager mail;
    mail.state = 7;
    EXPECT_EQ(mail.Start(), 0u);
    EXPECT_EQ(mail.GetState(), 7u);
    EXPECT_EQ(mail.Send(), 0u);
    EXPECT_EQ(mail.HandleMessage(0xFF000009, nullptr, 0, 1), 0u);
}

// The print command of the controller prints what the window shows: the
// canvas's display image, named after the painting, on the kept page.
TEST(ControllerPrinting, PrintCommandPrintsTheDisplayImage)
{
    SKIP_IF_MISSING(MissingPrintOracles());
    ControllerEnvironment env;
    TempFolder folder;
    vPrintScript& script = env.platform.GetPrintScript();
    script.pdfPath = folder.Path("page.pdf");
    script.defaultWidth = 600;
    script.defaultHeight = 800;
    CDVXBackbone backbone;
    ASSERT_EQ(backbone.Init(), eSuccess);
    ASSERT_EQ(backbone.printingEnabled, 1u);
    ASSERT_EQ(backbone.canvas->SetSize(1000, 500), eSuccess);
    std::vector<u32> pixels = BlockPicture(1000, 500, 100);
    FillImagePixels(*backbone.canvas->displayImage, pixels);
    backbone.projectInfo.name = vCString("Estuary");
    script.printAnswers.push_back({});
    EXPECT_EQ(backbone.HandleMessage(0xFF000009, nullptr, 0, 1), 0u);
    ASSERT_EQ(script.jobs.size(), 1u);
    EXPECT_EQ(script.jobs[0].name, "Estuary");
    PrintedPage page
        = ReadPrintedPage(folder.Path("page.pdf"), pixels, 1000, 500, 100, 30, 265, 540, 270, folder.Path());
    ASSERT_TRUE(page.read);
    EXPECT_NEAR(page.width, 600, 0.01);
    EXPECT_NEAR(page.height, 800, 0.01);
    ASSERT_TRUE(page.drawn);
    EXPECT_NEAR(page.left, 30, 1);
    EXPECT_NEAR(page.top, 265, 1);
    EXPECT_NEAR(page.right, 570, 1);
    EXPECT_NEAR(page.bottom, 535, 1);
    EXPECT_LE(page.worstColour, 2.0);
    // Page setup (param 1) is answered, a failing dialog with 24; one
    // without the room to be shown also says that memory is short.
    script.setupAnswers.push_back({ false, true, 0, 0 });
    EXPECT_EQ(backbone.HandleMessage(0xFF000009, nullptr, 1, 1), u32(eCreateFailed));
    EXPECT_TRUE(env.alerts->alerts.empty());
    script.setupAnswers.push_back({ false, false, 0, 0, true });
    EXPECT_EQ(backbone.HandleMessage(0xFF000009, nullptr, 1, 1), u32(eCreateFailed));
    ASSERT_EQ(env.alerts->alerts.size(), 1u);
    EXPECT_EQ(env.alerts->alerts[0].informativeText.rfind(GetResultMessage(eOutOfMemory), 0), 0u)
        << env.alerts->alerts[0].informativeText;
}

// A page whose picture cannot be drawn (its copy for the page finds no
// memory; cairo refuses a picture this wide the same way) is not printed
// blank: the job is given up and the painter told that memory is short.
TEST(ControllerPrinting, APageWhosePictureCannotBeDrawnIsNotPrinted)
{
    ControllerEnvironment env;
    TempFolder folder;
    vPrintScript& script = env.platform.GetPrintScript();
    script.pdfPath = folder.Path("page.pdf");
    CDVXPrintManager manager;
    ASSERT_EQ(manager.Init(), eSuccess);
    CImage image(40000, 2);
    FillImagePixels(image, std::vector<u32>(80000, 0xFF336699u));
    script.printAnswers.push_back({});
    EXPECT_EQ(manager.Print(vCString("Shoal"), &image), eSuccess);
    ASSERT_EQ(script.jobs.size(), 1u);
    EXPECT_EQ(script.jobs[0].answer, eOutOfMemory);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    ASSERT_EQ(env.alerts->alerts.size(), 1u);
    const std::string& said = env.alerts->alerts[0].informativeText;
    EXPECT_EQ(said.rfind(GetResultMessage(eOutOfMemory), 0), 0u) << said;
}

namespace {

// A machine whose memory file says `available` bytes are left, and a
// program holding 100 MB of address space under a limit `addressLeft`
// above that: the room a print job is measured against.
class StoodInRoom {
public:
    StoodInRoom(const TempFolder& folder, i64 available, i64 addressLeft)
        : m_memInfo(folder.Write("meminfo", "MemTotal:       99999999 kB\nMemAvailable:   "
                            + std::to_string(available / 1024) + " kB\n"))
        , m_status(folder.Write("status", "Name:\tvelmora\nVmSize:\t  102400 kB\n"))
    {
        m_sources.memInfo = m_memInfo.c_str();
        m_sources.status = m_status.c_str();
        m_sources.cgroup = "/nonexistent/cgroup";
        m_sources.addressLimit = (i64(102400) << 10) + addressLeft;
        m_sources.freeMemory = -2;
        m_sources.freeAddressSpace = -2;
        vPrintRoom::SetSources(&m_sources);
    }
    ~StoodInRoom() { vPrintRoom::SetSources(nullptr); }
    StoodInRoom(const StoodInRoom&) = delete;
    StoodInRoom& operator=(const StoodInRoom&) = delete;

private:
    std::string m_memInfo;
    std::string m_status;
    MemoryRoomSources m_sources;
};

} // namespace

// A print is measured whole before the print dialog is shown: the page's
// picture and what the print surface holds of it and writes out, 14 bytes
// a pixel and 16 MB, with 64 MB kept back, against both the memory left
// and the address space left. Just inside, the page is printed; a kilobyte
// short of either, no dialog is shown, nothing is written, and the painter
// is told that memory is short and the painting was not printed.
TEST(ControllerPrinting, AJobIsMeasuredWholeBeforeItStarts)
{
    constexpr i32 kWidth = 2048;
    constexpr i32 kHeight = 1536;
    constexpr i64 kNeed = i64(kWidth) * kHeight * 14 + (i64(16) << 20) + (i64(64) << 20);
    constexpr i64 kPlenty = i64(1) << 40;
    struct Case {
        const char* what;
        i64 available;
        i64 addressLeft;
        bool printed;
    };
    const Case cases[] = {
        { "memory just enough", kNeed, kPlenty, true },
        { "memory a kilobyte short", kNeed - 1024, kPlenty, false },
        { "address space just enough", kPlenty, kNeed, true },
        { "address space a kilobyte short", kPlenty, kNeed - 1024, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerEnvironment env;
        TempFolder folder;
        vPrintScript& script = env.platform.GetPrintScript();
        script.pdfPath = folder.Path("page.pdf");
        CDVXPrintManager manager;
        ASSERT_EQ(manager.Init(), eSuccess);
        CImage image(kWidth, kHeight);
        FillImagePixels(image, BlockPicture(kWidth, kHeight, 256));
        script.printAnswers.push_back({});
        TempFolder roomFolder;
        StoodInRoom room(roomFolder, c.available, c.addressLeft);
        EXPECT_EQ(manager.Print(vCString("Estuary"), &image), eSuccess);
        EXPECT_EQ(std::filesystem::exists(folder.Path("page.pdf")), c.printed);
        if (c.printed) {
            ASSERT_EQ(script.jobs.size(), 1u);
            EXPECT_EQ(script.jobs[0].answer, eSuccess);
            EXPECT_TRUE(env.alerts->alerts.empty());
            continue;
        }
        EXPECT_TRUE(script.jobs.empty());
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
        ASSERT_EQ(env.alerts->alerts.size(), 1u);
        const std::string& said = env.alerts->alerts[0].informativeText;
        EXPECT_EQ(said.rfind(GetResultMessage(eOutOfMemory), 0), 0u) << said;
    }
}
