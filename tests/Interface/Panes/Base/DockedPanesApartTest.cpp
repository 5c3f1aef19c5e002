#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Interface/Controls/CVL2Button.h"
#include "Interface/Controls/CVL2Control.h"
#include "Interface/Panes/Colour/CColPick.h"
#include "Interface/Panes/Colour/CVL2SwatchPane.h"
#include "Interface/Panes/Tools/CVL2ToolControls.h"
#include "Interface/Panes/Tools/CVL2ToolPicker.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "support/RealControllerRig.h"

// The docked panes around the canvas keep apart at every content size the
// window can have, from its least 640 × 480 up, with every tool's controls,
// shown as a first start shows them: what one pane draws never meets what
// another draws, and the tool controls' dials and buttons, and the
// swatches' slots and menu button, stand whole in the window and take the
// clicks aimed at them.

// A namespace of its own: the test files are compiled several to a unit.
namespace docked_panes_apart {

constexpr vMessageID kToolList = 0xFF00103F;

struct ContentSize {
    i32 width;
    i32 height;
};

// The least content; what the window-size button gives on 1024 × 600 and
// 1024 × 768 screens; 1024 × 600 and a doubled scale of 1920 × 1080 under a
// window manager; laptops' and larger screens.
constexpr ContentSize kSizes[] = {
    { 640, 480 },
    { 920, 480 },
    { 958, 519 },
    { 1022, 579 },
    { 920, 650 },
    { 1024, 722 },
    { 1024, 768 },
    { 1280, 800 },
    { 1600, 1000 },
};

bool Meets(const CIntRect& a, const CIntRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool IsEmpty(const CIntRect& r) { return r.IsEmpty(); }

CIntRect Clip(const CIntRect& a, const CIntRect& b)
{
    return CIntRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom));
}

CIntRect Union(const CIntRect& a, const CIntRect& b)
{
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return CIntRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
        std::max(a.bottom, b.bottom));
}

// Whether a widget paints anything of its own: a plain widget does not,
// nor a colour widget of a transparent colour.
bool Draws(const CWidget* widget)
{
    const eWidgetType type = widget->GetWidgetType();
    if (type == kWidgetType)
        return false;
    if (type == kCoWidgetType)
        return (static_cast<const CCoWidget*>(widget)->GetColour() >> kPixelAlphaShift) != 0;
    return true;
}

// The union of what the shown widgets of a tree draw, each clipped to the
// widgets round it; in the root's coordinates.
CIntRect DrawnArea(const CWidget* widget, const CIntPoint& origin, const CIntRect& clip)
{
    if (!widget->IsVisible() || widget->opacity == 0)
        return CIntRect();
    CIntRect own = widget->rect;
    own.Offset(origin);
    const CIntRect shown = Clip(own, clip);
    if (IsEmpty(shown))
        return CIntRect();
    CIntRect area = Draws(widget) ? shown : CIntRect();
    for (const CWidget* child : widget->children)
        area = Union(area, DrawnArea(child, CIntPoint(own.left, own.top), shown));
    return area;
}

std::string Text(const CIntRect& r)
{
    std::ostringstream text;
    text << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
    return text.str();
}

bool IsWithin(const CWidget* widget, const CWidget* ancestor)
{
    for (; widget; widget = widget->GetParent()) {
        if (widget == ancestor)
            return true;
    }
    return false;
}

CIntRect InRoot(const CWidget* widget)
{
    CIntRect r = widget->rect;
    if (const CWidget* parent = widget->GetParent())
        parent->LocalToRoot(r);
    return r;
}

