/*
 * Holds the two widget blend pointers and the scope that swaps them. Each scope saves what it
 * found, so nested scopes unwind when destroyed in reverse order.
 */
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"

#include "Vorlik/Imaging/Pixels/PixelMath.h"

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
