/*
 * Makes a test picture and has a Python script read a printed page back against it.
 * ReadPrintedPage hands the script the pixels in a raw file with the place expected on the page,
 * then turns the lines it prints into a PrintedPage.
 */
#include "support/PrintedPages.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/ShellCommands.h"

std::vector<u32> BlockPicture(i32 width, i32 height, i32 block)
{
    std::vector<u32> pixels(size_t(width) * size_t(height));
    i32 across = width / block;
    i32 down = height / block;
    for (i32 y = 0; y < height; ++y) {
        for (i32 x = 0; x < width; ++x) {
            i32 bx = x / block;
            i32 by = y / block;
            // Channels stay at 199 or less, so even a quarter-opaque square over white comes out
            // no lighter than about 241. Square (1, 1) gets 150, 108, 58.
            u32 r = u32(bx * 53 + by * 97) % 200;
            u32 g = u32(bx * 31 + by * 17 + 60) % 200;
            u32 b = u32(bx * 7 + by * 131 + 120) % 200;
            u32 a = 255;
            // The outermost squares stay opaque. Inside, the sum of the indices picks the alpha:
            // (1, 2) gives 128, (2, 2) gives 64 and (1, 1) stays at 255.
            bool inside = bx > 0 && by > 0 && bx < across - 1 && by < down - 1;
            if (inside && (bx + by) % 3 == 0)
                a = 128;
            else if (inside && (bx + by) % 3 == 1)
                a = 64;
            pixels[size_t(y) * size_t(width) + size_t(x)] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return pixels;
}

PrintedPage ReadPrintedPage(const std::string& pdf, const std::vector<u32>& pixels, i32 width, i32 height,
    i32 block, f64 x, f64 y, f64 w, f64 h, const std::string& folder)
{
    PrintedPage page;
    std::string raw = folder + "/picture.raw";
    {
        // The inner scope closes the file, and so flushes it, before the script runs.
        std::ofstream out(raw, std::ios::binary);
        for (u32 word : pixels) {
            // Shifts fix the byte order whatever the machine's: blue, green, red, alpha, so
            // 0xFF966C3A is written as 3A 6C 96 FF.
            u8 bytes[4] = { u8(word), u8(word >> 8), u8(word >> 16), u8(word >> 24) };
            out.write(reinterpret_cast<const char*>(bytes), 4);
        }
    }
    auto number = [](f64 v) {
        char text[64];
        std::snprintf(text, sizeof text, "%.6f", v);
        return std::string(text);
    };
    int status = -1;
    std::string said = RunPythonScript(std::string(VELMORA_SOURCE_DIR) + "/tests/support/printed_page.py",
        { pdf, raw, std::to_string(width), std::to_string(height), number(x), number(y), number(w), number(h),
            std::to_string(block) },
        &status);
    if (status != 0)
        return page;
    std::istringstream lines(said);
    std::string word;
    bool sawPage = false, sawBox = false, sawColours = false;
    while (lines >> word) {
        if (word == "page") {
            sawPage = bool(lines >> page.width >> page.height);
        } else if (word == "box") {
            std::string first;
            lines >> first;
            sawBox = true;
            // `box none` is a full answer for an empty page: drawn stays false, but the box still
            // counts as seen.
            if (first != "none") {
                page.drawn = true;
                page.left = std::stoi(first);
                sawBox = bool(lines >> page.top >> page.right >> page.bottom);
            }
        } else if (word == "colours") {
            sawColours = bool(lines >> page.worstColour >> page.colourSamples);
        }
    }
    page.read = sawPage && sawBox && sawColours;
    return page;
}
