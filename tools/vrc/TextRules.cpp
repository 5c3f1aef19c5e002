/*
 * Two checks that a text must pass before it is stored. CheckLineText looks at the code units one
 * by one, while CheckStringValue needs only the id and the first two units. Each reports its first
 * failure at the given place and returns false; the text itself is not changed.
 */
#include "TextRules.h"

#include <algorithm>
#include <array>

#include "Utf.h"

namespace vrc {

namespace {

// Values that must begin with "%": the percent sign that the progress pane
// and the dials put after a number.
constexpr std::array<uint32_t, 1> kPercentAllowed { 3000000025u };

}

bool CheckLineText(const std::u16string& text, const std::string& what, const SourceLocation& where,
    Diagnostics& diagnostics)
{
    for (char16_t unit : text) {
        const char* why = nullptr;
        if (unit == u'\0')
            why = "NUL";
        else if (unit == u'\n' || unit == u'\r')
            why = "a line break";
        else if (unit == 0xFFFE || unit == 0xFEFF)
            why = "a byte-order mark";
        if (why) {
            diagnostics.Error(where, what + " \"" + Describe(text) + "\" holds " + why
                    + ", which the resource readers cannot read back");
            return false;
        }
    }
    return true;
}

bool CheckStringValue(uint32_t id, const std::u16string& value, const SourceLocation& where,
    Diagnostics& diagnostics)
{
    if (value.empty() || value[0] != u'%')
        return true;
    bool allowed = std::find(kPercentAllowed.begin(), kPercentAllowed.end(), id) != kPercentAllowed.end();
    // A doubled percent overrides the id list: id 3000000025 may be "%" but not "%%". A value such
    // as "5%" has already passed above.
    if (value.size() >= 2 && value[1] == u'%')
        allowed = false;
    if (allowed)
        return true;
    diagnostics.Error(where, "string " + std::to_string(id) + " begins with \"%\", which marks a missing string");
    return false;
}

}
