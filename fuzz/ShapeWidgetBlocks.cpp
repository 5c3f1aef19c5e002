// libFuzzer target over the data blocks of the frame, rounded-rectangle and
// soft shadow widgets: the first byte picks the kind, the rest is the block
// as a resource record carries it (u32 size, then chunks) and goes through
// the kind's ReadData. A widget that reads is then sized from its own
// chunks or the next bytes, drawn, resized and drawn again. Seeds:
// fuzz/corpus/ShapeWidgetBlocks/, written by fuzz/shape_seeds.py.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Shapes/CFrameWidget.h"
#include "Vorlik/Widgets/Shapes/CRoRectWidget.h"
#include "Vorlik/Widgets/Shapes/CShadWidget.h"
#include "AppStandIns.h"
#include "WidgetHarness.h"

namespace {

CWidget* MakeKind(uint8_t selector)
{
    switch (selector % 3) {
    case 0:
        return new CFrameWidget;
    case 1:
        return new CRoRectWidget;
    default:
        return new CShadWidget;
    }
}

// An image as large as memory allows is slow to paint but not wrong: such
// blocks are left out so the run spends its time on the readers. Whatever
// the size flags, no extent exceeds |size| × 48 + 48 pixels.
bool SmallEnough(const CWidget* widget)
{
    const double w = std::fabs(double(widget->axisX.size)) * 48.0 + 48.0;
    const double h = std::fabs(double(widget->axisY.size)) * 48.0 + 48.0;
    return std::isfinite(w) && std::isfinite(h) && w * h <= double(1 << 22);
}

void Draw(CWidget* root, CWidget* widget, i32 w, i32 h)
{
    widget->visible = 1;
    widget->SetSize(w, h, 0);
    if (widget->GetWidgetType() == kFrameWidgetType)
        static_cast<CFrameWidget*>(widget)->AddFrameRect(CIntRect(2, 2, w / 2, h / 2), 0);
    fuzzing::DrawRoot(*root, 48, 40);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzing::SilentHost host;
    SetSystemHost(&host);
    if (size < 1)
        return 0;
    vCMemFile block;
    if (size > 1 && block.Write(data + 1, i32(size - 1)) != eSuccess)
        abort();
    block.SeekToStart();
    CWidget* widget = MakeKind(data[0]);
    if (widget->ReadData(&block) != eSuccess || !SmallEnough(widget)) {
        delete widget;
        return 0;
    }
    CWidget root;
    root.visible = 1;
    root.SetSize(48, 40, 0);
    if (!fuzzing::AdoptOrDelete(root, widget))
        return 0;
    const i32 w = 1 + (data[0] >> 2) % 47;
    const i32 h = 1 + (size % 39);
    Draw(&root, widget, w, h);
    Draw(&root, widget, h, w);
    return 0;
}
