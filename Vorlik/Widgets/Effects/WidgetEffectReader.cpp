/*
 * Builds a widget effect from a four-character tag, fills it from a stream and puts it into one of
 * the widget's effect tables. ReadWidgetEffect finds the tag, reads the slot, makes the object and
 * lets ReadFields pick the reader for that kind; the reader returns the overlay word, which
 * decides the layer. One CFieldReader is shared by all these steps and remembers the first
 * failure, so the readers can run through their fields and be judged at the end. The order of the
 * reads is the layout of the record and must not change.
 */
#include <cmath>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectBorder.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectCutout.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGlow.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGradient.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectTexture.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"

namespace {

// The array reference takes exactly four characters and the terminator; a literal of another
// length does not compile.
constexpr u32 Tag(const char (&t)[5])
{
    return MakeOSType(t[0], t[1], t[2], t[3]);
}

// Reads the payload's words in order; the first failure is reported with
// its field's text and every later read does nothing.
class CFieldReader {
public:
    explicit CFieldReader(vCStream* stream)
        : m_stream(stream)
    {
    }

    bool ok() const { return m_ok; }

    // Once a read has failed this answers 0 without touching the stream, which is why callers need
    // not test ok() after each field.
    i32 Long(const char* text)
    {
        i32 value = 0;
        if (m_ok)
            Check(m_stream->ReadLong(value), text);
        return value;
    }
    u32 ULong(const char* text)
    {
        u32 value = 0;
        if (m_ok)
            Check(m_stream->ReadULong(value), text);
        return value;
    }
    // A field that is not a finite number is refused like a short read.
    f32 Float(const char* text)
    {
        f32 value = 0.0f;
        if (!m_ok)
            return value;
        Check(m_stream->ReadFloat(value), text);
        // The m_ok test keeps a failed read from being reported a second time as a number that is
        // not finite.
        if (m_ok && !std::isfinite(value))
            Fail(eResReadError, text);
        return m_ok ? value : 0.0f;
    }
    // Offsets are kept within ±65536 pixels, so that the effects' edge
    // arithmetic stays inside 32 bits whatever a record holds.
    i32 Offset(const char* text)
    {
        i32 value = Long(text);
        return value < -65536 ? -65536 : (value > 65536 ? 65536 : value);
    }
    // Read as signed so that a negative word becomes 0 and not a huge value; -5 gives 0 and 300
    // gives 255.
    u32 Opacity(const char* text)
    {
        i32 value = Long(text);
        return u32(value < 0 ? 0 : (value > 255 ? 255 : value));
    }
    // Public because a word can be read well and still be refused by its reader, as with a slot or
    // a point count out of range. It reports on each call, so call it while ok() still holds.
    void Fail(eResult code, const char* text)
    {
        ReportError(i32(code), text);
        m_ok = false;
    }

private:
    void Check(eResult code, const char* text)
    {
        if (code != eSuccess)
            Fail(code, text);
    }

