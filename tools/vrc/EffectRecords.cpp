/*
 * Turns the block of one effect statement into a chunk: a four-character tag followed by 32-bit
 * words. WriteEffectChunk finds the Layout for the keyword, and an EffectWriter starts from a copy
 * of that layout's default words. Field lines then overwrite single words: Common handles the
 * fields it can place through the layout, Border and Gradient those peculiar to one kind. Gradient
 * stops are collected apart, since their number varies, and their order is checked after the last
 * line. Bytes are written at the very end, and only when no line failed.
 */
#include "EffectRecords.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "Arguments.h"
#include "RecordKinds.h"

namespace vrc {

namespace {

// The payload as 32-bit words in stream order, f32 fields held as their
// bits. Every chunk starts with the slot and ends with the overlay.
struct EffectWords {
    std::vector<uint32_t> words;
    std::vector<uint32_t> points;
};

// Keeps the bit pattern rather than converting the value, so a float can sit among integer words:
// 10.0f becomes 0x41200000.
uint32_t Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The word positions of the named fields, per chunk; -1 where a chunk has
// no such field.
struct Layout {
    const char* tag;
    // Indexes into defaults, not byte offsets. The offset entry is the x word, and y is the word
    // after it. Common uses opacity and overlay without testing for -1, so a layout must have
    // both.
    int colour, radius, offset, opacity, clip, overlay;
    // One entry per word, in the order of the fields. For kinds without stops its length is also
    // the number of words written after the tag.
    std::vector<uint32_t> defaults;
};

const Layout kLayouts[] = {
    // slot, colour, radius, x, y, opacity, clip, overlay
    { "shad", 1, 2, 3, 5, 6, 7, { 0, 0xFF000000, Bits(7.0f), 8, 8, 200, 0, 0 } },
    { "glow", 1, 2, 3, 5, 6, 7, { 0, 0xFFFFFF00, Bits(10.0f), 0, 0, 100, 0, 0 } },
    // slot, colour, radius, x, y, opacity, overlay
    { "ctot", 1, 2, 3, 5, -1, 6, { 0, 0xFF000000, Bits(1.0f), 1, 1, 255, 0 } },
    // slot, top, left, right, bottom colours, four active flags, style,
    // width, opacity, overlay
    { "brde", -1, -1, -1, 11, -1, 12,
        { 0, 0xA0FFFFFF, 0xA0FFFFFF, 0x80000000, 0x80000000, 0, 0, 0, 0, 0, Bits(1.0f), 255, 0 } },
    // slot, angle, blend, type, centre x, centre y, then the points, then
    // opacity and overlay
    { "grdf", -1, -1, -1, 6, -1, 7, { 0, Bits(0.0f), 0, 0, Bits(0.5f), Bits(0.5f), 255, 0 } },
};

// Border uses the position in this list as an index, adding 1 for the colour word and 5 for the
// active flag: right is 2, so it owns words 3 and 7.
const char* const kEdgeNames[] = { "top", "left", "right", "bottom" };
// ReadChoice stores a name's position as its value, so reordering this list or the ones below
// changes the output.
const char* const kBlendNames[] = { "normal", "multiply", "screen", "overlay", "screen1", "multiply1", "softlight" };
const char* const kTypeNames[] = { "linear", "radial", "angular" };
const char* const kClipNames[] = { "none", "inside", "outside" };
// In the order of the overlay values the reader takes: 0 below the widget,
// 1 over its children, 2 between.
const char* const kOverlayNames[] = { "below", "over", "between" };

bool ReadNumber(const Token& token, double& out)
{
    const std::string& s = token.spelling;
    if (token.kind != TokenKind::Number)
        return false;
    // from_chars accepts a minus sign but no leading plus, so a plus is stepped over.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    auto [end, error] = std::from_chars(first, s.data() + s.size(), out);
    // The whole spelling must be used up, which refuses 0x10, where parsing stops after the 0. The
    // value must also stay finite as a float: 1e39 fits a double but not a float.
    return error == std::errc() && end == s.data() + s.size() && std::isfinite(float(out));
}

bool ReadFloatIn(const Token& token, double minimum, double maximum, float& out, const char* what,
    Diagnostics& diagnostics)
{
    double value = 0.0;
    // Both ends of the range are allowed, and the test is made on the double, before it is rounded
    // to a float.
    if (!ReadNumber(token, value) || value < minimum || value > maximum) {
        diagnostics.Error(token.where, std::string(what) + " must be a decimal number from " + std::to_string(minimum)
                + " to " + std::to_string(maximum));
        return false;
    }
    out = float(value);
    return true;
}

bool ReadAnyFloat(const Token& token, float& out, const char* what, Diagnostics& diagnostics)
{
    double value = 0.0;
    if (!ReadNumber(token, value)) {
        diagnostics.Error(token.where, std::string(what) + " must be a decimal number");
        return false;
    }
    out = float(value);
    return true;
}

// A colour written with all its hexadecimal digits: six (red, green and
// blue) or eight (alpha first).
bool ReadColour(const Token& token, size_t digits, uint32_t& out, Diagnostics& diagnostics)
{
    const std::string& s = token.spelling;
    int64_t value = 0;
    // The length must match exactly, counting the 0x. With six digits asked for, 0xFF0000 passes,
    // while 0xFF00 is refused instead of being taken for 0x00FF00.
    if (token.kind != TokenKind::Number || s.size() != digits + 2 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')
        || !ParseInteger(s, 0, 0xFFFFFFFFLL, value)) {
        diagnostics.Error(token.where, digits == 6 ? "this colour is written 0xRRGGBB: six hexadecimal digits"
                                                   : "a colour is written 0xAARRGGBB: eight hexadecimal digits");
        return false;
    }
    out = uint32_t(value);
    return true;
}

// A name from a list, or its number.
template<size_t N>
bool ReadChoice(const Token& token, const char* const (&names)[N], uint32_t& out, const char* what,
    Diagnostics& diagnostics)
{
    for (size_t i = 0; i < N; ++i) {
        if (token.kind == TokenKind::Word && token.spelling == names[i]) {
            out = uint32_t(i);
            return true;
        }
    }
    int64_t value = 0;
    // Numbers are limited to positions in the list: with three names 0 to 2 pass and 3 is refused.
    if (token.kind == TokenKind::Number && ParseInteger(token.spelling, 0, int64_t(N) - 1, value)) {
        out = uint32_t(value);
        return true;
    }
    std::string list;
    for (size_t i = 0; i < N; ++i)
        list += std::string(i ? ", " : "") + names[i];
    diagnostics.Error(token.where, std::string(what) + " is one of " + list + " (or 0 to " + std::to_string(N - 1)
            + ")");
    return false;
}

bool Count(const Statement& item, size_t count, const char* usage, Diagnostics& diagnostics)
{
    return Arguments(item, diagnostics).Expect(count, usage);
}

// Holds one chunk while its lines are read. A failed line does not undo words already changed, so
// the contents are fit to write only if each Field call and then FinishPoints returned true. The
// layout is kept by reference and must outlive the writer, as the entries of kLayouts do.
class EffectWriter {
public:
    EffectWriter(const Layout& layout, Diagnostics& diagnostics)
        : m_layout(layout)
        , m_words(layout.defaults)
        , m_diagnostics(diagnostics)
    {
    }

