#pragma once

#include "Interface/Panes/Base/CVL2Pane.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class CIntPoint;
class CIntRect;

// The palette that pops up over a colour button while its press is still
// held, so a colour is picked in one gesture: drag onto the palette, and the
// colour under the pointer goes to the owner (the pane that opened it) live;
// the release closes it. A press released without a drag pins the palette
// with its strip: further presses on the palette pick, a click on the
// strip's right half or Return keeps, its left half or Escape cancels (the
// owner gets its first colour back). The main root widget makes it on first
// use and opens it (CDVXBackdrop::ShowFloatingColour).
class CVL2FloatingColour : public CVL2Pane {
public:
    static constexpr u32 kResourceID = 100600;
    static constexpr u32 kFirstPaletteID = 100622;
    static constexpr u32 kLastPaletteID = 100626;
    static constexpr u32 kStripID = 100630;
    static constexpr u32 kFrameImageID = 4151;
    // The owner's message: the colour in the parameter's low 32 bits.
    static constexpr vMessageID kColourMessage = 0xFF001034;
    // A press that moves no further than this on either axis is a click.
    static constexpr i32 kClickSlack = 10;
    // The strip's highlights: effects 1 (right half, keep) and 2 (left
    // half, cancel) of its top layer, faded to this opacity one unit each
    // 2 ms by its user objects 0 and 1.
    static constexpr u32 kKeepHighlight = 1;
    static constexpr u32 kCancelHighlight = 2;
    static constexpr f32 kHighlightOn = 80.0f;
    static constexpr f32 kHighlightInterval = 2.0f;
    // Hide parameters: after a drag, keep, cancel.
    static constexpr i64 kClosedAfterDrag = 0;
    static constexpr i64 kKeep = 1;
    static constexpr i64 kCancel = 2;

    u32 pinned { 0 };
    CPixel initialColour { 0 };
    CPixel currentColour { 0 };

    CVL2FloatingColour();
    ~CVL2FloatingColour() override;

    eResult Setup() override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;
    eResult OnShowing(u32 animate, u32 redraw, i64 param) override;
    eResult OnClose(i64 param) override;
    eResult OnShown() override;

    // The strip's highlights off at once.
    eResult ResetLook();
    // The opening gesture, run while the press on the owner's button is
    // still held, right after Show.
    eResult TrackPick();

    static eResult OnKey(void* context, CWidget* widget, vHandled* handled, i32 key);
    static eResult OnPalettePress(void* context, CWidget* widget, vHandled* handled, CIntPoint* local);
    static eResult OnStripPress(void* context, CWidget* strip, vHandled* handled, CIntPoint* local);
    static eResult OnStripHeartbeat(void* context, CWidget* strip);

private:
    CWidget* Strip() const;
    static bool IsPalette(const CWidget* widget);
    // The colour for the pointer at a root point during a drag: the
    // window's pixel over the palette, else the first colour again.
    CPixel ColourAt(const CIntPoint& at);
    // The colour of a palette widget at one of its own points; false when
    // it has none to give.
    static bool PaletteColour(CWidget* widget, const CIntPoint& local, CPixel& colour);
    void Report(const CPixel& colour);
    // Follows the held button, reporting the colour under the pointer at
    // each move away from last, until it comes up.
    void FollowDrag(CIntPoint last);
    eResult SetUpHighlight(CWidget* strip, u32 slot, const CIntRect& masked);
};
