#pragma once

#include "Document/Canvas/CCanvas.h"
#include "Vorlik/Core/CFloatPoint.h"

class CImWidget;

// A small canvas inside a pane that shows how a tool paints: one layer the
// size of its image widget, painted by the real tools with a fixed sample
// stroke and lit by the controller's renderer, shown through the widget's
// image as a mask. It keeps no undo, answers only its own few messages, and
// leaves the controller's colour and the tool's state as it found them.
class CProxyCanvas : public CCanvas {
public:
    static constexpr u32 kPreviewColour = 0xFF6070A0;
    static constexpr u32 kPencilColour = 0xFF000000;
    // The preview colour's channels moved toward black by 160/255, alpha 110.
    static constexpr u32 kEraserTint = 0x6E242A3C;
    // The sample stroke: twelve samples at start + t × step.
    static constexpr i32 kSampleCount = 12;
    static const f32 kSampleSteps[kSampleCount];
    static const f32 kSampleFactors[kSampleCount];

    CProxyCanvas();
    ~CProxyCanvas() override;

    // The 16.16 step through the paper grain for a layer's grain scale.
    static i32 GrainStep(f32 grainScale);

    u32 HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32 isSet) override;
    eResult Init() override;
    // Sizes the one layer to the widget and shows the display image through
    // it: 6 for no widget; a failing first render is answered.
    eResult AttachView(CImWidget* widget);
    eResult SaveUndoRect(const CStrokeContext*, const CIntRect*) override { return eSuccess; }
    eResult BeginPaintUndo() override { return eSuccess; }
    eResult CommitUndo() override { return eSuccess; }

    // Gives the layer what the current tool needs to show its effect: a wet
    // ridge for the knife and the smudge, a flat tint for the eraser.
    virtual eResult PrefillPreview();
    // The sample stroke of the current tool; the widget is invalidated with
    // `redraw`. 0 without a layer or a tool.
    virtual eResult DrawToolPreview(u32 redraw);
    // A crayon scribble from start in `colour` (null: the preview colour),
    // down past the bottom edge, copied into out.
    virtual eResult DrawCrayonPreview(const CFloatPoint& start, CImage* out, const u32* colour);
    // Renders what changed and redraws rect (inclusive cells) in the widget.
    virtual eResult RenderPreview(CIntRect* rect);

    // The widget's render procedure: the display image drawn over the
    // target through the alpha of the widget's own image.
    static eResult DrawPreview(void* context, CWidget* widget, const CIntRect& clip, CImage* target, u32 opacity);

    // Runs the sample stroke along start + t × step (x held at start.x up to
    // t = 20 with holdX); the first non-zero answer of the tool.
    static u32 RunSampleStroke(vCToolServices* tool, CCanvas* canvas, CStrokeContext* context,
        const CFloatPoint& start, const CFloatPoint& step, f32 basePressure, bool holdX);

private:
    eResult RenderWhole();
    bool CanShow() const;
    CImWidget* previewWidget { nullptr };
};
