// The edit field: its number mode, focus, blinking caret, messages and
// reading from resources. Editing, selection and drawing each have a file of
// their own beside this one (CTxEdWidgetEdit.cpp, CTxEdWidgetSelection.cpp,
// CTxEdWidgetRender.cpp).
#include "Vorlik/Widgets/Text/CTxEdWidget.h"

#include "Vorlik/Core/CText.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/TabletIO/CTabletState.h"

namespace {

// Taking an array of exactly five characters makes a literal that is not four letters long fail to
// compile.
constexpr u32 Tag(const char (&t)[5])
{
    return MakeOSType(t[0], t[1], t[2], t[3]);
}

// Gives ReadWith a plain function to call for each chunk. The cast holds because ReadData passes
// it only for a CTxEdWidget.
eResult ParseFieldChunk(CWidget* widget, u32 tag, vCStream* block, CWidget::CWidgetDataHolder* holder)
{
    return static_cast<CTxEdWidget*>(widget)->ParseChunk(tag, block, holder);
}

// Does nothing when there is no application object or it has no tablet state.
void SetTabletTextEntry(u32 value)
{
    vCAppServices* app = GetAppServices();
    if (app && app->GetTabletState())
        SetTabletStateFlag(app->GetTabletState(), value);
}

}

CTxEdWidget::CTxEdWidget()
    : blinkTrack(0.0f, 1.0f, 1000.0f, 0.0f, CTimeTrack::eOnce, 1)
{
    type = kTxEdWidgetType;
    // These replace the values given to the track above: it runs between 0 and 100 in two steps,
    // 500 milliseconds each way.
    blinkTrack.from = 0.0f;
    blinkTrack.to = 100.0f;
    blinkTrack.duration = 500.0f;
    blinkTrack.steps = 2.0f;
    blinkTrack.mode = CTimeTrack::eBackAndForth;
    eventMask = 0xFFFFFFFF;
    m_textBlock.axisX.centre = 0;
    m_textBlock.axisX.position = 2.0f;
    canGetFocus = 1;
}

CTxEdWidget::~CTxEdWidget() = default;

// The one test for number mode, shared by SetText, typing and Paste. Outside that mode any text
// passes.
bool CTxEdWidget::Accepts(const vCString& text) const
{
    if (!numbersOnly)
        return true;
    if (!allowDecimals)
        return text.IsInteger();
    return text.IsInteger() || text.IsNumber();
}

// Affects only what is entered later: the present text is not checked again, and the tablet flag
// waits for the next focus message.
void CTxEdWidget::SetNumberMode(u32 numbers, u32 decimals)
{
    numbersOnly = numbers;
    allowDecimals = decimals;
}

bool CTxEdWidget::HasFocus()
{
    return focusChild == this && IsInFocusChain();
}

// A field without a text resource counts as having length 0.
i32 CTxEdWidget::TextLength() const
{
    CText* text = GetTextResource();
    return text ? text->text.length : 0;
}

// A position at or past the end, or before the start, is no space.
bool CTxEdWidget::IsSpaceAt(i32 position) const
{
    CText* text = GetTextResource();
    if (!text || position < 0 || position >= text->text.length)
        return false;
    // Only the plain space counts; tabs and no-break spaces are part of a word.
    return text->text.chars[position] == 32;
}

// ---- heartbeat, focus and messages ----

eResult CTxEdWidget::OnHeartbeat()
{
    if (!HasFocus())
        return eSuccess;
    // The caret blinks for as long as the field has the focus.
    vHeartbeatDemand::Keep();
    // A track that is not running yields its end value, 100, so the phase stays constant.
    f32 value = blinkTrack.active ? blinkTrack.GetValue() : blinkTrack.to;
    u32 phase = u32(i32(value));
    // Most heartbeats fall within one step of the track, so the caret is redrawn only when the
    // whole-number value changes.
    if (phase == blinkPhase)
        return eSuccess;
    blinkPhase = phase;
    return RedrawRect(CaretRect(), 1);
}

// The base class takes the focus first, then the whole text is selected, so that typing replaces
// it.
void CTxEdWidget::TakeFocus(u32 notify)
{
    CWidget::TakeFocus(notify);
    SelectAll(1);
}

eResult CTxEdWidget::DispatchMessage(vMessageID messageID, vCCmdTarget* sender, i64 param)
{
    if (messageID == kFocusLostMessage) {
        // The field's own loss of focus drops the selection and, in number mode, switches the
        // tablet flag off.
        if (sender == this) {
            eResult result = Deselect(0);
            if (result != eSuccess)
                return result;
            blinkPhase = 1;
            Invalidate(1);
            if (numbersOnly)
                SetTabletTextEntry(0);
        } else if (numbersOnly && HasFocus()) {
            // Another widget's loss of focus may have switched the flag off, so a number field
            // that now holds the focus switches it on again.
            SetTabletTextEntry(1);
        }
    }
    return CTxImWidget::DispatchMessage(messageID, sender, param);
}

// Serves the same three clipboard methods as the Command keys in OnKeyDown. Other messages return
// 0.
u32 CTxEdWidget::HandleMessage(vMessageID messageID, vCCmdTarget*, i64, u32)
{
    switch (messageID) {
    case kCutMessage:
        return u32(Cut());
    case kCopyMessage:
        return u32(Copy());
    case kPasteMessage:
        return u32(Paste());
    default:
        return 0;
    }
}

// ---- reading ----

eResult CTxEdWidget::ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* base)
{
    if (tag == Tag("txcl")) {
        // The cast relies on ReadData having supplied the field's own holder type. Without this
        // chunk the colour stays at the holder's default, 0xFF000000.
        auto* holder = static_cast<CTxEdWidgetDataHolder*>(base);
        eResult result = block->ReadULong(holder->textColour);
        if (result != eSuccess) {
            ReportError(eResReadError, "TxEdWidget txcl.");
            return result;
        }
        return eSuccess;
    }
    return CTxImWidget::ParseChunk(tag, block, base);
}

eResult CTxEdWidget::ReadData(vCStream* stream)
{
    CTxEdWidgetDataHolder holder;
    return ReadWith(stream, ParseFieldChunk, &holder);
}

// The field keeps no text list: one named is loaded, reported when missing,
// and dropped.
eResult CTxEdWidget::FinishReading(CTxImWidgetDataHolder* base, vCStream* stream)
{
    auto* holder = static_cast<CTxEdWidgetDataHolder*>(base);
    // Images come first, and a failure there ends the reading before the text block is touched.
    eResult result = LoadImages(holder, stream);
    if (result != eSuccess)
        return result;
    m_textBlock.SetColour(holder->textColour, 1);
    delete LoadTextList(holder, stream);
    FitTextBlock();
    // A failure to measure the caret positions only skips the scrolling; the field still counts as
    // read.
    if (UpdateCaretPositions() == eSuccess)
        ScrollToCaret(0);
    return eSuccess;
}

CTxEdWidget* CTxEdWidget::CreateFromRes(u32 id, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CTxEdWidget, id, stream, directory);
}

CTxEdWidget* CTxEdWidget::CreateFromRes(const vCString& recordName, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CTxEdWidget, recordName, stream, directory);
}
