/*
 * Feeds packed chunk payloads to ReadWidgetEffect and checks the effect that comes back, the layer
 * and slot it lands in, the stream position and the alert raised on refusal. Pack turns Python
 * values into little-endian bytes, Read puts them in a fresh memory stream, and Alerted searches
 * the alerts the fake host collected during that read. An effect read for a widget ends up owned
 * by that widget, while one read without a widget belongs to the test. The last tests make
 * attaching and allocation fail, to pin down who holds the effect afterwards and what is reported.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EffectTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/FakeSystemHost.h"
#include "support/Oracles.h"
#include "support/ResourceFiles.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectBorder.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectCutout.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGlow.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGradient.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectTexture.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"

// Effect chunks built with Python's struct module from the published
// layout, read by the program's reader.

using namespace effect_tests;

namespace {

// Taking an array of exactly five chars makes the compiler reject a tag that isn't four characters
// plus the terminator.
constexpr u32 Tag(const char (&t)[5])
{
    return MakeOSType(t[0], t[1], t[2], t[3]);
}

// The bytes of struct.pack(format, *values), format and values written in
// Python.
std::vector<u8> Pack(const std::string& format, const std::string& values)
{
    int status = -1;
    // The '<' prefix selects little-endian with no padding, so a payload's size is the sum of its
    // fields. The values are evaluated as Python, which is why a case can say float('nan').
    std::string hex = RunPythonCode("import struct,sys\nsys.stdout.write(struct.pack('<" + format + "', " + values
            + ").hex())",
        {}, &status);
    EXPECT_EQ(status, 0) << hex;
    std::vector<u8> bytes;
    // Two hex digits make one byte. Testing i + 1 keeps an empty string out of the loop, where
    // size() - 1 would wrap around.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(u8(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

class EffectReader : public ::testing::Test {
protected:
    // Starts each read with no alerts and a new stream, so what a test finds afterwards comes from
    // this read alone. m_stream stays alive after the return so that the test can ask how far the
    // reader got.
    CWidgetEffectBase* Read(u32 tag, const std::vector<u8>& bytes, CWidget* widget)
    {
        m_host.alerts.clear();
        m_stream = std::make_unique<vCMemFile>();
        if (!bytes.empty())
            m_stream->Write(bytes.data(), i32(bytes.size()));
        // Writing leaves the position at the end of the data, so without this the reader would
        // find nothing to read.
        m_stream->SeekToStart();
        return ReadWidgetEffect(tag, widget, m_stream.get());
    }

    // The text and the message of the result code must occur in the same alert. Joining the two
    // parts with a newline keeps a match from running from one into the other.
    bool Alerted(const std::string& text, eResult code) const
    {
        for (const FakeSystemHost::Alert& alert : m_host.alerts) {
            std::string all = alert.mainText + "\n" + alert.informativeText;
            if (all.find(text) != std::string::npos && all.find(GetResultMessage(code)) != std::string::npos)
                return true;
        }
        return false;
    }

    std::string Alerts() const
    {
        std::string all;
        for (const FakeSystemHost::Alert& alert : m_host.alerts)
            all += alert.mainText + " | " + alert.informativeText + "\n";
        return all;
    }

    FakeSystemHost m_host;
    std::unique_ptr<vCMemFile> m_stream;
};

}

TEST_F(EffectReader, ShadowFieldsAreStoredAndTheStreamMovesByThePayload)
{
    SKIP_IF_MISSING(MissingPython());
    std::unique_ptr<CCoWidget> box(MakeBox(40, 30));
    struct Case {
        const char* values;
        CPixel colour;
        u32 clipInside, clipOutside;
        u32 layer;
    };
    // The fields are slot, colour, radius, x and y offset, opacity, clip and overlay. The colour's
    // top byte is forced to FF, so 0x80123456 reads as 0xFF123456. Clip 1 means inside, 2 outside,
    // and 0 or 3 neither. Overlay 0 goes to layer 0, 1 to layer 2 and 2 to layer 1; the
    // out-of-range values 5 and -1 also end in layer 1.
    const Case cases[] = {
        { "2, 0x00123456, 3.5, -4, 6, 180, 2, 0", 0xFF123456, 0, 1, 0 },
        { "2, 0x80123456, 3.5, -4, 6, 180, 1, 1", 0xFF123456, 1, 0, 2 },
        { "2, 0x00123456, 3.5, -4, 6, 180, 3, 2", 0xFF123456, 0, 0, 1 },
        { "2, 0x00123456, 3.5, -4, 6, 180, 0, 5", 0xFF123456, 0, 0, 1 },
        { "2, 0x00123456, 3.5, -4, 6, 180, 0, -1", 0xFF123456, 0, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        std::vector<u8> bytes = Pack("iIfiiiIi", c.values);
        // Eight four-byte fields make 32 bytes, and the reader must stop exactly there, or
        // whatever follows the chunk would be read from the wrong place.
        ASSERT_EQ(bytes.size(), 32u);
        CWidgetEffectBase* effect = Read(Tag("shad"), bytes, box.get());
        ASSERT_NE(effect, nullptr) << Alerts();
        EXPECT_EQ(m_stream->GetPosition(), 32);
        EXPECT_EQ(effect->GetEffectType(), kShadowEffectType);
        EXPECT_EQ(box->effects[c.layer][2], effect);
        auto* shadow = static_cast<CWidgetEffectShadow*>(effect);
        EXPECT_EQ(shadow->colour, c.colour);
        EXPECT_EQ(shadow->radius, 3.5f);
        EXPECT_EQ(shadow->offset, CIntPoint(-4, 6));
        EXPECT_EQ(shadow->opacity, 180u);
        EXPECT_EQ(shadow->clipInside, c.clipInside);
        EXPECT_EQ(shadow->clipOutside, c.clipOutside);
        EXPECT_EQ(effect->owner, box.get());
        // Several cases share a layer and slot, so the box is emptied to make each one attach to a
        // free slot instead of replacing the effect before it.
        box->RemoveAllEffects();
    }
}

TEST_F(EffectReader, ASecondEffectInASlotReplacesTheFirst)
{
    SKIP_IF_MISSING(MissingPython());
    std::unique_ptr<CCoWidget> box(MakeBox(40, 30));
    std::vector<u8> bytes = Pack("iIfiiiIi", "1, 0, 2.0, 1, 1, 100, 0, 0");
    CWidgetEffectBase* first = Read(Tag("shad"), bytes, box.get());
    ASSERT_NE(first, nullptr);
    // Shadow and glow share one payload layout, so the same bytes serve both. Slot 1 with overlay
    // 0 is the place the shadow holds, and from here on the first pointer must not be followed.
    CWidgetEffectBase* second = Read(Tag("glow"), bytes, box.get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(box->GetEffect(1), second);
    EXPECT_EQ(second->GetEffectType(), kGlowEffectType);
    // The first is gone (the sanitizer would report it used or leaked).
}

TEST_F(EffectReader, OutOfRangeFieldsArePulledInOrRefused)
{
    SKIP_IF_MISSING(MissingPython());
    std::unique_ptr<CCoWidget> box(MakeBox(40, 30));
    struct Case {
        u32 tag;
        const char* format;
        const char* values;
        const char* text;  // null: read, with the clamps below
        f32 radius;
        u32 opacity;
    };
    // Finite values are clamped: radius 1000 becomes 256 and -3 becomes 0, opacity 300 becomes 255
    // and -5 becomes 0. A radius that is NaN or infinite is refused, as is a slot outside 0 to 3.
    // A gradient claiming 2 points needs 16 bytes for them, but only 8 are left, so its count is
    // refused. The last three rows simply end early, and the alert names the first field that
    // could not be read.
    const Case cases[] = {
        { Tag("shad"), "iIfiiiIi", "0, 0, 1000.0, 0, 0, 300, 0, 0", nullptr, 256.0f, 255 },
        { Tag("glow"), "iIfiiiIi", "0, 0, -3.0, 0, 0, -5, 0, 0", nullptr, 0.0f, 0 },
        { Tag("shad"), "iIfiiiIi", "0, 0, float('nan'), 0, 0, 1, 0, 0", "Shadow Radius.", 0, 0 },
        { Tag("glow"), "iIfiiiIi", "0, 0, float('inf'), 0, 0, 1, 0, 0", "Glow Radius.", 0, 0 },
        { Tag("shad"), "iIfiiiIi", "4, 0, 1.0, 0, 0, 1, 0, 0", "Shadow layer.", 0, 0 },
        { Tag("ctot"), "iIfiiii", "-1, 0, 1.0, 0, 0, 1, 0", "Cutout layer.", 0, 0 },
        { Tag("brde"), "iIIIIIIIIIfii", "7, 0,0,0,0, 0,0,0,0, 0, 1.0, 255, 0", "Border layer.", 0, 0 },
        { Tag("grdf"), "ifiiffiii", "0, 0.0, 0, 0, 0.5, 0.5, 1000000, 255, 0", "Gradient Effect Num Points.", 0, 0 },
        { Tag("grdf"), "ifiiffiii", "0, 0.0, 0, 0, 0.5, 0.5, 2, 255, 0", "Gradient Effect Num Points.", 0, 0 },
        { Tag("shad"), "iIfi", "0, 0, 1.0, 0", "Shadow YOff.", 0, 0 },
        { Tag("brde"), "iIIIIIIII", "0, 0,0,0,0, 0,0,0,0", "Border edge style.", 0, 0 },
        { Tag("grdf"), "ifiiffiIfi", "0, 0.0, 0, 0, 0.5, 0.5, 1, 0xFF00FF00, 0.5, 255", "Gradient Overlay.", 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        CWidgetEffectBase* effect = Read(c.tag, Pack(c.format, c.values), box.get());
        if (c.text) {
            EXPECT_EQ(effect, nullptr);
            // Bad values report eResReadError and payloads that run out report eFileIOError. The
            // search is case-sensitive and wants the whole word, so "Gradient Overlay." doesn't
            // match "layer" and correctly falls to eFileIOError.
            EXPECT_TRUE(Alerted(c.text, std::string(c.text).find("layer") != std::string::npos
                        || std::string(c.text).find("Radius") != std::string::npos
                        || std::string(c.text).find("Num Points") != std::string::npos
                    ? eResReadError
                    : eFileIOError))
                << Alerts();
            continue;
        }
        ASSERT_NE(effect, nullptr) << Alerts();
        EXPECT_EQ(static_cast<CWidgetEffectShadow*>(effect)->radius, c.radius);
        EXPECT_EQ(effect->opacity, c.opacity);
    }
    // Only the two that were read are attached; every refused one is gone.
    EXPECT_NE(box->GetEffect(0), nullptr);
    // Both accepted rows name slot 0 and overlay 0, so the glow has taken the shadow's place there
    // and the other slots of that layer must be empty.
    for (u32 i = 1; i < 4; ++i)
        EXPECT_EQ(box->GetEffect(i), nullptr);
}

TEST_F(EffectReader, BorderEdgesTakeTheStyleOnlyWhereActive)
{
    SKIP_IF_MISSING(MissingPython());
    std::unique_ptr<CCoWidget> box(MakeBox(40, 30));
    struct Case {
        const char* values;
        u32 top, left, right, bottom;
    };
    // After the slot come four colours, four edge flags, the style, width, opacity and overlay,
    // with the edges ordered top, left, right, bottom. In the first row only top and bottom are
    // flagged, so only they get style 1's 0x55555555. Style 7 is out of range and gives the solid
    // 0xFFFFFFFF even to flagged edges, and a flag of 2 leaves its edge solid like an unflagged
    // one.
    const Case cases[] = {
        { "0, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 1, 0, 0, 1, 1, 2.0, 255, 1", 0x55555555, 0xFFFFFFFF,
            0xFFFFFFFF, 0x55555555 },
        { "0, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 1, 1, 1, 1, 7, 2.0, 255, 1", 0xFFFFFFFF, 0xFFFFFFFF,
            0xFFFFFFFF, 0xFFFFFFFF },
        { "0, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0, 2, 0, 0, 3, 2.0, 255, 1", 0xFFFFFFFF, 0xFFFFFFFF,
            0xFFFFFFFF, 0xFFFFFFFF },
        { "0, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0, 1, 1, 0, 4, 2.0, 255, 1", 0xFFFFFFFF, 0xFCCCFCCC,
            0xFCCCFCCC, 0xFFFFFFFF },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        std::vector<u8> bytes = Pack("iIIIIIIIIIfii", c.values);
        ASSERT_EQ(bytes.size(), 52u);
        auto* border = static_cast<CWidgetEffectBorder*>(Read(Tag("brde"), bytes, box.get()));
        ASSERT_NE(border, nullptr) << Alerts();
        // Overlay 1 selects layer 2, which GetEffect2 looks up. Each case replaces the border of
        // the one before in the same slot.
        EXPECT_EQ(box->GetEffect2(0), border);
        // Border colours keep their top byte as stored, unlike a shadow's, whose alpha is forced
        // to FF.
        EXPECT_EQ(border->topColour, 0x11111111u);
        EXPECT_EQ(border->leftColour, 0x22222222u);
        EXPECT_EQ(border->rightColour, 0x33333333u);
        EXPECT_EQ(border->bottomColour, 0x44444444u);
        EXPECT_EQ(border->topPattern, c.top);
        EXPECT_EQ(border->leftPattern, c.left);
        EXPECT_EQ(border->rightPattern, c.right);
        EXPECT_EQ(border->bottomPattern, c.bottom);
        EXPECT_EQ(border->GetWidth(), 2.0f);
        EXPECT_EQ(m_stream->GetPosition(), 52);
    }
}

TEST_F(EffectReader, GradientPointsGoOnTopOfTheDefaultStops)
{
    SKIP_IF_MISSING(MissingPython());
    std::unique_ptr<CCoWidget> box(MakeBox(40, 30));
    // Seven fields come before the points, and opacity and overlay follow them, which makes 36
    // bytes with no points. The count of 0 still leaves the two default stops.
    std::vector<u8> none = Pack("ifiiffiii", "3, 0.125, 2, 1, 0.25, 0.75, 0, 200, 2");
    ASSERT_EQ(none.size(), 36u);
    auto* plain = static_cast<CWidgetEffectGradient*>(Read(Tag("grdf"), none, box.get()));
    ASSERT_NE(plain, nullptr) << Alerts();
    EXPECT_EQ(box->GetEffect1(3), plain);
    EXPECT_EQ(plain->gradient.points.count, 2);
    EXPECT_EQ(plain->angle, 0.125f);
    EXPECT_EQ(plain->blend, 2);
    EXPECT_EQ(plain->type, 1);
    EXPECT_EQ(plain->centreX, 0.25f);
    EXPECT_EQ(plain->centreY, 0.75f);
    EXPECT_EQ(plain->opacity, 200u);
    // One point adds a colour and a location, 8 bytes, hence 44. It joins the two default stops
    // and sits between them, at index 1.
    std::vector<u8> one = Pack("ifiiffiIfii", "0, 0.0, 0, 0, 0.5, 0.5, 1, 0xFF00FF00, 0.5, 255, 0");
    ASSERT_EQ(one.size(), 44u);
    auto* three = static_cast<CWidgetEffectGradient*>(Read(Tag("grdf"), one, box.get()));
    ASSERT_NE(three, nullptr) << Alerts();
    EXPECT_EQ(m_stream->GetPosition(), 44);
    ASSERT_EQ(three->gradient.points.count, 3);
    EXPECT_EQ(three->gradient.points[1].colour, 0xFF00FF00u);
    EXPECT_EQ(three->gradient.points[1].location, 0.5f);
}

TEST_F(EffectReader, DefaultsWithoutAStreamAndOwnershipWithoutAWidget)
{
    SKIP_IF_MISSING(MissingPython());
    std::unique_ptr<CCoWidget> box(MakeBox(40, 30));
    // Each effect takes slot 0 from the one before, so the texture must stay last: the cast after
    // the loop relies on finding it there.
    const u32 tags[] = { Tag("shad"), Tag("glow"), Tag("ctot"), Tag("brde"), Tag("grdf"), Tag("txtr") };
    for (u32 tag : tags) {
        CWidgetEffectBase* effect = ReadWidgetEffect(tag, box.get(), nullptr);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(box->GetEffect(0), effect);
        EXPECT_EQ(effect->GetLayer(), 0u);
    }
    EXPECT_EQ(static_cast<CWidgetEffectTexture*>(box->GetEffect(0))->blend, eEffectBlendMultiply);
    // The cutout layout has no clip field, so overlay follows opacity directly. With no widget to
    // attach to, the effect comes back without an owner and the test has to delete it.
    CWidgetEffectBase* loose = Read(Tag("ctot"), Pack("iIfiiii", "1, 0x00FF0000, 2.0, 3, 4, 128, 1"), nullptr);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->owner, nullptr);
    auto* cutout = static_cast<CWidgetEffectCutout*>(loose);
    EXPECT_EQ(cutout->colour, 0xFFFF0000u);
    EXPECT_EQ(cutout->offset, CIntPoint(3, 4));
    EXPECT_EQ(cutout->opacity, 128u);
    delete loose;
    EXPECT_EQ(Read(Tag("wxyz"), {}, box.get()), nullptr);
    EXPECT_TRUE(Alerted("Unrecognised type in widget constructor.", eCreateFailed)) << Alerts();
}

namespace {

// A widget whose effects cannot be fitted: attaching fails.
class CRefusingWidget : public CCoWidget {
public:
    // The error code is one the reader wouldn't use for a bad payload, so finding it in the alert
    // shows that the widget's own result was passed on.
    eResult UpdateEffect(CWidgetEffectBase*, u32) override { return eOutOfMemory; }
};

}

TEST_F(EffectReader, AFailedAttachLeavesTheSlotEmptyAndTheEffectFreedOnce)
{
    SKIP_IF_MISSING(MissingPython());
    CRefusingWidget widget;
    widget.rect = CIntRect(0, 0, 20, 20);
    EXPECT_EQ(Read(Tag("shad"), Pack("iIfiiiIi", "2, 0, 2.0, 1, 1, 100, 0, 1"), &widget), nullptr);
    EXPECT_TRUE(Alerted("Shadow add to parent failed.", eOutOfMemory)) << Alerts();
    // Overlay 1 aims at layer 2, so that is the layer searched for a leftover pointer to the freed
    // effect.
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(widget.GetEffect2(i), nullptr);
    // Attached directly, a failing effect leaves the slot empty and stays
    // the caller's.
    CWidgetEffectBorder refused;
    // The effect lives on the stack, so a widget that kept or deleted it on failure would end up
    // touching or freeing memory it doesn't own.
    EXPECT_EQ(widget.SetEffect1(&refused, 2, 0), eOutOfMemory);
    EXPECT_EQ(widget.GetEffect1(2), nullptr);
    EXPECT_EQ(refused.owner, nullptr);
    // A slot past the table is refused by the widget itself, and the caller
    // keeps the effect.
    CWidgetEffectBorder border;
    // Valid slots run from 0 to 3. Getting eBadParameter rather than eOutOfMemory shows that the
    // range is checked before UpdateEffect is reached.
    EXPECT_EQ(widget.SetEffect(&border, 4, 0), eBadParameter);
    EXPECT_EQ(border.owner, nullptr);
}

namespace {

// Must be set before RefuseFirst is installed, since the hook puts this pointer back when it is
// called.
MemAllocFunc g_savedAlloc = nullptr;

// Refuses the first request (the effect itself) and serves the rest, so the
// alert can still be put together.
void* RefuseFirst(size_t bytes)
{
    // Disarms itself before failing, so exactly one request is refused.
    MemHookAlloc = g_savedAlloc;
    (void)bytes;
    return nullptr;
}

}

TEST_F(EffectReader, NoMemoryForTheEffectIsReportedByKind)
{
    const struct {
        u32 tag;
        const char* text;
    } kinds[] = {
        { Tag("shad"), "Widget shadow effect." },
        { Tag("glow"), "Widget Glow effect." },
        { Tag("ctot"), "Widget cutout effect." },
        { Tag("brde"), "Widget border effect." },
        { Tag("grdf"), "Widget gradient effect." },
        { Tag("txtr"), "Widget texture effect." },
    };
    for (const auto& kind : kinds) {
        m_host.alerts.clear();
        g_savedAlloc = MemHookAlloc;
        MemHookAlloc = RefuseFirst;
        // Passing neither widget nor stream leaves the effect itself as the first thing to be
        // allocated, so that is the request refused.
        CWidgetEffectBase* effect = ReadWidgetEffect(kind.tag, nullptr, nullptr);
        // Needed in case nothing was allocated: the hook would still be armed and would refuse
        // some later, unrelated request.
        MemHookAlloc = g_savedAlloc;
        EXPECT_EQ(effect, nullptr);
        EXPECT_TRUE(Alerted(kind.text, eCreateFailed)) << Alerts();
    }
}
