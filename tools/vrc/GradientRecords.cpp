#include <charconv>
#include <cmath>

#include "ByteWriter.h"
#include "RecordKinds.h"

namespace vrc {

namespace {

// A colour is written with all eight digits, alpha first: a shorter form
// such as 0xFF0000 would be read as a fully transparent colour.
bool ReadColour(const Token& token, uint32_t& out, Diagnostics& diagnostics)
{
    const std::string& s = token.spelling;
    bool ok = token.kind == TokenKind::Number && s.size() == 10 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    int64_t value = 0;
    if (ok)
        ok = ParseInteger(s, 0, 0xFFFFFFFFLL, value);
    if (!ok) {
        diagnostics.Error(token.where, "a colour is written 0xAARRGGBB: eight hexadecimal digits, alpha first");
        return false;
    }
    out = uint32_t(value);
    return true;
}

// A position is a decimal number from 0 to 1, stored as the nearest 32-bit
// float. The reader pulls anything outside 0..1 to an end, where it replaces
// that end's stop instead of adding one, and refuses what is not finite.
bool ReadPosition(const Token& token, float& out, Diagnostics& diagnostics)
{
    const std::string& s = token.spelling;
    double value = 0.0;
    bool ok = token.kind == TokenKind::Number;
    if (ok) {
        const char* first = s.data() + (s[0] == '+' ? 1 : 0);
        auto [end, error] = std::from_chars(first, s.data() + s.size(), value);
        ok = error == std::errc() && end == s.data() + s.size() && std::isfinite(value);
    }
    if (!ok || value < 0.0 || value > 1.0) {
        diagnostics.Error(token.where, "a position is a decimal number from 0 to 1");
        return false;
    }
    out = float(value);
    // Rounding must not move a stop onto an end: the reader would replace
    // the end's stop with it.
    if ((out == 0.0f && value != 0.0) || (out == 1.0f && value != 1.0)) {
        diagnostics.Error(token.where, "position " + s + " is stored as " + (out == 0.0f ? "0" : "1")
                + " in 32 bits; write that if it is meant");
        return false;
    }
    if (out == 0.0f)
        out = 0.0f; // never -0
    return true;
}

}

// grad <id> <name> {
//     stop 0xAARRGGBB <position>
// }
// A gradient: the count, then per stop its colour and its position as a
// 32-bit float. The reader places each stop on top of opaque black at 0 and
// opaque white at 1 (a stop at 0 or 1 replaces that end) and replaces a stop
// of an equal position, so the stops must rise strictly or one would be lost.
void CompileGradient(const Statement& statement, CompileContext& context)
{
    Diagnostics& diagnostics = context.diagnostics;
    Arguments arguments(statement, diagnostics);
    if (!arguments.Expect(2, "grad <id> <name> {") || !ExpectBlock(statement, true, diagnostics))
        return;
    ResourceRecord record;
    record.type = kGradientType;
    record.where = statement.where;
    bool ok = ReadRecordHeader(arguments, record.id, record.name, statement, diagnostics);

    ByteWriter stops;
    int32_t count = 0;
    const Statement* previous = nullptr;
    float previousPosition = 0.0f;
    for (const Statement& item : statement.block) {
        if (item.keyword != "stop") {
            diagnostics.Error(item.where, "a gradient holds only \"stop\" lines, not \"" + item.keyword + "\"");
            ok = false;
            continue;
        }
        Arguments itemArguments(item, diagnostics);
        if (!ExpectBlock(item, false, diagnostics) || !itemArguments.Expect(2, "stop 0xAARRGGBB <position>")) {
            ok = false;
            continue;
        }
        uint32_t colour = 0;
        float position = 0.0f;
        bool itemOk = ReadColour(item.arguments[0], colour, diagnostics);
        if (!ReadPosition(item.arguments[1], position, diagnostics) || !itemOk) {
            ok = false;
            continue;
        }
        if (previous && !(position > previousPosition)) {
            diagnostics.Error(item.arguments[1].where, "stops go in rising order of position: " + item.arguments[1].spelling
                    + " is not past the stop at " + FormatLocation(previous->arguments[1].where));
            ok = false;
        }
        previous = &item;
        previousPosition = position;
        stops.U32(colour);
        stops.F32(position);
        ++count;
    }
    if (statement.block.empty()) {
        // The reader would keep its plain black-to-white ramp.
        diagnostics.Error(statement.where, "a gradient needs at least one \"stop\" line");
        ok = false;
    }
    if (!ok)
        return;
    ByteWriter payload;
    payload.I32(count);
    payload.Bytes(stops.Data());
    record.payload = payload.Take();
    context.set.records.push_back(std::move(record));
}

}