    // May be null when an effect is made without data; ReadWidgetEffect then makes no read at all.
    vCStream* m_stream;
    bool m_ok { true };
};

// A null layerText marks a kind whose record has no slot word; memoryText is reported when the
// object cannot be made.
struct EffectKind {
    u32 tag;
    const char* layerText;
    const char* memoryText;
};

// A tag added here also needs its branch in MakeEffect and ReadFields, which otherwise treat it as
// a texture.
const EffectKind kKinds[] = {
    { Tag("shad"), "Shadow layer.", "Widget shadow effect." },
    { Tag("glow"), "Glow layer.", "Widget Glow effect." },
    { Tag("ctot"), "Cutout layer.", "Widget cutout effect." },
    { Tag("brde"), "Border layer.", "Widget border effect." },
    { Tag("grdf"), "Gradient layer.", "Widget gradient effect." },
    { Tag("txtr"), nullptr, "Widget texture effect." },
};

// Expects a tag already found in kKinds, since whatever matches no branch becomes a texture.
CWidgetEffectBase* MakeEffect(u32 tag)
{
    if (tag == Tag("shad"))
        return new CWidgetEffectShadow;
    if (tag == Tag("glow"))
        return new CWidgetEffectGlow;
    if (tag == Tag("ctot"))
        return new CWidgetEffectCutout;
    if (tag == Tag("brde"))
        return new CWidgetEffectBorder;
    if (tag == Tag("grdf"))
        return new CWidgetEffectGradient;
    return new CWidgetEffectTexture;
}

// The shadow's and the glow's fields after the slot; the texts differ only
// in their first word.
i32 ReadShadowFields(CFieldReader& in, CWidgetEffectShadow* shadow, bool glow)
{
    const char* const shadowTexts[] = { "Shadow colour.", "Shadow Radius.", "Shadow XOff.", "Shadow YOff.",
        "Shadow Opacity.", "Shadow Clip to Widget.", "Shadow Overlay." };
    const char* const glowTexts[] = { "Glow colour.", "Glow Radius.", "Glow XOff.", "Glow YOff.", "Glow Opacity.",
        "Glow Clip to Widget.", "Glow Overlay." };
    const char* const* text = glow ? glowTexts : shadowTexts;
    u32 rgb = in.ULong(text[0]);
    // The top byte of the stored word is dropped and the effect keeps the alpha it was made with.
    shadow->colour = PixelWithAlpha(rgb, PixelAlpha(shadow->colour));
    shadow->radius = ClampEffectRadius(in.Float(text[1]));
    i32 x = in.Offset(text[2]);
    i32 y = in.Offset(text[3]);
    if (in.ok())
        shadow->SetOffset(CIntPoint(x, y), 0);
    shadow->opacity = in.Opacity(text[4]);
    u32 clip = in.ULong(text[5]);
    // 0 clips neither way, 1 inside and 2 outside; a larger word leaves both flags as the effect
    // was made.
    if (clip <= 2) {
        shadow->clipInside = clip == 1 ? 1 : 0;
        shadow->clipOutside = clip == 2 ? 1 : 0;
    }
    // The overlay word is not kept in the effect; it goes back to ReadWidgetEffect, which turns it
    // into a layer.
    return in.Long(text[6]);
}

i32 ReadCutoutFields(CFieldReader& in, CWidgetEffectCutout* cutout)
{
    cutout->SetColourRGB(in.ULong("Cutout colour."));
    cutout->SetRadiusValue(in.Float("Cutout Radius."));
    i32 x = in.Offset("Cutout XOff.");
    i32 y = in.Offset("Cutout YOff.");
    // Without an owner there is no silhouette yet, so this only stores.
    if (in.ok())
        cutout->SetOffset(CIntPoint(x, y), 0);
    cutout->opacity = in.Opacity("Cutout Opacity.");
    return in.Long("Cutout Overlay.");
}

i32 ReadBorderFields(CFieldReader& in, CWidgetEffectBorder* border)
{
    // The record holds the four colours together and then the four active words, both in this
    // order, hence two loops over one table.
    const struct {
        u32 edge;
        const char* colourText;
        const char* activeText;
    } edges[] = {
        { eBorderTop, "Border top colour.", "Border top edge active." },
        { eBorderLeft, "Border left colour.", "Border left edge active." },
        { eBorderRight, "Border right colour.", "Border right edge active." },
        { eBorderBottom, "Border bottom colour.", "Border bottom edge active." },
    };
    for (const auto& e : edges) {
        u32 colour = in.ULong(e.colourText);
        if (in.ok())
            border->SetEdgeColour(e.edge, colour, 0);
    }
    u32 active = 0;
    for (const auto& e : edges) {
        // Exactly 1 switches an edge on; 0, 2 or a failed read leaves its bit out of the mask.
        if (in.ULong(e.activeText) == 1)
            active |= e.edge;
    }
    u32 style = in.ULong("Border edge style.");
    if (in.ok())
        border->SetEdgeStyle(active, CWidgetEffectBorder::PatternForStyle(style), 0);
    f32 width = in.Float("Border Width.");
    if (in.ok())
        border->SetWidth(width, 0);
    border->opacity = in.Opacity("Border Opacity.");
    return in.Long("Border Overlay.");
}

i32 ReadGradientFields(CFieldReader& in, vCStream* stream, CWidgetEffectGradient* gradient)
{
    gradient->angle = in.Float("Gradient Effect angle.");
    gradient->blend = in.Long("Gradient Effect blend.");
    gradient->type = in.Long("Gradient Effect type.");
    gradient->centreX = in.Float("Gradient Effect centre x.");
    gradient->centreY = in.Float("Gradient Effect centre y.");
    i32 count = in.Long("Gradient Effect Num Points.");
    if (!in.ok())
        return 0;
    // A count the rest of the data cannot hold is refused before any point
    // is read, so a damaged count cannot run the reader along the stream.
    i64 left = stream->GetLength() - stream->GetPosition();
    // A point takes eight bytes, a colour and a location, so 10 points need 80 and are refused
    // with 79 left. The product is taken in 64 bits because 536870912 × 8 would wrap to 0 in 32.
    if (count > 0 && i64(count) * 8 > left) {
        in.Fail(eResReadError, "Gradient Effect Num Points.");
        return 0;
    }
    // A zero or negative count reads no points and goes straight on to the opacity.
    for (i32 k = 0; k < count && in.ok(); ++k) {
        u32 colour = in.ULong("Gradient Effect Point colour.");
        f32 location = in.Float("Gradient Effect Point loc.");
        if (in.ok())
            gradient->gradient.SetPoint(colour, location);
    }
    gradient->opacity = in.Opacity("Gradient Opacity.");
    return in.Long("Gradient Overlay.");
}

// The casts hold because MakeEffect chose the class by the same tag; a glow is filled through the
// shadow class. A texture has no fields, and its 0 puts it below the widget.
i32 ReadFields(u32 tag, CFieldReader& in, vCStream* stream, CWidgetEffectBase* effect)
{
    if (tag == Tag("shad") || tag == Tag("glow"))
        return ReadShadowFields(in, static_cast<CWidgetEffectShadow*>(effect), tag == Tag("glow"));
    if (tag == Tag("ctot"))
        return ReadCutoutFields(in, static_cast<CWidgetEffectCutout*>(effect));
    if (tag == Tag("brde"))
        return ReadBorderFields(in, static_cast<CWidgetEffectBorder*>(effect));
    if (tag == Tag("grdf"))
        return ReadGradientFields(in, stream, static_cast<CWidgetEffectGradient*>(effect));
    return 0;
}

// Overlay 0 goes below the widget, 1 over its children, anything else
// between the widget and its children.
u32 LayerOfOverlay(i32 overlay)
{
    // The result is also the first index into the widget's effects array, so it has to agree with
    // the setter chosen in ReadWidgetEffect.
    return overlay == 0 ? 0 : (overlay == 1 ? 2 : 1);
}

}

