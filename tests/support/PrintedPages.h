#pragma once

#include <string>
#include <vector>

#include "Vorlik/Core/Types.h"

// Printed pages read back by poppler (pdfinfo, pdftoppm at 72 dpi) and
// Pillow, through tests/support/printed_page.py.

// A width × height picture of straight 0xAARRGGBB pixels in block × block
// squares of one colour each, none near white so the paper shows where the
// picture ends; some squares inside are half or a quarter transparent, so a
// print that skips the premultiplication shows it.
std::vector<u32> BlockPicture(i32 width, i32 height, i32 block);

struct PrintedPage {
    // False when the oracle could not read the file.
    bool read { false };
    f64 width { 0 };
    f64 height { 0 };
    // What is drawn darker than the paper, in 72 dpi pixels; empty when
    // nothing is.
    bool drawn { false };
    i32 left { 0 };
    i32 top { 0 };
    i32 right { 0 };
    i32 bottom { 0 };
    // The largest difference of a channel, at each square's centre, between
    // the page and the square's colour over white paper, and how many
    // squares were compared.
    f64 worstColour { 0 };
    i32 colourSamples { 0 };
};

// Reads `pdf`, expecting the block picture (pixels, packed rows) at
// (x, y) with size w × h points; `folder` holds the oracle's scratch files.
PrintedPage ReadPrintedPage(const std::string& pdf, const std::vector<u32>& pixels, i32 width, i32 height,
    i32 block, f64 x, f64 y, f64 w, f64 h, const std::string& folder);
