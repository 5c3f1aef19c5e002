/*
 * Converts between UTF-8, UTF-16 and printable ASCII. The two directions treat bad input
 * differently: decoding UTF-8 stops and returns false, while encoding from UTF-16 replaces a lone
 * surrogate with U+FFFD and goes on. AppendCodePoint is what refuses surrogates and values above
 * 0x10FFFF, and the decoder relies on it for that.
 */
#include "Utf.h"

#include <cstdio>

namespace vrc {

bool AppendCodePoint(char32_t codePoint, std::u16string& out)
{
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return false;
    if (codePoint < 0x10000) {
        out.push_back(char16_t(codePoint));
        return true;
    }
    // For U+1F600, v is 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and the low one 0xDC00
    // + 0x200 = 0xDE00.
    char32_t v = codePoint - 0x10000;
    out.push_back(char16_t(0xD800 + (v >> 10)));
    out.push_back(char16_t(0xDC00 + (v & 0x3FF)));
    return true;
}

// On failure out keeps what was converted before the bad sequence, and badOffset is the offset of
// that sequence's first byte. On success badOffset is left untouched.
bool AppendUtf8AsUtf16(std::string_view utf8, std::u16string& out, size_t& badOffset)
{
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        int extra;
        char32_t value;
        char32_t minimum;
        if (lead < 0x80) {
            out.push_back(char16_t(lead));
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            value = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            value = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            value = lead & 0x07;
            minimum = 0x10000;
        } else {
            badOffset = i;
            return false;
        }
        // The last byte needed is at i + extra. An input of just E2 82 is cut short: 0 + 2 >= 2.
        if (i + size_t(extra) >= utf8.size()) {
            badOffset = i;
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(utf8[i + size_t(k)]);
            if ((next & 0xC0) != 0x80) {
                badOffset = i;
                return false;
            }
            value = (value << 6) | (next & 0x3F);
        }
        // minimum refuses overlong forms: C0 80 decodes to 0, which is below 0x80. ED A0 80
        // decodes to 0xD800 and is refused by AppendCodePoint.
        if (value < minimum || !AppendCodePoint(value, out)) {
            badOffset = i;
            return false;
        }
        i += size_t(extra) + 1;
    }
    return true;
}

// Works unit by unit, so a surrogate pair appears as two escapes.
std::string Describe(const std::u16string& text)
{
    std::string result;
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F) {
            result.push_back(char(unit));
        } else {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "\\u{%04X}", unsigned(unit));
            result += buffer;
        }
    }
    return result;
}

std::u16string AsciiToUtf16(std::string_view ascii)
{
    std::u16string result;
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended.
    for (char c : ascii)
        result.push_back(char16_t(static_cast<unsigned char>(c)));
    return result;
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // Moves onto the low half, which the loop's own ++i then passes.
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}
