// libFuzzer target over the transition effects: the input chooses the
// widget's size, which snapshots it holds with their sizes and offsets (also
// outside the image), the effect, the wipe's angle and edge, the edge colour
// and a run of progress values, any float at all. Every frame must keep its
// writes inside the images. Seeds: fuzz/corpus/TransitionEffects/, written
// by fuzz/transition_seeds.py.
#include <cstdint>
#include <cstring>

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Transitions/CTransitionWidget.h"
#include "Vorlik/Widgets/Transitions/TransitionEffects.h"

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    float Float()
    {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= uint32_t(Byte()) << (8 * i);
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    bool More() const { return m_at < m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at { 0 };
};

CImage* Snapshot(Input& in)
{
    const i32 w = in.Byte() % 70;
    const i32 h = in.Byte() % 70;
    CImage* image = new CImage(w, h);
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x)
            image->PixelRow(y)[x] = (u32(in.Byte()) << 24) | u32(x * 0x010305 + y * 0x070301);
    return image;
}

const TransitionEffectProc kEffects[] = { TransitionFade, TransitionDissolve, TransitionSpinSwap, TransitionSlide,
    TransitionWipe, TransitionNoiseDissolve };

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    CTransitionWidget widget;
    widget.rect = CIntRect(0, 0, 1 + in.Byte() % 64, 1 + in.Byte() % 64);
    const uint8_t slots = in.Byte();
    widget.effect = kEffects[in.Byte() % 6];
    if (slots & 1) {
        widget.fromSnapshot = Snapshot(in);
        widget.fromOffset = CIntPoint(i8(in.Byte()) / 2, i8(in.Byte()) / 2);
    }
    if (slots & 2) {
        widget.toSnapshot = Snapshot(in);
        widget.toOffset = CIntPoint(i8(in.Byte()) / 2, i8(in.Byte()) / 2);
    }
    widget.wipeAngle = in.Float();
    widget.wipeEdge = in.Float();
    widget.colour = (u32(in.Byte()) << 24) | 0x00FF8040;
    for (int frame = 0; frame < 6 && in.More(); ++frame) {
        if (in.Byte() & 1)
            widget.rect.right = widget.rect.left + 1 + in.Byte() % 64;
        widget.OnSizeChanged();
        widget.SetProgress(in.Float(), 0);
    }
    return 0;
}
