// The desktop's thumbnail of a saved file, read back with Pillow and named
// with Python's URI quoting and MD5. File managers quote a path as GIO
// does, leaving the path's reserved characters "&=+$,:@" and the marks
// "!*'()" as they are; the oracle is told the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Platform/vDesktopThumbnail.h"
#include "support/Oracles.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

const char* kReadBack = R"PY(
import hashlib, os, sys, urllib.parse
from PIL import Image
path, cache = sys.argv[1], sys.argv[2]
uri = 'file://' + urllib.parse.quote(path, safe="/&=+$,:@!*'()")
name = os.path.join(cache, 'thumbnails', 'normal', hashlib.md5(uri.encode()).hexdigest() + '.png')
img = Image.open(name)
img.load()
print(img.mode, img.size[0], img.size[1], img.info.get('Thumb::URI') == uri,
      img.info.get('Thumb::MTime') == str(int(os.stat(path).st_mtime)), oct(os.stat(name).st_mode & 0o777))
print(' '.join('%02x%02x%02x%02x' % p for p in img.getdata()))
)PY";

TEST(DesktopThumbnail, PillowReadsItUnderTheNameOfTheFilesUri)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    TempFolder temp;
    ScopedEnvironmentVariable home("XDG_CACHE_HOME", temp.MakeFolder("cache"));
    const std::string file = temp.Write("a painting (1).vlm", "painting");
    CImage image(3, 2);
    const u32 colours[6] = { 0xFF102030, 0x80FF0000, 0x0000FF00, 0xFF0000FF, 0xFFFFFFFF, 0x40123456 };
    for (i32 i = 0; i < 6; ++i)
        image.PixelRow(i / 3)[i % 3] = CPixel(colours[i]);
    ASSERT_EQ(WriteDesktopThumbnail(file.c_str(), image), eSuccess);
    int status = -1;
    std::string out = RunPythonCode(kReadBack, { file, temp.Path("cache") }, &status);
    ASSERT_EQ(status, 0) << out;
    // Straight colours in RGBA order, as stored.
    EXPECT_EQ(out, "RGBA 3 2 True True 0o600\n102030ff ff000080 00ff0000 0000ffff ffffffff 12345640\n");

    // Written again, the one thumbnail is replaced and nothing is left beside it.
    CImage other(4, 1);
    for (i32 x = 0; x < 4; ++x)
        other.PixelRow(0)[x] = CPixel(0xFF000000u | u32(x));
    ASSERT_EQ(WriteDesktopThumbnail(file.c_str(), other), eSuccess);
    out = RunPythonCode(kReadBack, { file, temp.Path("cache") }, &status);
    EXPECT_EQ(out.substr(0, out.find('\n')), "RGBA 4 1 True True 0o600");
    i32 entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path("cache/thumbnails/normal"))) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(DesktopThumbnailPath(file.c_str()).rfind(temp.Path("cache/thumbnails/normal/"), 0), 0u);
}

TEST(DesktopThumbnail, RefusesWhatItCannotName)
{
    TempFolder temp;
    ScopedEnvironmentVariable home("XDG_CACHE_HOME", temp.MakeFolder("cache"));
    CImage image(2, 2);
    CImage empty;
    EXPECT_EQ(WriteDesktopThumbnail("relative.vlm", image), eBadParameter);
    EXPECT_EQ(WriteDesktopThumbnail(temp.Path("missing.vlm").c_str(), image), eFileIOError);
    const std::string file = temp.Write("there.vlm", "x");
    EXPECT_EQ(WriteDesktopThumbnail(file.c_str(), empty), eBadParameter);
    EXPECT_FALSE(PathExists(temp.Path("cache/thumbnails")));
}

}
