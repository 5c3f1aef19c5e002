#pragma once

#include "Vorlik/Imaging/Pixels/CPixel.h"

// Every widget renderer and widget effect puts single pixels down through
// these two pointers rather than calling a blend directly. They normally hold
// the fast blends for an opaque destination (BlendPixel, BlendPixelOverOpaque);
// code that renders into an image whose transparency must survive swaps in
// the straight-alpha "over" pair for the duration, which reaches all the
// renderers at once.
using WidgetBlendFunc = void (*)(CPixel* dst, u32 amount, const CPixel* src);
using WidgetBlendAlphaFunc = void (*)(CPixel* dst, const CPixel* src);

extern WidgetBlendFunc WidgetBlendHook;
extern WidgetBlendAlphaFunc WidgetBlendAlphaHook;

// Installs the alpha-preserving pair for as long as it lives and puts back
// whatever was installed before on every way out of the scope.
class CWidgetBlendAlphaScope {
public:
    CWidgetBlendAlphaScope();
    ~CWidgetBlendAlphaScope();

    CWidgetBlendAlphaScope(const CWidgetBlendAlphaScope&) = delete;
    CWidgetBlendAlphaScope& operator=(const CWidgetBlendAlphaScope&) = delete;

private:
    WidgetBlendFunc m_savedBlend;
    WidgetBlendAlphaFunc m_savedBlendAlpha;
};
