#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vrc {

// Appends the UTF-16 form of a UTF-8 text. Answers false at the first byte
// that is not well-formed UTF-8 (overlong forms, surrogates and values past
// U+10FFFF included) and stores its offset in badOffset.
bool AppendUtf8AsUtf16(std::string_view utf8, std::u16string& out, size_t& badOffset);

// Appends one code point (at most U+10FFFF, not a surrogate) as UTF-16.
bool AppendCodePoint(char32_t codePoint, std::u16string& out);

// A readable form of a UTF-16 text for messages: ASCII as it is, anything
// else as \u{XXXX}.
std::string Describe(const std::u16string& text);

std::u16string AsciiToUtf16(std::string_view ascii);

// The UTF-8 form of a UTF-16 text (file names); a lone surrogate becomes
// U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);

}
