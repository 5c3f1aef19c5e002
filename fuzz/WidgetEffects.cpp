// libFuzzer target over the widget effect reader: the first byte picks the
// effect tag, the second a plain colour widget or one that hands its effects
// an image, the next two the widget's width and height (1 to 256); the rest
// is the chunk's payload. A read answers no effect, or an effect attached to
// the widget in one of its slots with the stream moved by exactly the
// payload; every effect read is drawn once into a 64 × 64 image. Seeds:
// fuzz/effect_seeds.sh, run by the target fuzz_WidgetEffects_seeds.
#include <cstdint>

#include "AppStandIns.h"
#include "ChunkReaderHarness.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"

using fuzzing::Check;

namespace {

class ImageWidget final : public CCoWidget {
public:
    CImage* image { nullptr };

    eResult UpdateEffect(CWidgetEffectBase* effect, u32 redraw) override
    {
        eResult result = effect->Update(image);
        if (result != eSuccess)
            return result;
        RecalcEffectArea();
        InvalidateVisible(redraw);
        return eSuccess;
    }
};

constexpr u32 kTags[] = {
    MakeOSType('s', 'h', 'a', 'd'),
    MakeOSType('g', 'l', 'o', 'w'),
    MakeOSType('c', 't', 'o', 't'),
    MakeOSType('b', 'r', 'd', 'e'),
    MakeOSType('g', 'r', 'd', 'f'),
    MakeOSType('t', 'x', 't', 'r'),
};
constexpr i64 kPayload[] = { 32, 32, 28, 52, 36, 0 };

// A silhouette with transparent, partial and opaque parts.
void FillImage(CImage& image)
{
    CImNav nav(&image);
    for (i32 y = 0; y < nav.height; ++y) {
        for (i32 x = 0; x < nav.width; ++x)
            nav.Row32(y)[x] = (u32((x * 13 + y * 7) & 0xFF) << 24) | 0x336699;
    }
}

bool Attached(const CWidget& widget, const CWidgetEffectBase* effect)
{
    for (const auto& layer : widget.effects) {
        for (const CWidgetEffectBase* e : layer) {
            if (e == effect)
                return true;
        }
    }
    return false;
}

i64 GradientPayload(const uint8_t* payload, size_t size)
{
    if (size < 28)
        return -1;
    i32 count = i32(u32(payload[24]) | u32(payload[25]) << 8 | u32(payload[26]) << 16 | u32(payload[27]) << 24);
    return 36 + 8 * i64(count > 0 ? count : 0);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static fuzzing::SilentHost host;
    SetSystemHost(&host);
    const u32 kind = data[0] % 6;
    const bool withImage = (data[1] & 1) != 0;
    const i32 w = i32(data[2]) + 1;
    const i32 h = i32(data[3]) + 1;
    const uint8_t* payload = data + 4;
    const size_t payloadSize = size - 4;
    return fuzzing::WithInputStream(payload, payloadSize, [&](vCMemFile& stream) {
        CImage image(w, h);
        FillImage(image);
        ImageWidget widget;
        widget.visible = 1;
        widget.rect = CIntRect(0, 0, w, h);
        widget.effectArea = widget.rect;
        widget.image = withImage ? &image : nullptr;
        CWidgetEffectBase* effect = ReadWidgetEffect(kTags[kind], &widget, &stream);
        if (!effect)
            return;
        Check(Attached(widget, effect));
        Check(effect->owner == &widget);
        i64 expected = kTags[kind] == MakeOSType('g', 'r', 'd', 'f') ? GradientPayload(payload, payloadSize)
                                                                    : kPayload[kind];
        Check(stream.GetPosition() == expected);
        CImage target(64, 64);
        target.offsetX = 16;
        target.offsetY = 16;
        CIntRect clip(-16, -16, 48, 48);
        Check(widget.RenderEffects(clip, &target, 255) == eSuccess);
        Check(widget.RenderEffects1(clip, &target, 255) == eSuccess);
        Check(widget.RenderEffects2(clip, &target, 255) == eSuccess);
    });
}
