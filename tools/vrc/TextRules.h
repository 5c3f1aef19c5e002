#pragma once

#include <cstdint>
#include <string>

#include "Diagnostics.h"

namespace vrc {

// A text that the toolkit reads with a file stream's line reader (string
// table lines, record names, text list entries, text payloads) must not hold
// NUL, LF or CR, which end the line early, nor U+FFFE or U+FEFF, which switch
// the byte order of every later read of the shared stream.
bool CheckLineText(const std::u16string& text, const std::string& what, const SourceLocation& where,
    Diagnostics& diagnostics);

// Callers tell a missing string by a leading "%" (the missing text is
// "%%String Table Error"), so no value may begin with "%%", and a single
// leading "%" only for the ids that mean the percent sign itself.
bool CheckStringValue(uint32_t id, const std::u16string& value, const SourceLocation& where,
    Diagnostics& diagnostics);

}
