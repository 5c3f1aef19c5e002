/*
 * Turns the source block of a widget into a binary payload of tagged chunks, and later checks the
 * widgets against the whole record set. CompileWidget hands each statement of the block to a
 * writer that appends to one shared buffer, while the event mask, the child list and the names of
 * other records gather in the ResourceRecord. A record joins the set only when its whole block
 * compiled. CheckWidgets relies on that gathered data and needs all records present, because names
 * may point forward to later ones. PayloadOf then fills in the child type words that
 * WriteHierarchy left as zero.
 */
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "ByteWriter.h"
#include "BackdropRecords.h"
#include "EffectRecords.h"
#include "ImageWidgetRecords.h"
#include "RecordKinds.h"
#include "ShapeWidgetRecords.h"
#include "Utf.h"

namespace vrc {

namespace {

constexpr uint32_t kLabelType = MakeType('t', 'x', 'w', 'g');
constexpr uint32_t kFieldType = MakeType('t', 'e', 'w', 'g');

// How a chunk's value is written. A chunk has no length in the file: its
// tag alone says what follows, so every value is checked here.
enum class Payload {
    Float,       // f32, finite
    Flag,        // u32 0 or 1 (the program sets a flag only for exactly 1)
    SizeMode,    // u32 0 absolute, 1 relative, 2 parent minus the value
    EventSwitch, // u32 0 or 1, turning one event bit off or on
    Opacity,     // u32 0..255
    Word,        // u32, any value
    UserData,    // text "index|int|value" or "index|real|value"
    Colour,      // u32 0xAARRGGBB
    Text,        // text, any
    FontName,    // text naming a font record
    TextList,    // text naming a txlt record
    ImageName,   // text naming an imag record
    ImageList,   // text naming an imlt record
    Justify,     // text "left", "right", "centre" or "center"
};

// Which widget kinds read a chunk beyond the base and colour chunks.
enum KindBits : uint32_t {
    // Separate bits, so that one table row can admit both kinds with kLabel | kField.
    kLabel = 1,
    kField = 2,
};

// One row of the chunk table: the tag, how its value is checked and written, and which widget
// kinds may use it.
struct Chunk {
    const char* tag;
    Payload payload;
    // The bit this chunk sets or clears in the record's event mask; 0 for chunks that are not
    // event switches.
    uint32_t eventBit;
    // Chunks only the colour widget and the kinds built on it read.
    bool colourOnly;
    // Chunks of the label and field alone (KindBits); 0 for the rest.
    uint32_t textKinds { 0 };
};

// The down and up tags of a key or button share one bit, so "lbdn 1" followed by "lbup 0" leaves
// bit 16 off. A new row needs a tag of exactly four characters, because TagValue indexes them
// without looking at the length.
constexpr Chunk kChunks[] = {
    { "xpos", Payload::Float, 0, false },
    { "ypos", Payload::Float, 0, false },
    { "xsiz", Payload::Float, 0, false },
    { "ysiz", Payload::Float, 0, false },
    { "xpsr", Payload::Flag, 0, false },
    { "ypsr", Payload::Flag, 0, false },
    { "xpsd", Payload::Flag, 0, false },
    { "ypsd", Payload::Flag, 0, false },
    { "xszr", Payload::SizeMode, 0, false },
    { "yszr", Payload::SizeMode, 0, false },
    { "xgrd", Payload::Flag, 0, false },
    { "ygrd", Payload::Flag, 0, false },
    { "xcnt", Payload::Flag, 0, false },
    { "ycnt", Payload::Flag, 0, false },
    { "sipr", Payload::Flag, 0, false },
    { "focs", Payload::Flag, 0, false },
    { "vsbl", Payload::Flag, 0, false },
    { "actv", Payload::Flag, 0, false },
    { "opac", Payload::Opacity, 0, false },
    { "opct", Payload::Word, 0, false },
    { "prop", Payload::Flag, 0, false },
    { "oblt", Payload::Flag, 0, false },
    { "kydn", Payload::EventSwitch, 1, false },
    { "kyup", Payload::EventSwitch, 1, false },
    { "timr", Payload::EventSwitch, 2, false },
    { "hrtb", Payload::EventSwitch, 4, false },
    { "msmv", Payload::EventSwitch, 8, false },
    { "lbdn", Payload::EventSwitch, 16, false },
    { "lbup", Payload::EventSwitch, 16, false },
    { "mbdn", Payload::EventSwitch, 32, false },
    { "mbup", Payload::EventSwitch, 32, false },
    { "rbdn", Payload::EventSwitch, 64, false },
    { "rbup", Payload::EventSwitch, 64, false },
    { "mswh", Payload::EventSwitch, 256, false },
    { "usrd", Payload::UserData, 0, false },
    { "autt", Payload::Word, 0, false },
    { "tfpt", Payload::Word, 0, false },
    { "ttrg", Payload::Word, 0, false },
    { "ttrt", Payload::Word, 0, false },
    { "colr", Payload::Colour, 0, true },
    { "font", Payload::FontName, 0, true, kLabel | kField },
    { "fsiz", Payload::Float, 0, true, kLabel | kField },
    { "fpsz", Payload::Float, 0, true, kLabel | kField },
    { "fjst", Payload::Justify, 0, true, kLabel | kField },
    { "fbld", Payload::Flag, 0, true, kLabel | kField },
    { "fita", Payload::Flag, 0, true, kLabel | kField },
    { "fudl", Payload::Flag, 0, true, kLabel | kField },
    { "text", Payload::Text, 0, true, kLabel | kField },
    { "txls", Payload::TextList, 0, true, kLabel | kField },
    { "txlx", Payload::Word, 0, true, kLabel | kField },
    { "txsz", Payload::Flag, 0, true, kLabel | kField },
    // A field refuses wrapping: its reader knows no such chunk.
    { "txwr", Payload::Flag, 0, true, kLabel },
    { "txcl", Payload::Colour, 0, true, kField },
    { "imag", Payload::ImageName, 0, true, kField },
    { "imls", Payload::ImageList, 0, true, kField },
    { "imlx", Payload::Word, 0, true, kField },
    { "imsh", Payload::Flag, 0, true, kField },
    { "stim", Payload::Flag, 0, true, kField },
};

// Matches the exact spelling, case included; null means the table has no such tag, and the caller
// reports it.
const Chunk* FindChunk(const std::string& tag)
{
    for (const Chunk& chunk : kChunks) {
        if (tag == chunk.tag)
            return &chunk;
    }
    return nullptr;
}

// Packs the first four characters without checking the length, so pass only four-letter tags or
// keywords.
uint32_t TagValue(const std::string& tag)
{
    return MakeType(tag[0], tag[1], tag[2], tag[3]);
}

// Parses as a double, then narrows. The result counts only if the parser consumed the entire
// spelling, so "1.5x" is refused, and so is "0x10", where parsing stops at the x. On failure out
// is still assigned, so callers must go by the return value.
bool ReadFloat(const Token& token, float& out, Diagnostics& diagnostics)
{
    const std::string& s = token.spelling;
    double value = 0.0;
    bool ok = token.kind == TokenKind::Number;
    if (ok) {
        // std::from_chars accepts a leading minus but no plus, so the plus is stepped over by
        // hand.
        const char* first = s.data() + (s[0] == '+' ? 1 : 0);
        auto [end, error] = std::from_chars(first, s.data() + s.size(), value);
        ok = error == std::errc() && end == s.data() + s.size();
    }
    out = float(value);
    // Finiteness is tested after narrowing: 1e39 is a valid double but becomes infinite as a
    // 32-bit float.
    if (!ok || !std::isfinite(out)) {
        diagnostics.Error(token.where, "expected a decimal number that a 32-bit float holds");
        return false;
    }
    return true;
}

// Reads the first argument within the given limits. Callers pass limits inside 0 to 255, so the
// cast to 32 bits loses nothing. On failure out keeps its value.
bool ReadWord(const Arguments& arguments, int64_t minimum, int64_t maximum, uint32_t& out, const char* what)
{
    int64_t value = 0;
    if (!arguments.Integer(0, minimum, maximum, value, what))
        return false;
    out = uint32_t(value);
    return true;
}

// The user-data text the program reads: the index, the type and the value
// separated by "|". The program parses the value like atof and would store 0
// for anything else, so only plain numbers pass here.
bool CheckUserData(const std::u16string& text, const SourceLocation& where, Diagnostics& diagnostics)
{
    std::string s;
    for (char16_t unit : text) {
        if (unit == 0 || unit > 0x7E) {
            diagnostics.Error(where, "user data is written index|int|value or index|real|value in plain ASCII");
            return false;
        }
        s.push_back(char(unit));
    }
    size_t first = s.find('|');
    // With no first separator the search is skipped and second becomes npos too, so the one test
    // below covers both missing separators. For "3|int|42", first is 1 and second is 5, which
    // gives the parts "3", "int" and "42".
    size_t second = first == std::string::npos ? first : s.find('|', first + 1);
    if (second == std::string::npos) {
        diagnostics.Error(where, "user data is written index|int|value or index|real|value");
        return false;
    }
    int64_t index = 0;
    if (!ParseInteger(s.substr(0, first), 0, 7, index)) {
        diagnostics.Error(where, "the user data index must be a whole number from 0 to 7");
        return false;
    }
    std::string kind = s.substr(first + 1, second - first - 1);
    if (kind != "int" && kind != "real") {
        diagnostics.Error(where, "the user data type is \"int\" or \"real\", not \"" + kind + "\"");
        return false;
    }
    std::string value = s.substr(second + 1);
    double number = 0.0;
    const char* begin = value.data() + (!value.empty() && value[0] == '+' ? 1 : 0);
    auto [end, error] = std::from_chars(begin, value.data() + value.size(), number);
    // An extra separator lands in the value part, where parsing stops early and the end test
    // refuses it: "3|int|4|2" fails at the third bar. An empty value has its own test, and the
    // float cast refuses numbers that only a double can hold.
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || !std::isfinite(float(number))) {
        diagnostics.Error(where, "the user data value must be a decimal number");
        return false;
    }
    return true;
}

// A text of a widget block: the text, one pad unit the reader drops, and the
// NUL that ends it.
void BlockText(ByteWriter& out, const std::u16string& text)
{
    // For the text "ok" the units written are o, k, newline, NUL. The pad is added even to an
    // empty text, so the reader has a unit to drop.
    out.Units(text);
    out.Unit(u'\n');
    out.Unit(u'\0');
}

// Checks the value completely before the first write, so a false return leaves both out and
// eventMask as they were. Float and text payloads write their own bytes and return from inside the
// switch; the kinds held in one 32-bit word leave by break and share the write at the end.
bool WriteChunk(const Chunk& chunk, const Statement& item, ByteWriter& out, uint32_t& eventMask,
    Diagnostics& diagnostics)
{
    Arguments arguments(item, diagnostics);
    if (!arguments.Expect(1, (std::string(chunk.tag) + " <value>").c_str()))
        return false;
    const Token& token = item.arguments[0];
    uint32_t word = 0;
    switch (chunk.payload) {
    case Payload::Float: {
        float value = 0.0f;
        if (!ReadFloat(token, value, diagnostics))
            return false;
        out.U32(TagValue(chunk.tag));
        out.F32(value);
        return true;
    }
    case Payload::Flag:
        if (!ReadWord(arguments, 0, 1, word, "a flag"))
            return false;
        break;
    case Payload::SizeMode:
        if (!ReadWord(arguments, 0, 2, word, "a size mode (0 absolute, 1 relative, 2 parent minus)"))
            return false;
        break;
    case Payload::EventSwitch:
        if (!ReadWord(arguments, 0, 1, word, "an event switch"))
            return false;
        // The last switch for a bit wins: with a mask of 3, "timr 0" gives 3 & ~2 = 1, and a later
        // "timr 1" brings it back to 3.
        eventMask = word ? eventMask | chunk.eventBit : eventMask & ~chunk.eventBit;
        break;
    case Payload::Opacity:
        if (!ReadWord(arguments, 0, 255, word, "an opacity"))
            return false;
        break;
    case Payload::Word:
        if (!arguments.Word32(0, word, "the value"))
            return false;
        break;
    case Payload::Colour: {
        const std::string& s = token.spelling;
        int64_t value = 0;
        // Exactly ten characters are demanded so that a forgotten alpha is caught: "0xFF0000" is
        // refused instead of being read as a colour with alpha 0.
        if (token.kind != TokenKind::Number || s.size() != 10 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')
            || !ParseInteger(s, 0, 0xFFFFFFFFLL, value)) {
            diagnostics.Error(token.where, "a colour is written 0xAARRGGBB: eight hexadecimal digits, alpha first");
            return false;
        }
        word = uint32_t(value);
        break;
    }
    case Payload::Text:
    case Payload::FontName:
    case Payload::TextList:
    case Payload::ImageName:
    case Payload::ImageList:
    case Payload::Justify: {
        std::u16string text;
        if (!arguments.Text(0, text, "the text"))
            return false;
        if (chunk.payload == Payload::Justify && text != u"left" && text != u"right" && text != u"centre"
            && text != u"center") {
            diagnostics.Error(token.where, "a justification is \"left\", \"right\", \"centre\" or \"center\"");
            return false;
        }
        // Only a plain text may be empty; an empty justification has already failed the test
        // above, and the other kinds here must name a record.
        if (chunk.payload != Payload::Text && chunk.payload != Payload::Justify && text.empty()) {
            diagnostics.Error(token.where, "the chunk needs the name of a record");
            return false;
        }
        out.U32(TagValue(chunk.tag));
        BlockText(out, text);
        return true;
    }
    case Payload::UserData: {
        std::u16string text;
        if (!arguments.Text(0, text, "the user data") || !CheckUserData(text, token.where, diagnostics))
            return false;
        out.U32(TagValue(chunk.tag));
        BlockText(out, text);
        return true;
    }
    }
    // Reached by the single-word payloads only; the tag goes first because it tells the reader
    // what follows.
    out.U32(TagValue(chunk.tag));
    out.U32(word);
    return true;
}

// Remembers the records a chunk names, for the check once all sources are
// read; the font is noted with the style flags that pick its member.
void NoteNamedRecord(const Chunk& chunk, const Statement& item, ResourceRecord& record, std::u16string& fontName,
    SourceLocation& fontWhere, bool& bold, bool& italic)
{
    // Call this only after WriteChunk accepted the same item: it reads the first argument without
    // checking that it exists.
    const std::string tag = chunk.tag;
    if (tag == "fbld" || tag == "fita") {
        bool on = item.arguments[0].spelling == "1";
        (tag == "fbld" ? bold : italic) = on;
        return;
    }
    uint32_t type = 0;
    switch (chunk.payload) {
    case Payload::FontName: {
        // WriteChunk has already read this argument and reported any problem, so a throwaway
        // Diagnostics keeps a message from appearing twice.
        Diagnostics quiet;
        Arguments arguments(item, quiet);
        arguments.Text(0, fontName, "the font");
        // The font is only remembered here, not added to namedRecords, because "fbld" or "fita"
        // may still follow in the block and change which member is needed.
        fontWhere = item.where;
        return;
    }
    case Payload::TextList:
        type = MakeType('t', 'x', 'l', 't');
        break;
    case Payload::ImageName:
        type = MakeType('i', 'm', 'a', 'g');
        break;
    case Payload::ImageList:
        type = MakeType('i', 'm', 'l', 't');
        break;
    default:
        return;
    }
    Diagnostics quiet;
    Arguments arguments(item, quiet);
    // The type is stored beside the name, so the later check looks for a record of that very kind
    // and not just any record so named.
    std::u16string name;
    if (arguments.Text(0, name, "the name"))
        record.namedRecords.push_back({ type, { name, item.where } });
}

// hier <name>...: children back to front. The type words are written when
// the whole set is known.
bool WriteHierarchy(const Statement& item, ByteWriter& out, ResourceRecord& record, Diagnostics& diagnostics)
{
    if (item.arguments.empty()) {
        diagnostics.Error(item.where, "expected: hier <child record name>...");
        return false;
    }
    Arguments arguments(item, diagnostics);
    // All names are read and checked before anything is written, so a bad name cannot leave half a
    // list in the block.
    std::vector<std::u16string> names(item.arguments.size());
    bool ok = true;
    for (size_t i = 0; i < names.size(); ++i) {
        // Name is called before ok is tested, so reading goes on after a failure and later bad
        // names are reported in the same run.
        ok = arguments.Name(i, names[i]) && ok;
        if (ok && names[i].empty()) {
            diagnostics.Error(item.arguments[i].where, "a child needs a name");
            ok = false;
        }
    }
    if (!ok)
        return false;
    out.U32(MakeType('h', 'i', 'e', 'r'));
    out.U32(uint32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        BlockText(out, names[i]);
        // The offset is taken just before the zero word is written, so it points at that word. It
        // counts from the start of the block; CompileWidget later shifts it to count from the
        // start of the payload.
        record.children.push_back({ names[i], item.arguments[i].where, out.Data().size() });
        out.U32(0);
    }
    return true;
}

}

