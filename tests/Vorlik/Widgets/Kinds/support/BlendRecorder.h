#pragma once

#include <vector>

#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"

// The blends an image or mask widget asks of the widget blend, recorded in
// place of drawing them, so a test can check each pixel's weight and source.
namespace kinds_test {

struct Blend {
    u32 amount;
    CPixel source;
};
inline std::vector<Blend> g_blends;

inline void RecordBlend(CPixel* dst, u32 amount, const CPixel* src)
{
    g_blends.push_back({ amount, *src });
    *dst = 0x12345678;
}

// Puts a recording blend in place of the widget blend for a scope.
class RecordingHook {
public:
    RecordingHook()
        : m_saved(WidgetBlendHook)
    {
        g_blends.clear();
        WidgetBlendHook = RecordBlend;
    }
    ~RecordingHook() { WidgetBlendHook = m_saved; }
    RecordingHook(const RecordingHook&) = delete;
    RecordingHook& operator=(const RecordingHook&) = delete;

private:
    WidgetBlendFunc m_saved;
};

}