    bool Field(const Statement& item);
    bool FinishPoints(const SourceLocation& where);
    void Write(ByteWriter& out) const;

private:
    bool Common(const Statement& item, bool& handled);
    bool Border(const Statement& item);
    bool Gradient(const Statement& item);
    bool Is(const char* tag) const { return std::strcmp(m_layout.tag, tag) == 0; }

    const Layout& m_layout;
    std::vector<uint32_t> m_words;
    std::vector<std::pair<uint32_t, float>> m_points;
    // Runs parallel to m_points: entry i is where the location of stop i was written, so that
    // FinishPoints can report the stop that is out of order.
    std::vector<SourceLocation> m_pointPlaces;
    Diagnostics& m_diagnostics;
};

// The result alone is ambiguous, so handled tells the two kinds of false apart. With handled true,
// the keyword was recognised and its error is already reported; with handled false, nothing was
// reported and the caller must try the fields of the particular kind.
bool EffectWriter::Common(const Statement& item, bool& handled)
{
    handled = true;
    Arguments arguments(item, m_diagnostics);
    const std::string& k = item.keyword;
    if (k == "slot") {
        int64_t value = 0;
        if (!Count(item, 1, "slot <0 to 3>", m_diagnostics) || !arguments.Integer(0, 0, 3, value, "the slot"))
            return false;
        m_words[0] = uint32_t(value);
        return true;
    }
    if (k == "overlay") {
        uint32_t value = 0;
        if (!Count(item, 1, "overlay below|over|between", m_diagnostics)
            || !ReadChoice(item.arguments[0], kOverlayNames, value, "the overlay", m_diagnostics))
            return false;
        m_words[size_t(m_layout.overlay)] = value;
        return true;
    }
    if (k == "opacity") {
        int64_t value = 0;
        if (!Count(item, 1, "opacity <0 to 255>", m_diagnostics) || !arguments.Integer(0, 0, 255, value, "the opacity"))
            return false;
        m_words[size_t(m_layout.opacity)] = uint32_t(value);
        return true;
    }
    // When the layout has no such field the keyword falls through unhandled and ends in a "no
    // field" error; without the test the -1 would be used as an index.
    if (k == "colour" && m_layout.colour >= 0) {
        uint32_t value = 0;
        if (!Count(item, 1, "colour 0xRRGGBB", m_diagnostics) || !ReadColour(item.arguments[0], 6, value, m_diagnostics))
            return false;
        // The source gives no alpha for this colour, so it is made opaque here: 0x102030 is stored
        // as 0xFF102030. Opacity has a word of its own.
        m_words[size_t(m_layout.colour)] = 0xFF000000u | value;
        return true;
    }
    if (k == "radius" && m_layout.radius >= 0) {
        float value = 0.0f;
        if (!Count(item, 1, "radius <0 to 256>", m_diagnostics)
            || !ReadFloatIn(item.arguments[0], 0.0, 256.0, value, "the radius", m_diagnostics))
            return false;
        m_words[size_t(m_layout.radius)] = Bits(value);
        return true;
    }
    if (k == "offset" && m_layout.offset >= 0) {
        int64_t x = 0;
        int64_t y = 0;
        if (!Count(item, 2, "offset <x> <y>", m_diagnostics)
            || !arguments.Integer(0, -2147483648LL, 2147483647LL, x, "the x offset")
            || !arguments.Integer(1, -2147483648LL, 2147483647LL, y, "the y offset"))
            return false;
        // Both numbers are read before either is stored. Negative offsets keep their two's
        // complement bits: -1 is stored as 0xFFFFFFFF.
        m_words[size_t(m_layout.offset)] = uint32_t(int32_t(x));
        m_words[size_t(m_layout.offset) + 1] = uint32_t(int32_t(y));
        return true;
    }
    if (k == "clip" && m_layout.clip >= 0) {
        uint32_t value = 0;
        if (!Count(item, 1, "clip none|inside|outside", m_diagnostics)
            || !ReadChoice(item.arguments[0], kClipNames, value, "the clip", m_diagnostics))
            return false;
        m_words[size_t(m_layout.clip)] = value;
        return true;
    }
    handled = false;
    return false;
}

// top|left|right|bottom <0xAARRGGBB>, style <0 to 4> <edge>..., width <f>.
bool EffectWriter::Border(const Statement& item)
{
    for (size_t e = 0; e < 4; ++e) {
        if (item.keyword != kEdgeNames[e])
            continue;
        uint32_t value = 0;
        if (!Count(item, 1, (item.keyword + " 0xAARRGGBB").c_str(), m_diagnostics)
            || !ReadColour(item.arguments[0], 8, value, m_diagnostics))
            return false;
        // A colour does not switch its edge on: the active flag stays 0 until a style line names
        // the edge.
        m_words[1 + e] = value;
        return true;
    }
    if (item.keyword == "style") {
        int64_t style = 0;
        // The number of edges is open, so Count, which wants an exact number, does not fit; the
        // style and at least one edge are required.
        if (item.arguments.size() < 2) {
            m_diagnostics.Error(item.where, "expected: style <0 to 4> <edge>... (top, left, right, bottom)");
            return false;
        }
        if (!Arguments(item, m_diagnostics).Integer(0, 0, 4, style, "the edge style"))
            return false;
        m_words[9] = uint32_t(style);
        for (size_t i = 1; i < item.arguments.size(); ++i) {
            uint32_t edge = 0;
            if (!ReadChoice(item.arguments[i], kEdgeNames, edge, "an edge", m_diagnostics))
                return false;
            // Flags are set here and not cleared by a later line, while the style word is shared
            // by all edges. After "style 1 top" and "style 2 left" both edges are active and the
            // style is 2.
            m_words[5 + edge] = 1;
        }
        return true;
    }
    if (item.keyword == "width") {
        float value = 0.0f;
        if (!Count(item, 1, "width <f>", m_diagnostics) || !ReadAnyFloat(item.arguments[0], value, "the width", m_diagnostics))
            return false;
        m_words[10] = Bits(value);
        return true;
    }
    m_diagnostics.Error(item.where, "a border has no field \"" + item.keyword + "\"");
    return false;
}

// angle <turns>, blend <mode>, type linear|radial|angular, centre <x> <y>,
// stop <0xAARRGGBB> <location>.
bool EffectWriter::Gradient(const Statement& item)
{
    const std::string& k = item.keyword;
    if (k == "angle") {
        float value = 0.0f;
        if (!Count(item, 1, "angle <turns>", m_diagnostics) || !ReadAnyFloat(item.arguments[0], value, "the angle", m_diagnostics))
            return false;
        // The angle is stored as given, with no limit and no whole turns removed: 1.25 stays 1.25.
        m_words[1] = Bits(value);
        return true;
    }
    if (k == "blend") {
        uint32_t value = 0;
        if (!Count(item, 1, "blend <mode>", m_diagnostics)
            || !ReadChoice(item.arguments[0], kBlendNames, value, "the blend", m_diagnostics))
            return false;
        m_words[2] = value;
        return true;
    }
    if (k == "type") {
        uint32_t value = 0;
        if (!Count(item, 1, "type linear|radial|angular", m_diagnostics)
            || !ReadChoice(item.arguments[0], kTypeNames, value, "the type", m_diagnostics))
            return false;
        m_words[3] = value;
        return true;
    }
    if (k == "centre") {
        float x = 0.0f;
        float y = 0.0f;
        if (!Count(item, 2, "centre <x> <y>", m_diagnostics)
            || !ReadAnyFloat(item.arguments[0], x, "the centre x", m_diagnostics)
            || !ReadAnyFloat(item.arguments[1], y, "the centre y", m_diagnostics))
            return false;
        m_words[4] = Bits(x);
        m_words[5] = Bits(y);
        return true;
    }
    if (k == "stop") {
        uint32_t colour = 0;
        float location = 0.0f;
        if (!Count(item, 2, "stop 0xAARRGGBB <location>", m_diagnostics)
            || !ReadColour(item.arguments[0], 8, colour, m_diagnostics)
            || !ReadFloatIn(item.arguments[1], 0.0, 1.0, location, "a stop's location", m_diagnostics))
            return false;
        // Stops are appended where other fields overwrite, so repeated lines add up and keep their
        // source order.
        m_points.push_back({ colour, location });
        m_pointPlaces.push_back(item.arguments[1].where);
        return true;
    }
    m_diagnostics.Error(item.where, "a gradient effect has no field \"" + k + "\"");
    return false;
}

bool EffectWriter::Field(const Statement& item)
{
    if (item.hasBlock) {
        m_diagnostics.Error(item.where, "an effect field takes no block");
        return false;
    }
    bool handled = false;
    bool ok = Common(item, handled);
    // Once Common has recognised the keyword its result is final. Passing a failed line on would
    // add a second, misleading error about an unknown field.
    if (handled)
        return ok;
    if (Is("brde"))
        return Border(item);
    if (Is("grdf"))
        return Gradient(item);
    m_diagnostics.Error(item.where, std::string("a '") + m_layout.tag + "' effect has no field \"" + item.keyword + "\"");
    return false;
}

// Stops must rise: a stop at a place already taken would replace the one
// before it, so the later line would silently win.
bool EffectWriter::FinishPoints(const SourceLocation&)
{
    for (size_t i = 1; i < m_points.size(); ++i) {
        // The negated test refuses equal locations as well as falling ones. The values are already
        // floats, so two spellings that round to the same float count as equal. With fewer than
        // two stops the loop does not run, which also lets kinds without stops pass.
        if (!(m_points[i].second > m_points[i - 1].second)) {
            m_diagnostics.Error(m_pointPlaces[i], "gradient stops must rise: each location above the one before");
            return false;
        }
    }
    return true;
}

void EffectWriter::Write(ByteWriter& out) const
{
    out.U32(MakeType(m_layout.tag[0], m_layout.tag[1], m_layout.tag[2], m_layout.tag[3]));
    if (!Is("grdf")) {
        for (uint32_t word : m_words)
            out.U32(word);
        return;
    }
    // The stops sit between the fixed words, so entries 6 and 7 of m_words are not stream
    // positions here. With two stops the count is stream word 6, the stops are words 7 to 10, the
    // opacity is word 11 and the overlay word 12.
    for (size_t i = 0; i < 6; ++i)
        out.U32(m_words[i]);
    out.U32(uint32_t(m_points.size()));
    for (const auto& [colour, location] : m_points) {
        out.U32(colour);
        out.F32(location);
    }
    out.U32(m_words[6]);
    out.U32(m_words[7]);
}

}

bool IsEffectKeyword(const std::string& keyword)
{
    // It has no layout but is still recognised, so that WriteEffectChunk can refuse it with a
    // message of its own.
    if (keyword == "txtr")
        return true;
    for (const Layout& layout : kLayouts) {
        if (keyword == layout.tag)
            return true;
    }
    return false;
}

// <tag> {            the effect chunk, fields in any order, each at most
//     slot 0             as often as it matters (a later line wins)
//     ...
// }
bool WriteEffectChunk(const Statement& statement, ByteWriter& out, Diagnostics& diagnostics)
{
    if (statement.keyword == "txtr") {
        diagnostics.Error(statement.where, "no widget reads a texture effect: 'txtr' would fail the whole widget");
        return false;
    }
    const Layout* layout = nullptr;
    for (const Layout& l : kLayouts) {
        if (statement.keyword == l.tag)
            layout = &l;
    }
    if (!layout || !statement.arguments.empty()) {
        diagnostics.Error(statement.where, "an effect is written " + statement.keyword + " { <field> <value>... }");
        return false;
    }
    EffectWriter writer(*layout, diagnostics);
    bool ok = true;
    // Field stands left of && so that it runs for each line even after a failure, and one pass
    // reports the errors of the whole block.
    for (const Statement& item : statement.block)
        ok = writer.Field(item) && ok;
    // The order is checked only when all lines were good: a refused stop is missing from the list,
    // so its neighbours would be compared as if they were adjacent.
    ok = ok && writer.FinishPoints(statement.where);
    // On failure nothing is written, not even the tag, so out holds no partial chunk.
    if (ok)
        writer.Write(out);
    return ok;
}

}