class DockedPanesApart : public RealControllerRig<vPlatformHeadless> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartWithPainting());
        app->Enable();
        ASSERT_NE(Root().toolControls, nullptr);
        ASSERT_NE(Root().swatches, nullptr);
    }
    std::vector<u32> AllTools()
    {
        vCArray<vCToolServices*>* tools = nullptr;
        backbone.HandleMessage(kToolList, nullptr, i64(reinterpret_cast<intptr_t>(&tools)), 0);
        std::vector<u32> ids;
        if (tools) {
            for (vCToolServices* tool : *tools)
                ids.push_back(tool->GetToolID());
        }
        return ids;
    }
    void Select(u32 tool) { backbone.HandleMessage(kSelectToolMessage, nullptr, i64(tool), 1); }
    void Resize(const ContentSize& size) { Window().OnResize(size.width, size.height); }
    CMacWindow& Window() { return *static_cast<CMacWindow*>(CAppBase::GetMainWindow()); }

    // No two docked panes draw over each other, and every tool control and
    // every swatch slot stands whole in the window, in front at its middle.
    void ExpectApart()
    {
        const CIntRect window(0, 0, Root().GetWidth(), Root().GetHeight());
        std::vector<std::pair<CVL2Pane*, CIntRect>> drawn;
        for (CVL2Pane* pane : Root().dockedPanes) {
            if (pane && pane->root)
                drawn.emplace_back(pane, DrawnArea(pane->root, CIntPoint(0, 0), window));
        }
        for (size_t i = 0; i < drawn.size(); ++i) {
            for (size_t j = i + 1; j < drawn.size(); ++j) {
                EXPECT_FALSE(Meets(drawn[i].second, drawn[j].second))
                    << "panes " << drawn[i].first->resourceID << " " << Text(drawn[i].second) << " and "
                    << drawn[j].first->resourceID << " " << Text(drawn[j].second) << " meet";
            }
        }
        CVL2ToolControls& controls = *Root().toolControls;
        if (controls.root->IsVisible() && !controls.open) {
            for (CVL2Control* control : controls.controls)
                ExpectInFront(control->widget, controls.root, "tool control");
        }
        CVL2SwatchPane& swatches = *Root().swatches;
        if (swatches.root->IsVisible() && !swatches.open) {
            for (CVL2Control* slot : swatches.swatches)
                ExpectInFront(slot->widget, swatches.root, "swatch slot");
            if (swatches.menuButton)
                ExpectInFront(swatches.menuButton->widget, swatches.root, "swatch menu button");
        }
    }
    void ExpectInFront(CWidget* widget, const CWidget* paneRoot, const char* what)
    {
        ASSERT_NE(widget, nullptr);
        const CIntRect r = InRoot(widget);
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= Root().GetWidth() && r.bottom <= Root().GetHeight())
            << what << " " << widget->resourceID << " at " << Text(r) << " is not whole in the window";
        const CIntPoint middle((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        EXPECT_TRUE(IsWithin(Root().GetWidgetAt(middle), paneRoot))
            << what << " " << widget->resourceID << " at " << Text(r) << " does not take a click at its middle";
    }
};

// Every size, every tool, the panes shown as a first start shows them:
// the tool chosen at that size, and chosen at 1024 × 768 before the window
// took the size.
TEST_F(DockedPanesApart, AtEveryContentSizeWithEveryTool)
{
    const std::vector<u32> tools = AllTools();
    ASSERT_GE(tools.size(), 9u);
    for (const ContentSize& size : kSizes) {
        for (const u32 tool : tools) {
            SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << ", tool " << tool);
            Resize(size);
            ASSERT_EQ(Root().GetWidth(), size.width);
            ASSERT_EQ(Root().GetHeight(), size.height);
            Select(tool);
            ExpectApart();
            Resize({ 1024, 768 });
            Select(tool);
            Resize(size);
            ExpectApart();
        }
    }
}

// A colour picker taller than the tool picker: the tool controls still
// leave a row of swatches above it.
TEST_F(DockedPanesApart, AboveAColourPickerTallerThanTheToolPicker)
{
    ASSERT_NE(Root().colourPicker, nullptr);
    ASSERT_NE(Root().toolPicker, nullptr);
    CWidget* picker = Root().colourPicker->root;
    const i32 height = Root().toolPicker->root->GetHeight() + 20;
    for (const ContentSize& size : { ContentSize { 1022, 579 }, ContentSize { 920, 650 } }) {
        for (const u32 tool : AllTools()) {
            SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << ", tool " << tool);
            Resize(size);
            ASSERT_EQ(picker->SetSize(picker->GetWidth(), height, 0), eSuccess);
            Select(tool);
            ASSERT_EQ(picker->GetHeight(), height);
            ExpectApart();
        }
    }
}

}
