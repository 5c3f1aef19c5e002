/*
 * Writes a painting's thumbnail as a PNG with its text entries, under a name derived from the
 * file's URI. WriteDesktopThumbnail checks its input, makes the folder and opens a replacement
 * file; WriteInto wraps that file's descriptor in a stream, and EncodeThumbnail feeds the stream
 * to libpng. Failures travel back as false, and the replacement is committed only when every step
 * has succeeded.
 */
#include "Vorlik/Platform/vDesktopThumbnail.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Vorlik/FileIO/vReplacementFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Platform/vDesktop.h"

namespace {

std::string FileUri(const char* path)
{
    char* uri = g_filename_to_uri(path, nullptr, nullptr);
    std::string text = uri ? uri : "";
    g_free(uri);
    return text;
}

void NoPngWarning(png_structp, png_const_charp) { }

void PngFailed(png_structp png, png_const_charp)
{
    // libpng requires that its error handler does not return; this jumps to the setjmp in
    // EncodeThumbnail.
    png_longjmp(png, 1);
}

// The PNG itself. Kept free of objects with destructors, as libpng leaves
// it by longjmp on failure.
bool EncodeThumbnail(FILE* out, const CImage& image, const char* uri, const char* mtime)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, NoPngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // A libpng error in any call below lands here a second time, with setjmp nonzero, and the
    // structures are freed. `info` is set before the setjmp and not changed until the final
    // clean-up, so its value still holds after the jump.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, out);
    // Eight bits in four channels: each row handed over later must hold width * 4 bytes, so 128
    // pixels take 512.
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text text[3] = {};
    const char* keys[3] = { "Thumb::URI", "Thumb::MTime", "Software" };
    const char* values[3] = { uri, mtime, "Velmora" };
    for (int i = 0; i < 3; ++i) {
        text[i].compression = PNG_TEXT_COMPRESSION_NONE;
        text[i].key = const_cast<char*>(keys[i]);
        text[i].text = const_cast<char*>(values[i]);
    }
    png_set_text(png, info, text, 3);
    png_write_info(png, info);
    // The pixels are held blue, green, red, alpha in memory.
    png_set_bgr(png);
    for (i32 y = 0; y < image.height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(image.PixelRow(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The stream writes through its own copy of the descriptor: the file
// must stay open for its name to be given afterwards.
bool WriteInto(int fd, const CImage& image, const std::string& uri, const std::string& mtime)
{
    int own = dup(fd);
    FILE* out = own >= 0 ? fdopen(own, "wb") : nullptr;
    if (!out) {
        if (own >= 0)
            close(own);
        return false;
    }
    bool written = EncodeThumbnail(out, image, uri.c_str(), mtime.c_str());
    // The flush stands first so that it runs even after a failed encoding; a full disk may show
    // only here or at the close.
    written = fflush(out) == 0 && written;
    return fclose(out) == 0 && written;
}

}

std::string DesktopThumbnailPath(const char* path)
{
    std::string uri = path ? FileUri(path) : "";
    const std::string cache = vDesktop::GetCacheFolder();
    if (uri.empty() || cache.empty())
        return "";
    // The checksum covers the URI's text, not the file's content, so an edited file keeps its
    // thumbnail name while a renamed one gets another.
    char* md5 = g_compute_checksum_for_string(G_CHECKSUM_MD5, uri.c_str(), -1);
    std::string name = cache + "/thumbnails/normal/" + (md5 ? md5 : "") + ".png";
    g_free(md5);
    return name;
}

eResult WriteDesktopThumbnail(const char* path, const CImage& image)
{
    if (!path || path[0] != '/' || !image.pixels || image.width < 1 || image.height < 1)
        return eBadParameter;
    struct stat file;
    std::string uri = FileUri(path);
    std::string target = DesktopThumbnailPath(path);
    if (stat(path, &file) != 0 || uri.empty() || target.empty())
        return eFileIOError;
    // The target always holds "/thumbnails/normal/", so a last slash is found and the cut leaves
    // the folder ending in "normal".
    std::string folder = target.substr(0, target.rfind('/'));
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
        return eFileIOError;
    vReplacementFile thumbnail;
    if (!thumbnail.Open(target.c_str(), 0600))
        return eFileIOError;
    // The thumbnail shows what the painting looks like: private to its user.
    bool written = fchmod(thumbnail.Descriptor(), 0600) == 0;
    // The modification time is written as whole seconds in decimal, taken by the stat above before
    // any encoding starts.
    written = WriteInto(thumbnail.Descriptor(), image, uri, std::to_string(i64(file.st_mtime))) && written;
    return written && thumbnail.Commit(true) ? eSuccess : eFileIOError;
}
