#pragma once

#include <string>
#include <vector>

#include "Vorlik/Core/Types.h"

// The answers of support/text_reference.py (Pillow and NumPy).
namespace text_oracle {

// The 256 dark then 256 light gamma entries for `gamma`; empty when Python
// with NumPy is missing.
std::vector<int> GammaTables(double gamma);
// Pillow's advance of each character of a UTF-8 text, in pixels.
std::vector<double> Advances(const std::string& font, int size, const std::string& text);
// The W x H coverage of the text with its line box at (x, y); table is
// "dark", "light" or "none". Empty when the script fails.
std::vector<u8> Render(const std::string& font, int size, int width, int height, int x, int y,
    const std::string& table, bool kerned, const std::string& text);

}
