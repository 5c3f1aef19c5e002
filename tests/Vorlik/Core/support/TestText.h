#pragma once

#include <string>
#include <vector>

#include "Vorlik/Core/vCString.h"

// Builds strings from UTF-16 literals and reads them back, so that tests can
// state texts as u"..." and compare with EXPECT_EQ.
inline vCString MakeString(std::u16string_view text)
{
    std::vector<u16> units(text.begin(), text.end());
    units.push_back(0);
    return vCString(units.data());
}

// The units before `length`, or "<none>" for a string without a buffer.
inline std::u16string TextOf(const vCString& s)
{
    if (!s.chars)
        return u"<none>";
    return std::u16string(s.chars, s.chars + s.length);
}