// wdgt|cowg|txwg|tewg|bkdp <id> <name> {
//     <tag> <value>        one chunk a line, in the order the program applies them
//     hier <name>...       children, back to front
// }
void CompileWidget(const Statement& statement, CompileContext& context)
{
    // Errors do not stop the loop over the block: ok turns false and stays so, and the remaining
    // statements are still checked, so one run shows as many errors as it can. Each writer stands
    // to the left of "&& ok" for the same reason; swapped round, it would be skipped after the
    // first failure.
    Diagnostics& diagnostics = context.diagnostics;
    Arguments arguments(statement, diagnostics);
    std::string usage = statement.keyword + " <id> <name> {";
    if (!arguments.Expect(2, usage.c_str()) || !ExpectBlock(statement, true, diagnostics))
        return;
    ResourceRecord record;
    record.type = TagValue(statement.keyword);
    record.where = statement.where;
    record.isWidget = true;
    bool ok = ReadRecordHeader(arguments, record.id, record.name, statement, diagnostics);
    // Every kind but the plain "wdgt" counts as built on the colour widget.
    bool colourKind = record.type != kWidgetType;
    // 0 for kinds that are neither label nor field, which makes the mask test below refuse them
    // the text chunks.
    uint32_t textKind = record.type == kLabelType ? uint32_t(kLabel) : record.type == kFieldType ? uint32_t(kField) : 0u;
    ByteWriter block;
    std::u16string fontName;
    SourceLocation fontWhere;
    bool bold = false;
    bool italic = false;
    for (const Statement& item : statement.block) {
        // Effects are picked out before the test for a block, so an effect statement that has one
        // goes to WriteEffectChunk and is not refused here.
        if (IsEffectKeyword(item.keyword)) {
            // Only the colour widget and the kinds built on it read effects.
            if (!colourKind || record.type == MakeType('b', 'k', 'd', 'p')) {
                diagnostics.Error(item.where, TypeName(record.type) + " widgets take no effect chunk \"" + item.keyword
                        + "\": put the effect on a colour widget");
                ok = false;
                continue;
            }
            ok = WriteEffectChunk(item, block, diagnostics) && ok;
            continue;
        }
        // From here on no chunk may have a block, so the writers below need not look for one.
        if (item.hasBlock) {
            diagnostics.Error(item.where, "a widget chunk takes no block");
            ok = false;
            continue;
        }
        if (item.keyword == "hier") {
            if (textKind == kField) {
                diagnostics.Error(item.where, "an edit field builds no children");
                ok = false;
                continue;
            }
            ok = WriteHierarchy(item, block, record, diagnostics) && ok;
            continue;
        }
        // The kind-specific writers are asked before the common table, so a tag they claim for
        // this record type never reaches kChunks.
        if (IsBackdropChunk(record.type, item.keyword)) {
            ok = WriteBackdropChunk(item, block, record, diagnostics) && ok;
            continue;
        }
        if (IsImageWidgetChunk(record.type, item.keyword)) {
            ok = WriteImageWidgetChunk(item, block, record, diagnostics) && ok;
            continue;
        }
        if (IsShapeWidgetChunk(record.type, item.keyword)) {
            ok = WriteShapeWidgetChunk(item, block, diagnostics) && ok;
            continue;
        }
        const Chunk* chunk = FindChunk(item.keyword);
        // Three ways to fail: an unknown tag, a colour chunk on a plain widget, or a text chunk of
        // the wrong kind. "txwr" on a field is the last: kLabel & kField is 1 & 2 = 0.
        if (!chunk || (chunk->colourOnly && !colourKind) || (chunk->textKinds && !(chunk->textKinds & textKind))) {
            // The program cannot skip a chunk it does not know: the whole
            // widget, and every widget above it, would fail to load.
            diagnostics.Error(item.where, TypeName(record.type) + " widgets have no chunk \"" + item.keyword + "\"");
            ok = false;
            continue;
        }
        // The mask is updated in statement order, so record.eventMask ends as the state after the
        // last switch.
        bool written = WriteChunk(*chunk, item, block, record.eventMask, diagnostics);
        ok = written && ok;
        if (written)
            NoteNamedRecord(*chunk, item, record, fontName, fontWhere, bold, italic);
    }
    // The renderer looks the styled member of the family up by its own name.
    if (!fontName.empty()) {
        // The suffix order is fixed, whatever order the flags came in: "Sans" with both flags set
        // becomes "Sans Bold Italic".
        std::u16string styled = fontName + (bold ? u" Bold" : u"") + (italic ? u" Italic" : u"");
        record.namedRecords.push_back({ MakeType('f', 'o', 'n', 't'), { styled, fontWhere } });
        // The plain family name must exist as a font record as well. When no style is set both
        // names are equal, and the test keeps a missing font from being reported twice.
        if (styled != fontName)
            record.namedRecords.push_back({ MakeType('f', 'o', 'n', 't'), { fontName, fontWhere } });
    }
    if (block.Data().empty()) {
        diagnostics.Error(statement.where, "a widget needs at least one chunk (\"vsbl 1\", for one)");
        ok = false;
    }
    if (record.type == kBackdropType)
        ok = CheckBackdropCursors(statement, diagnostics) && ok;
    // FinishImageWidgetChunks runs only when all earlier steps succeeded. Returning here drops the
    // record whole, so the set never receives a partly compiled widget.
    if (!ok || !FinishImageWidgetChunks(record, diagnostics))
        return;
    // The payload opens with a 4-byte size word, so an offset of 16 in the block becomes 20 in the
    // payload. PayloadOf depends on this shift; if the prefix changes size, this number must
    // change with it.
    size_t blockStart = 4;
    for (WidgetChild& child : record.children)
        child.typeOffset += blockStart;
    ByteWriter payload;
    // The size counts the block alone, without this word.
    payload.U32(uint32_t(block.Data().size()));
    payload.Bytes(block.Data());
    record.payload = payload.Take();
    context.set.records.push_back(std::move(record));
}

