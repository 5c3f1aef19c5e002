/*
 * Converts standard strings to and from vCString; the buffer NewUtf8 returns is freed here once
 * copied.
 */
#include "support/TestText.h"

#include <vector>

#include "Vorlik/Core/MemHooks.h"

vCString MakeString(std::u16string_view text)
{
    std::vector<u16> units(text.begin(), text.end());
    // The view need not end in a zero and the constructor gets no length.
    units.push_back(0);
    return vCString(units.data());
}

std::u16string TextOf(const vCString& s)
{
    if (!s.chars)
        return u"<none>";
    return std::u16string(s.chars, s.chars + s.length);
}

vCString Utf8String(const std::string& text)
{
    vCString s;
    s.SetFromUtf8(text.c_str(), i64(text.size()));
    return s;
}

std::string Utf8Of(const vCString& text)
{
    char* bytes = text.NewUtf8();
    std::string out = bytes ? bytes : "";
    MemHookFree(bytes);
    return out;
}
