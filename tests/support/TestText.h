#pragma once

#include <string>
#include <string_view>

#include "Vorlik/Core/vCString.h"

// Builds strings from UTF-16 literals and reads them back, so that tests can
// state texts as u"..." and compare with EXPECT_EQ.
vCString MakeString(std::u16string_view text);
// The units before `length`, or "<none>" for a string without a buffer.
std::u16string TextOf(const vCString& s);

// The same for UTF-8 texts, the form paths and tool output take.
vCString Utf8String(const std::string& text);
std::string Utf8Of(const vCString& text);