namespace {

// The kinds a child list may name: the program builds these from a name.
const std::set<uint32_t> kChildKinds {
    MakeType('w', 'd', 'g', 't'),
    MakeType('c', 'o', 'w', 'g'),
    MakeType('i', 'm', 'w', 'g'),
    MakeType('m', 'k', 'w', 'g'),
    MakeType('b', 'k', 'd', 'p'),
    MakeType('f', 'm', 'w', 'g'),
    MakeType('r', 'r', 'w', 'g'),
    MakeType('s', 'h', 'w', 'g'),
    MakeType('t', 'x', 'w', 'g'),
    MakeType('t', 'e', 'w', 'g'),
};

// Lists each set bit by one tag, the down form where a pair shares the bit: 18 is 2 + 16 and gives
// "'timr', 'lbdn'". A bit without an entry in the table adds nothing to the text.
std::string EventNames(uint32_t bits)
{
    static const std::pair<uint32_t, const char*> kNames[] = { { 1, "kydn" }, { 2, "timr" }, { 4, "hrtb" },
        { 8, "msmv" }, { 16, "lbdn" }, { 32, "mbdn" }, { 64, "rbdn" }, { 256, "mswh" } };
    std::string text;
    for (const auto& [bit, name] : kNames) {
        if (bits & bit)
            text += std::string(text.empty() ? "" : ", ") + "'" + name + "'";
    }
    return text;
}

}