// Answers null after any failure, already reported. Without a widget the new effect is handed to
// the caller alone; with one it is also entered in the widget's table.
CWidgetEffectBase* ReadWidgetEffect(u32 tag, CWidget* widget, vCStream* stream)
{
    const EffectKind* kind = nullptr;
    for (const EffectKind& k : kKinds) {
        if (k.tag == tag)
            kind = &k;
    }
    if (!kind) {
        ReportError(eCreateFailed, "Unrecognised type in widget constructor.");
        return nullptr;
    }
    CFieldReader in(stream);
    // The slot is checked before anything is made: it indexes the widget's
    // effect table.
    i32 slot = 0;
    if (stream && kind->layerText) {
        slot = in.Long(kind->layerText);
        if (!in.ok())
            return nullptr;
        if (slot < 0 || slot >= CWidget::kEffectSlots) {
            in.Fail(eResReadError, kind->layerText);
            return nullptr;
        }
    }
    CWidgetEffectBase* effect = MakeEffect(tag);
    if (!effect) {
        ReportError(eCreateFailed, kind->memoryText);
        return nullptr;
    }
    // With no stream the effect keeps its defaults and goes to slot 0 below the widget.
    i32 overlay = stream ? ReadFields(tag, in, stream, effect) : 0;
    // The fields are judged before the effect is attached, so a record that breaks off halfway
    // never changes the widget.
    if (!in.ok()) {
        delete effect;
        return nullptr;
    }
    if (!widget)
        return effect;
    u32 layer = LayerOfOverlay(overlay);
    eResult result = layer == 0 ? widget->SetEffect(effect, u32(slot), 0)
        : layer == 2          ? widget->SetEffect2(effect, u32(slot), 0)
                              : widget->SetEffect1(effect, u32(slot), 0);
    if (result != eSuccess) {
        ReportError(i32(result), "Shadow add to parent failed.");
        // The setter may have stored the pointer before failing. It is cleared ahead of the delete
        // so the table does not keep a dead effect, and the area is then worked out without it.
        if (widget->effects[layer][slot] == effect)
            widget->effects[layer][slot] = nullptr;
        delete effect;
        widget->RecalcEffectArea();
        return nullptr;
    }
    return effect;
}
