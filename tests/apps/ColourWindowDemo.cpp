// A window of colour widgets run by the application object, for the window
// tests: it shows a 1024 × 768 window named after its root widget and, for
// the test that watches it, writes what its heartbeat did and its offscreen
// image to the files named by VELMORA_DEMO_STATS and VELMORA_DEMO_DUMP, and
// the document it started with and those it was handed later, one a line,
// to VELMORA_DEMO_OPENED. VELMORA_DEMO_CONTENTS names another contents
// folder to start from. VELMORA_DEMO_TREE names a compiled resource file
// whose colour widget 1 (with its children) is shown instead of the tiles;
// with it, VELMORA_DEMO_MOVE ("name dx dy") moves that widget once a file
// named after the dump with ".go" added appears, and the offscreen image is
// written again, after the blit that showed the move, to the dump's name
// with ".moved" added.
// With VELMORA_DEMO_SPLASH set it first shows the product's splash (widget
// 108201) and holds it 2500 ms, as the product does while it starts.

#include <glib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Vorlik/App/CAppMac.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Core/vUtf8.h"
#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CSplashScreen.h"
#include "Vorlik/Widgets/CWidgetConstructor.h"
#include "Vorlik/Widgets/CWindowBase.h"
#include "Vorlik/Widgets/WidgetTypes.h"

namespace {

constexpr char kTitle[] = "Velmora Colour Widgets";
constexpr i64 kWatchMicroseconds = 5000000;
constexpr int kSplashHoldMs = 2500;

struct Tile {
    i32 x, y, w, h;
    u32 colour;
};

// A ground and overlapping tiles, some translucent over others.
constexpr Tile kTiles[] = {
    { 0, 0, 1024, 768, 0xFF203040 },
    { 40, 40, 300, 200, 0xFFE04030 },
    { 200, 120, 300, 260, 0x8030C060 },
    { 560, 60, 400, 300, 0xFF3060E0 },
    { 600, 300, 200, 300, 0xC0F0D020 },
    { 80, 420, 420, 280, 0xFFA0A0A0 },
    { 850, 500, 150, 250, 0x40FFFFFF },
};

class ColourDemo final : public CApp {
public:
    ~ColourDemo() override
    {
        m_stopReference = true;
        if (m_reference.joinable())
            m_reference.join();
    }

    eResult InitInstance(const vCString& document) override
    {
        Note("start", document);
        if (getenv("VELMORA_DEMO_SPLASH")) {
            eResult shown = ShowSplash();
            if (shown != eSuccess)
                return shown;
        }
        auto* root = new CBackdrop;
        if (!root)
            return eOutOfMemory;
        root->name.Set(kTitle);
        eResult result = getenv("VELMORA_DEMO_TREE") ? AddTree(root, getenv("VELMORA_DEMO_TREE")) : AddTiles(root);
        if (result != eSuccess) {
            delete root;
            return result;
        }
        result = CreateMainWindow(root, 0xFFFFFFFF, 6, CFloatPoint(1024.0f, 768.0f),
            CFloatPoint(-1.0f, -1.0f), nullptr, 1);
        if (result != eSuccess) {
            delete root;
            return result;
        }
        Enable();
        return eSuccess;
    }

    eResult OpenDocuments(const vCArray<vCString>& paths) override
    {
        for (i32 i = 0; i < paths.count; ++i)
            Note("open", paths[i]);
        return eSuccess;
    }

    eResult Heartbeat(u32 ignored) override
    {
        ++m_depth;
        if (m_depth > m_deepest)
            m_deepest = m_depth;
        if (heartbeatEnabled)
            Count();
        eResult result = CApp::Heartbeat(ignored);
        --m_depth;
        DumpOnce();
        MoveOnSignal();
        // The watcher counts the beats of the first seconds and waits for
        // images written at a beat: until it has them all the beat must not
        // rest, though nothing else is under way.
        if (StillWatched())
            vHeartbeatDemand::Keep();
        return result;
    }

private:
    static eResult AddTiles(CBackdrop* root)
    {
        // Index 0 is the front: the ground goes in first.
        for (const Tile& tile : kTiles) {
            auto* widget = new CCoWidget;
            widget->colour = CPixel(tile.colour);
            widget->SetPosition(tile.x, tile.y, 0);
            widget->SetSize(tile.w, tile.h, 0);
            widget->SetVisible(1, 0);
            root->AddChild(widget, 0);
        }
        return eSuccess;
    }

    // The tree is read whole while the file is open: its images are copied
    // out of the file as they load.
    static eResult AddTree(CBackdrop* root, const char* path)
    {
        vCString text;
        eResult result = text.SetFromUtf8(path);
        if (result != eSuccess)
            return result;
        vCFRef ref(text);
        vCFile file;
        result = file.Open(&ref, 1);
        if (result != eSuccess)
            return result;
        CCoWidget* tree = CCoWidget::CreateFromRes(u32(1), &file, nullptr);
        file.Close();
        if (!tree)
            return eResReadError;
        return root->AddChild(tree, 0);
    }

    // The splash on screen for its hold, the loop pumped meanwhile, then
    // closed before the main window is made.
    eResult ShowSplash()
    {
        CWidget* picture = CWidgetConstructor::CreateWidgetByID(108201, kImWidgetType, nullptr, nullptr);
        if (!picture)
            return eResNotFound;
        CSplashScreen* splash = CSplashScreen::Create(picture, nullptr, nullptr, nullptr, 1, 1);
        if (!splash)
            return eCreateFailed;
        splash->SetSplashVisible(1);
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSplashHoldMs);
        while (std::chrono::steady_clock::now() < until) {
            RunEventLoopOnce();
            g_usleep(5000);
        }
        return splash->CloseSplash();
    }

