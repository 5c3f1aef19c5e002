#pragma once

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace text_chunks {

// A chunk's tag from its four letters.
constexpr u32 Tag(const char (&t)[5])
{
    return MakeOSType(t[0], t[1], t[2], t[3]);
}

// Reports a chunk that could not be read, and answers its failure.
inline eResult Fail(eResult code, const char* text)
{
    ReportError(eResReadError, text);
    return code;
}

}

// The chunks the text widget and the text-and-image widget read alike: the
// font, its sizes and styles, the justification, the text, the list index
// and the auto size. True when the tag was one of them, with result set
// (and a failure reported); false, result untouched, for any other tag.
template<typename Widget, typename Holder>
bool ParseCommonTextChunk(Widget& widget, u32 tag, vCStream* block, Holder& holder, eResult& result)
{
    auto failed = [&result](const char* text) {
        if (result != eSuccess)
            ReportError(eResReadError, text);
        return true;
    };
    vCString text;
    u32 word = 0;
    f32 value = 0.0f;
    switch (tag) {
    case text_chunks::Tag("font"):
        if ((result = ReadWidgetText(block, text)) == eSuccess)
            result = widget.SetFontName(text, 0, 0);
        return failed("TxWidget font.");
    case text_chunks::Tag("fsiz"):
        if ((result = block->ReadFloat(value)) == eSuccess)
            result = widget.SetPixelSize(RoundWidgetValue(value), 0, 0);
        return failed("TxWidget fsiz.");
    case text_chunks::Tag("fpsz"):
        if ((result = block->ReadFloat(value)) == eSuccess)
            result = widget.SetPointSize(value, 0, 0);
        return failed("TxWidget fpsz.");
    // Only the reading can fail this chunk, not the justification it names.
    case text_chunks::Tag("fjst"):
        if ((result = ReadWidgetText(block, text)) == eSuccess)
            widget.SetJustification(CTxWidget::JustificationFromText(text), 0, 0);
        return failed("TxWidget fjst.");
    case text_chunks::Tag("fbld"):
        if ((result = block->ReadULong(word)) == eSuccess)
            result = widget.SetBold(word == 1, 0, 0);
        return failed("TxWidget fbld.");
    case text_chunks::Tag("fita"):
        if ((result = block->ReadULong(word)) == eSuccess)
            result = widget.SetItalic(word == 1, 0, 0);
        return failed("TxWidget fita.");
    case text_chunks::Tag("fudl"):
        if ((result = block->ReadULong(word)) == eSuccess)
            result = widget.SetUnderline(word == 1, 0, 0);
        return failed("TxWidget fudl.");
    case text_chunks::Tag("text"):
        if ((result = ReadWidgetText(block, text)) == eSuccess)
            result = widget.SetText(text, 0, 0);
        return failed("TxWidget text.");
    case text_chunks::Tag("txlx"):
        result = block->ReadLong(holder.textListIndex);
        return failed("TxWidget txlx.");
    case text_chunks::Tag("txsz"):
        if ((result = block->ReadULong(word)) == eSuccess)
            widget.SetAutoSize(word == 1);
        return failed("TxWidget txsz.");
    default:
        return false;
    }
}
