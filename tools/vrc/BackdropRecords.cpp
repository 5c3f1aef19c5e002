/*
 * Writes the chunks of a backdrop record, each as a four-character tag followed by a text, a float
 * or a 32-bit word. A table maps each keyword to its kind of payload, which decides how the
 * argument is checked and stored. IsBackdropChunk must have accepted a keyword before
 * WriteBackdropChunk is given it. CheckBackdropCursors looks at the whole statement instead,
 * because the default cursor depends on the other chunks.
 */
#include "BackdropRecords.h"

#include <charconv>
#include <cmath>
#include <set>

#include "Arguments.h"

namespace vrc {

namespace {

// The way a chunk's single argument is read, checked and written. Several tags can share one kind.
enum class BackdropPayload {
    ImageName,
    GradientName,
    Float,
    Flag,
    Opacity,
    Word,
    Cursor,
    CursorName,
};

struct BackdropChunk {
    const char* tag;
    BackdropPayload payload;
};

// Each tag needs exactly four characters, because WriteBackdropChunk builds the chunk's type from
// the first four. A new chunk with an existing kind of payload needs only a row here.
constexpr BackdropChunk kBackdropChunks[] = {
    { "imag", BackdropPayload::ImageName },
    { "grad", BackdropPayload::GradientName },
    { "grop", BackdropPayload::Opacity },
    { "gran", BackdropPayload::Float },
    { "grac", BackdropPayload::Flag },
    { "grcx", BackdropPayload::Float },
    { "grcy", BackdropPayload::Float },
    { "curs", BackdropPayload::Cursor },
    { "dcur", BackdropPayload::CursorName },
    { "fscr", BackdropPayload::Flag },
    { "whsb", BackdropPayload::Word },
};

const BackdropChunk* FindBackdropChunk(const std::string& keyword)
{
    for (const BackdropChunk& chunk : kBackdropChunks) {
        if (keyword == chunk.tag)
            return &chunk;
    }
    return nullptr;
}

// Ends the text with a newline and then a zero, so "ab" is written as four units.
void BlockText(ByteWriter& out, const std::u16string& text)
{
    out.Units(text);
    out.Unit(u'\n');
    out.Unit(u'\0');
}

// Accepts a text only if all of it is one finite decimal number: "1.5" passes, "1.5x" and "1e999"
// do not.
bool ParseNumber(const std::u16string& text, double& out)
{
    std::string narrow;
    for (char16_t c : text) {
        if (c > 0x7F)
            return false;
        narrow.push_back(char(c));
    }
    if (narrow.empty())
        return false;
    // from_chars does not accept a leading plus, so it is stepped over.
    const char* first = narrow.data() + (narrow[0] == '+' ? 1 : 0);
    auto [end, error] = std::from_chars(first, narrow.data() + narrow.size(), out);
    // from_chars stops quietly at the first character it cannot use, so the end must be compared;
    // it also accepts "inf" and "nan", which isfinite turns away.
    return error == std::errc() && end == narrow.data() + narrow.size() && std::isfinite(out);
}

// "name|x,y": the record name, a bar, then two decimal numbers that the
// program truncates toward zero into a hot spot.
bool CheckCursorText(const std::u16string& text, const Token& token, Diagnostics& diagnostics)
{
    size_t bar = text.find(u'|');
    // The comma is looked for behind the bar, so a name may contain one. In "arrow|3,4" the bar is
    // at 5 and the comma at 7, which gives "3" and "4". Without a bar the comma counts as missing
    // too, and the test below stops before it cuts the text.
    size_t comma = bar == std::u16string::npos ? bar : text.find(u',', bar + 1);
    double x = 0.0, y = 0.0;
    if (bar == 0 || comma == std::u16string::npos || !ParseNumber(text.substr(bar + 1, comma - bar - 1), x)
        || !ParseNumber(text.substr(comma + 1), y) || std::fabs(x) > 1.0e6 || std::fabs(y) > 1.0e6) {
        diagnostics.Error(token.where, "a cursor is written \"recordName|x,y\" with a hot spot of two numbers");
        return false;
    }
    return true;
}

bool WriteFloat(const Token& token, uint32_t tag, ByteWriter& out, Diagnostics& diagnostics)
{
    std::u16string text(token.spelling.begin(), token.spelling.end());
    double value = 0.0;
    // The value is tested again as a float, since 1e39 is finite as a double but not as a float.
    if (token.kind != TokenKind::Number || !ParseNumber(text, value) || !std::isfinite(float(value))) {
        diagnostics.Error(token.where, "expected a decimal number that a 32-bit float holds");
        return false;
    }
    out.U32(tag);
    out.F32(float(value));
    return true;
}

}

bool IsBackdropChunk(uint32_t recordType, const std::string& keyword)
{
    return recordType == kBackdropType && FindBackdropChunk(keyword) != nullptr;
}

bool WriteBackdropChunk(const Statement& item, ByteWriter& out, ResourceRecord& record, Diagnostics& diagnostics)
{
    Arguments arguments(item, diagnostics);
    if (!arguments.Expect(1, (item.keyword + " <value>").c_str()))
        return false;
    // The result is dereferenced without a null test, which holds only for keywords in the table.
    const BackdropChunk& chunk = *FindBackdropChunk(item.keyword);
    const uint32_t tag = MakeType(chunk.tag[0], chunk.tag[1], chunk.tag[2], chunk.tag[3]);
    const Token& token = item.arguments[0];
    int64_t value = 0;
    switch (chunk.payload) {
    case BackdropPayload::ImageName:
    case BackdropPayload::GradientName:
    case BackdropPayload::Cursor:
    case BackdropPayload::CursorName: {
        // A record name is a bare word or a quoted text; a cursor is quoted.
        std::u16string text;
        bool read = chunk.payload == BackdropPayload::Cursor ? arguments.Text(0, text, "the cursor")
                                                             : arguments.Name(0, text);
        if (!read)
            return false;
        if (text.empty()) {
            diagnostics.Error(token.where, "the chunk needs the name of a record");
            return false;
        }
        if (chunk.payload == BackdropPayload::Cursor && !CheckCursorText(text, token, diagnostics))
            return false;
        // Image and gradient names are also noted in the record, with the type they refer to and
        // the statement's place. The two cursor kinds add no such entry.
        if (chunk.payload == BackdropPayload::ImageName)
            record.namedRecords.push_back({ MakeType('i', 'm', 'a', 'g'), { text, item.where } });
        if (chunk.payload == BackdropPayload::GradientName)
            record.namedRecords.push_back({ MakeType('g', 'r', 'a', 'd'), { text, item.where } });
        // The tag goes out only after all checks have passed, so a refused chunk leaves nothing in
        // the output.
        out.U32(tag);
        BlockText(out, text);
        return true;
    }
    case BackdropPayload::Float:
        return WriteFloat(token, tag, out, diagnostics);
    case BackdropPayload::Flag:
        if (!arguments.Integer(0, 0, 1, value, "a flag"))
            return false;
        break;
    case BackdropPayload::Opacity:
        if (!arguments.Integer(0, 0, 255, value, "an opacity"))
            return false;
        break;
    case BackdropPayload::Word: {
        uint32_t word = 0;
        if (!arguments.Word32(0, word, "a value"))
            return false;
        // Widened without a sign, so the cast back to 32 bits below gives the same word.
        value = word;
        break;
    }
    }
    // Reached by flags, opacities and plain words, which all take up one 32-bit word; the other
    // kinds have returned by now.
    out.U32(tag);
    out.U32(uint32_t(value));
    return true;
}

// Gathers the listed cursor names first and compares the defaults afterwards, so a "dcur" may
// stand before its "curs". Names must match exactly.
bool CheckBackdropCursors(const Statement& statement, Diagnostics& diagnostics)
{
    std::set<std::u16string> listed;
    // Takes the messages of the trial reads below, which are not passed on; an item that cannot be
    // read is simply skipped.
    Diagnostics quiet;
    for (const Statement& item : statement.block) {
        std::u16string text;
        // Keeps the part before the bar, so "arrow|3,4" is listed as "arrow"; a text without a bar
        // is kept whole.
        if (item.keyword == "curs" && item.arguments.size() == 1 && Arguments(item, quiet).Text(0, text, "the cursor"))
            listed.insert(text.substr(0, text.find(u'|')));
    }
    bool ok = true;
    for (const Statement& item : statement.block) {
        std::u16string name;
        if (item.keyword != "dcur" || item.arguments.size() != 1 || !Arguments(item, quiet).Name(0, name))
            continue;
        if (!listed.count(name)) {
            diagnostics.Error(item.where, "the default cursor must be one listed by a \"curs\" chunk");
            // The loop goes on, so each unlisted default gets its own message.
            ok = false;
        }
    }
    return ok;
}

}
