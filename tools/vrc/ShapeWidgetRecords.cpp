/*
 * Recognises, checks and encodes the one-value chunks of the frame, rounded-rectangle and soft
 * shadow widgets. One table drives both steps: the lookup by record type and keyword decides
 * whether a chunk belongs here, and the writer takes the payload form from the same table. A
 * caller asks IsShapeWidgetChunk first, because WriteShapeWidgetChunk goes by the keyword alone
 * and relies on its being four characters long. An accepted chunk is written as its tag followed
 * by one 32-bit value.
 */
#include "ShapeWidgetRecords.h"

#include <charconv>
#include <cmath>

namespace vrc {

namespace {

enum class ShapePayload {
    Float,  // f32, finite: the program refuses anything else
    Flag,   // u32 0 or 1 (only 1 sets the corner or side)
    Colour, // u32 0xAARRGGBB
};

struct ShapeChunk {
    uint32_t recordType;
    const char* tag;
    ShapePayload payload;
};

constexpr uint32_t kFrame = MakeType('f', 'm', 'w', 'g');
constexpr uint32_t kRoRect = MakeType('r', 'r', 'w', 'g');
constexpr uint32_t kShadow = MakeType('s', 'h', 'w', 'g');

constexpr ShapeChunk kShapeChunks[] = {
    { kFrame, "frcl", ShapePayload::Colour },
    { kRoRect, "rbcl", ShapePayload::Colour },
    { kRoRect, "rbwd", ShapePayload::Float },
    { kRoRect, "rrad", ShapePayload::Float },
    { kRoRect, "rtbh", ShapePayload::Float },
    { kRoRect, "rctl", ShapePayload::Flag },
    { kRoRect, "rctr", ShapePayload::Flag },
    { kRoRect, "rcbl", ShapePayload::Flag },
    { kRoRect, "rcbr", ShapePayload::Flag },
    { kShadow, "swrd", ShapePayload::Float },
    { kShadow, "swst", ShapePayload::Flag },
    { kShadow, "swsb", ShapePayload::Flag },
    { kShadow, "swsl", ShapePayload::Flag },
    { kShadow, "swsr", ShapePayload::Flag },
};

// The keyword counts only together with the record type: "rrad" is found for kRoRect and gives
// null for kShadow.
const ShapeChunk* FindShapeChunk(uint32_t recordType, const std::string& keyword)
{
    for (const ShapeChunk& chunk : kShapeChunks) {
        if (chunk.recordType == recordType && keyword == chunk.tag)
            return &chunk;
    }
    return nullptr;
}

bool ReadFiniteFloat(const Token& token, float& out, Diagnostics& diagnostics)
{
    const std::string& s = token.spelling;
    double value = 0.0;
    bool ok = token.kind == TokenKind::Number && !s.empty();
    if (ok) {
        // std::from_chars takes a leading minus but not a plus, so "+1.5" is read from its second
        // character.
        const char* first = s.data() + (s[0] == '+' ? 1 : 0);
        // The whole spelling has to be used up: "1.5x" stops at the x and is refused.
        auto [end, error] = std::from_chars(first, s.data() + s.size(), value);
        ok = error == std::errc() && end == s.data() + s.size();
    }
    out = float(value);
    // A number can fit a double and not a float: 1e39 parses, becomes infinite in the conversion
    // and is refused here.
    if (!ok || !std::isfinite(out)) {
        diagnostics.Error(token.where, "expected a decimal number that a 32-bit float holds");
        return false;
    }
    return true;
}

bool ReadColour(const Token& token, uint32_t& out, Diagnostics& diagnostics)
{
    const std::string& s = token.spelling;
    int64_t value = 0;
    // The length is tested before s[0] and s[1] are read. Exactly ten characters are required, so
    // 0xFFFFFF is refused rather than taken as a colour with zero alpha.
    if (token.kind != TokenKind::Number || s.size() != 10 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')
        || !ParseInteger(s, 0, 0xFFFFFFFFLL, value)) {
        diagnostics.Error(token.where, "a colour is written 0xAARRGGBB: eight hexadecimal digits, alpha first");
        return false;
    }
    out = uint32_t(value);
    return true;
}

}

bool IsShapeWidgetChunk(uint32_t recordType, const std::string& keyword)
{
    return FindShapeChunk(recordType, keyword) != nullptr;
}

bool WriteShapeWidgetChunk(const Statement& item, ByteWriter& out, Diagnostics& diagnostics)
{
    Arguments arguments(item, diagnostics);
    if (!arguments.Expect(1, (item.keyword + " <value>").c_str()))
        return false;
    const std::string& tag = item.keyword;
    const uint32_t tagValue = MakeType(tag[0], tag[1], tag[2], tag[3]);
    const Token& token = item.arguments[0];
    ShapePayload payload = ShapePayload::Flag;
    // The record type is not known here, so the tag alone selects the payload. This works as long
    // as no tag stands in kShapeChunks twice with different payloads.
    for (const ShapeChunk& chunk : kShapeChunks) {
        if (tag == chunk.tag)
            payload = chunk.payload;
    }
    switch (payload) {
    case ShapePayload::Float: {
        float value = 0.0f;
        if (!ReadFiniteFloat(token, value, diagnostics))
            return false;
        // The tag goes out only after the value is accepted, so a refused chunk leaves nothing in
        // out.
        out.U32(tagValue);
        out.F32(value);
        return true;
    }
    case ShapePayload::Flag: {
        int64_t value = 0;
        if (!arguments.Integer(0, 0, 1, value, "a flag"))
            return false;
        out.U32(tagValue);
        out.U32(uint32_t(value));
        return true;
    }
    case ShapePayload::Colour: {
        uint32_t value = 0;
        if (!ReadColour(token, value, diagnostics))
            return false;
        out.U32(tagValue);
        out.U32(value);
        return true;
    }
    }
    return false;
}

void RefuseCodeOnlyWidget(const Statement& statement, CompileContext& context)
{
    context.diagnostics.Error(statement.where,
        statement.keyword + " widgets are built only by the program's code; no record can describe one");
}

}