// Children must exist, be kinds the program builds from a child list, and
// never contain their own ancestor. An event bit a child has and its parent
// lacks never reaches the child: routing stops at the parent.
void ResourceSet::CheckWidgets(Diagnostics& diagnostics) const
{
    // emplace keeps the first record when several share a name, whatever their types. PayloadOf
    // builds its map the same way, so the record checked here is the one whose type gets written.
    std::map<std::u16string, const ResourceRecord*> byName;
    for (const ResourceRecord& record : records)
        byName.emplace(record.name, &record);
    // References from chunks know their type, so they are looked up by both; a record with the
    // right name but another type does not satisfy them.
    std::map<std::pair<uint32_t, std::u16string>, const ResourceRecord*> byTypeAndName;
    for (const ResourceRecord& record : records)
        byTypeAndName.emplace(std::make_pair(record.type, record.name), &record);
    for (const ResourceRecord& record : records) {
        for (const auto& [type, reference] : record.namedRecords) {
            if (!byTypeAndName.count({ type, reference.name })) {
                diagnostics.Error(reference.where,
                    "no " + TypeName(type) + " record is named \"" + Describe(reference.name) + "\"");
            }
        }
    }
    for (const ResourceRecord& record : records) {
        for (const WidgetChild& child : record.children) {
            auto found = byName.find(child.name);
            if (found == byName.end()) {
                diagnostics.Error(child.where, "no record is named \"" + Describe(child.name) + "\"");
                continue;
            }
            const ResourceRecord& target = *found->second;
            if (!kChildKinds.count(target.type)) {
                diagnostics.Error(child.where, "\"" + Describe(child.name) + "\" is a " + TypeName(target.type)
                        + " record, which the program never builds from a child list");
                continue;
            }
            // Bits the child has and the parent lacks, leaving out the message bit: a child with
            // 18 under a parent with 2 leaves 16, shown as 'lbdn'. This gives a warning and not an
            // error, so the compile can still succeed.
            uint32_t missing = target.eventMask & ~record.eventMask & ~kMessageEventBit;
            if (target.isWidget && missing) {
                diagnostics.Warning(child.where, "\"" + Describe(child.name) + "\" turns on " + EventNames(missing)
                        + ", which its parent lacks: those events never reach it");
            }
        }
    }
    CheckImageWidgetLoads(records, diagnostics);
    // Depth-first over the child lists; a child that is still open is an
    // ancestor of itself.
    enum class Mark { None, Open, Done };
    // The keys are addresses inside records, which stay valid because this const method does not
    // change the list. Looking up a record not yet seen creates its mark as None, the enum's zero
    // value.
    std::map<const ResourceRecord*, Mark> marks;
    // A lambda cannot name itself, so it receives itself as the first argument in order to
    // recurse.
    auto visit = [&](auto& self, const ResourceRecord& record) -> void {
        marks[&record] = Mark::Open;
        for (const WidgetChild& child : record.children) {
            auto found = byName.find(child.name);
            // Missing children were reported in the loop above, and records that are not widgets
            // are not followed.
            if (found == byName.end() || !found->second->isWidget)
                continue;
            Mark mark = marks[found->second];
            // Open means the child is on the path now being walked, so the list closes a loop; a
            // widget that lists itself is the shortest case. The walk does not enter it again,
            // which is what makes the recursion end.
            if (mark == Mark::Open) {
                diagnostics.Error(child.where, "\"" + Describe(child.name) + "\" contains itself through this child list");
            } else if (mark == Mark::None) {
                self(self, *found->second);
            }
        }
        // Done separates sharing from looping: if A lists B and C and both list D, D is already
        // Done when C reaches it, so it is neither reported nor walked again.
        marks[&record] = Mark::Done;
    };
    // Every widget is tried as a start, since a loop such as A to B to A may have no parent
    // outside it from which to reach it.
    for (const ResourceRecord& record : records) {
        if (record.isWidget && marks[&record] == Mark::None)
            visit(visit, record);
    }
}

// Returns a copy of the payload with the child types filled in and leaves the stored one
// unchanged. Call it once the set is complete: a child whose name is not found keeps the type 0.
std::vector<uint8_t> ResourceSet::PayloadOf(const ResourceRecord& record) const
{
    std::map<std::u16string, uint32_t> types;
    for (const ResourceRecord& other : records)
        types.emplace(other.name, other.type);
    std::vector<uint8_t> payload = record.payload;
    for (const WidgetChild& child : record.children) {
        auto found = types.find(child.name);
        uint32_t type = found == types.end() ? 0 : found->second;
        // Lowest byte first: type 0x11223344 at offset 20 puts 44, 33, 22, 11 into bytes 20 to 23.
        // The four bytes are there because WriteHierarchy reserved a word for each child.
        for (int i = 0; i < 4; ++i)
            payload[child.typeOffset + size_t(i)] = uint8_t(type >> (8 * i));
    }
    return payload;
}

}
