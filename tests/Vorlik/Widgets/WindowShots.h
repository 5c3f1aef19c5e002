#pragma once

#include <chrono>
#include <string>

#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

// What the tests of real windows under the X server share beside the
// platform tests' GUI driving: a window's screenshot compared with the
// offscreen image it should show.

// How many pixels of the window's screenshot (import -window, compared by
// Pillow) differ from the image (opaque, blue first in memory), within the
// region of the image when one is given; -1 when they cannot be compared. A
// window with a menu bar is as much taller as the bar is high: its content,
// the image's part, is then its lowest rows.
inline int DifferingPixels(const std::string& id, const CImage& image, CIntRect region = CIntRect())
{
    if (region.IsEmpty())
        region = CIntRect(0, 0, image.width, image.height);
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
if shot.width == w and shot.height > h:
    shot = shot.crop((0, shot.height - h, w, shot.height))
expected = Image.frombytes("RGBA", (w, h), open(sys.argv[2], "rb").read(), "raw", "BGRA").convert("RGB")
if shot.size != expected.size:
    print(-1)
else:
    box = tuple(int(v) for v in sys.argv[5:9])
    a, b = shot.crop(box).tobytes(), expected.crop(box).tobytes()
    print(sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]))
)", { shot, raw, std::to_string(image.width), std::to_string(image.height), std::to_string(region.left),
            std::to_string(region.top), std::to_string(region.right), std::to_string(region.bottom) });
    return answer.empty() ? -1 : std::stoi(answer);
}

// DifferingPixels once the screen has caught up: a loaded X server may show
// a window's last frame a while after the program handed it over, so
// `wait` lets the window's events run before each look, and the window is
// looked at again until it shows the image or ten seconds have passed.
template<typename Wait>
int DifferingPixelsOnceDrawn(const std::string& id, const CImage& image, Wait wait, CIntRect region = CIntRect())
{
    const auto start = std::chrono::steady_clock::now();
    int differing;
    do {
        wait();
        differing = DifferingPixels(id, image, region);
    } while (differing != 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10));
    return differing;
}
