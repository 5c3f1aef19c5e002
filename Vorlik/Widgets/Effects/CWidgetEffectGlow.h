#pragma once

#include "Vorlik/Widgets/Effects/CWidgetEffectShadow.h"

// The shadow's geometry drawn as added light: the colour is added to what
// lies below, and a channel that overflows spills half its excess into the
// others, so a strong glow saturates toward white.
class CWidgetEffectGlow : public CWidgetEffectShadow {
public:
    CWidgetEffectGlow();

    u32 GetEffectType() const override;
    eResult Render(const CIntRect& rect, CImage* target, u32 opacity) override;

private:
    eResult RenderPiece(const CIntRect& rect, CImage* target, u32 a2);
};

// Adds colour, weighted by its alpha × amount / 65536, to an opaque result.
void AddGlowPixel(CPixel* dst, CPixel colour, u32 amount);
