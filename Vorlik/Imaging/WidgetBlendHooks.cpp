/*
 * Holds the two global blend functions and a scope object that swaps both and later restores what
 * it found, so nested scopes must end in reverse order.
 */
#include "Vorlik/Imaging/WidgetBlendHooks.h"

#include "Vorlik/Imaging/PixelMath.h"

WidgetBlendFunc WidgetBlendHook = BlendPixel;
WidgetBlendAlphaFunc WidgetBlendAlphaHook = BlendPixelOverOpaque;

CWidgetBlendAlphaScope::CWidgetBlendAlphaScope()
    : m_savedBlend(WidgetBlendHook)
    , m_savedBlendAlpha(WidgetBlendAlphaHook)
{
    WidgetBlendHook = BlendPixelOverCoverage;
    WidgetBlendAlphaHook = BlendPixelOver;
}

CWidgetBlendAlphaScope::~CWidgetBlendAlphaScope()
{
    WidgetBlendHook = m_savedBlend;
    WidgetBlendAlphaHook = m_savedBlendAlpha;
}
