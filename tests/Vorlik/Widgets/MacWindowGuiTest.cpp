#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CMacWindow.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

const char* const kTitle = "Window Over GTK";

bool PumpUntil(const std::function<bool()>& done, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

CCoWidget* AddTile(CWidget* parent, i32 x, i32 y, i32 w, i32 h, u32 colour)
{
    auto* tile = new CCoWidget;
    tile->colour = CPixel(colour);
    tile->SetPosition(x, y, 0);
    tile->SetSize(w, h, 0);
    tile->SetVisible(1, 0);
    parent->AddChild(tile, 0);
    return tile;
}

// How many pixels of the window's screenshot differ from the root's
// offscreen image (opaque, blue first in memory); -1 when they cannot be
// compared.
int DifferingPixels(const std::string& id, const CImage& image)
{
    TempFolder folder;
    std::string raw = folder.Path("offscreen.raw");
    std::string bytes;
    for (i32 y = 0; y < image.height; ++y)
        bytes.append(reinterpret_cast<const char*>(image.PixelRow(y)), size_t(image.width) * 4);
    WriteFileBytes(raw, bytes.data(), bytes.size());
    std::string shot = folder.Path("shot.png");
    int status = -1;
    RunCommand("import -window " + id + " " + Quote(shot) + " 2>&1", &status);
    if (status != 0)
        return -1;
    std::string answer = RunPythonCode(R"(
import sys
from PIL import Image
w, h = int(sys.argv[3]), int(sys.argv[4])
shot = Image.open(sys.argv[1]).convert("RGB")
expected = Image.frombytes("RGBA", (w, h), open(sys.argv[2], "rb").read(), "raw", "BGRA").convert("RGB")
if shot.size != expected.size:
    print(-1)
else:
    a, b = shot.tobytes(), expected.tobytes()
    print(sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]))
)", { shot, raw, std::to_string(image.width), std::to_string(image.height) });
    return answer.empty() ? -1 : std::stoi(answer);
}

}

// The window over a real GtkWindow shows its root's offscreen image, also
// after a Direct Blit tile moved by copying the shown pixels inside the
// window's surface.
TEST(MacWindowOverGtk, ShowsTheOffscreenImageAfterACopiedMove)
{
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    vPlatformGtk platform;
    vPlatform::Install(&platform);
    vInputRouter::Get().Reset();
    auto* window = new CAppWindow;
    ASSERT_NE(window->MakeWindowWithHandler(kPlaceCentreHorizontally | kPlaceCentreVertically,
                  CFloatPoint(500.0f, 360.0f), CFloatPoint(-1.0f, -1.0f), vCString(kTitle), 0),
        0u);
    CBackdrop* root = window->GetRootWidget();
    AddTile(root, 0, 0, 500, 360, 0xFF1A2B3C);
    CCoWidget* moving = AddTile(root, 40, 30, 200, 150, 0xFFE0A040);
    AddTile(moving, 20, 20, 40, 40, 0xFF40E060);
    AddTile(root, 300, 200, 150, 120, 0xFF6040E0);
    moving->SetDirectBlit(1);
    root->EnableBlit();
    window->SetVisible(1);

    std::string id;
    ASSERT_TRUE(PumpUntil([&] {
        id = Trimmed(RunCommand(std::string("xdotool search --onlyvisible --name ") + Quote(kTitle)
            + " 2>/dev/null | head -n 1"));
        return !id.empty();
    }, 5000));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(DifferingPixels(id, root->offscreen), 0);

    ASSERT_EQ(moving->SetPosition(70, 50, 0), eSuccess);
    ASSERT_GE(root->scrollCopies.count, 1);
    root->Blit();
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(DifferingPixels(id, root->offscreen), 0);

    window->Dispose();
    PumpUntil([] { return false; }, 50);
    vInputRouter::Get().Reset();
    vPlatform::Install(nullptr);
}