    static void Note(const char* what, const vCString& path)
    {
        const char* file = getenv("VELMORA_DEMO_OPENED");
        FILE* out = file ? fopen(file, "a") : nullptr;
        if (!out)
            return;
        char* utf8 = Utf16ToUtf8Alloc(path.chars, u64(path.length), nullptr);
        fprintf(out, "%s %s\n", what, utf8 ? utf8 : "");
        MemHookFree(utf8);
        fclose(out);
    }

    // The heartbeats of the first five seconds, and beside them the wakes
    // of a thread that sleeps 10 ms at a time over the same span: the pace
    // the machine allows at the moment, for a test on a busy machine.
    void Count()
    {
        i64 now = g_get_monotonic_time();
        if (m_first == 0) {
            m_first = now;
            m_reference = std::thread([this] {
                while (!m_stopReference && g_get_monotonic_time() - m_first < kWatchMicroseconds) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    ++m_paced;
                }
            });
        }
        if (now - m_first < kWatchMicroseconds) {
            ++m_ticks;
            return;
        }
        if (m_statsWritten)
            return;
        m_statsWritten = true;
        m_reference.join();
        if (const char* path = getenv("VELMORA_DEMO_STATS")) {
            if (FILE* file = fopen(path, "w")) {
                fprintf(file, "%d %d %d\n", m_ticks, m_deepest, m_paced.load());
                fclose(file);
            }
        }
    }

    bool StillWatched() const
    {
        if (heartbeatEnabled && !m_statsWritten && getenv("VELMORA_DEMO_STATS"))
            return true;
        if (!getenv("VELMORA_DEMO_DUMP"))
            return false;
        return !m_dumped || (getenv("VELMORA_DEMO_MOVE") && !m_movedDumped);
    }

    // The offscreen image once the window has shown it, as raw 32-bit
    // pixels (blue, green, red, alpha), row after row.
    void DumpOnce()
    {
        CWindowBase* window = GetMainWindow();
        const char* path = getenv("VELMORA_DEMO_DUMP");
        if (m_dumped || !path || !window || !window->GetRootWidget() || window->GetRootWidget()->blitCount == 0)
            return;
        m_dumped = true;
        Dump(window->GetRootWidget()->offscreen, path);
    }

    static void Dump(const CImage& image, const std::string& path)
    {
        FILE* file = fopen(path.c_str(), "wb");
        if (!file)
            return;
        for (i32 y = 0; y < image.height; ++y)
            fwrite(image.PixelRow(y), 4, size_t(image.width), file);
        fclose(file);
    }

    // Written to a temporary name first, so the watcher never reads half.
    void MoveOnSignal()
    {
        const char* move = getenv("VELMORA_DEMO_MOVE");
        const char* dump = getenv("VELMORA_DEMO_DUMP");
        CWindowBase* window = GetMainWindow();
        if (!m_dumped || !move || !dump || !window || !window->GetRootWidget() || m_movedDumped)
            return;
        CBackdrop* root = window->GetRootWidget();
        if (m_movedAtBlit < 0) {
            if (access((std::string(dump) + ".go").c_str(), F_OK) != 0)
                return;
            char name[64] = {};
            int dx = 0;
            int dy = 0;
            CWidget* widget = nullptr;
            vCString wanted;
            if (sscanf(move, "%63s %d %d", name, &dx, &dy) == 3 && wanted.SetFromUtf8(name) == eSuccess)
                widget = root->FindByName(wanted);
            // The move may blit at once or at a later heartbeat.
            m_movedAtBlit = i64(root->blitCount);
            if (!widget || widget->MoveBy(dx, dy, 1) != eSuccess)
                fprintf(stderr, "colour_window_demo: cannot move %s\n", move);
            return;
        }
        if (i64(root->blitCount) == m_movedAtBlit)
            return;
        m_movedDumped = true;
        std::string moved = std::string(dump) + ".moved";
        Dump(root->offscreen, moved + ".part");
        rename((moved + ".part").c_str(), moved.c_str());
    }

    int m_depth { 0 };
    int m_deepest { 0 };
    int m_ticks { 0 };
    i64 m_first { 0 };
    std::thread m_reference;
    std::atomic<int> m_paced { 0 };
    std::atomic<bool> m_stopReference { false };
    bool m_statsWritten { false };
    bool m_dumped { false };
    i64 m_movedAtBlit { -1 };
    bool m_movedDumped { false };
};

}

int main(int argc, char** argv)
{
    if (!vPlatformGtk::InitToolkit()) {
        fprintf(stderr, "colour_window_demo: cannot open a display\n");
        return 1;
    }
    vPlatformGtk platform;
    vPlatform::Install(&platform);
    // The tests may point it at a bundle without resources.
    const char* contents = getenv("VELMORA_DEMO_CONTENTS");
    SetAppFolders(vCString(contents ? contents : VELMORA_CONTENTS_DIR "/"), vCString(VELMORA_BUNDLE_PARENT "/"));
    int status = 0;
    {
        ColourDemo app;
        status = RunApplication(app, "org.velmora.ColourWindowDemo", argc, argv);
    }
    vPlatform::Install(nullptr);
    return status;
}
