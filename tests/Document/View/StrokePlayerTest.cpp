#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "support/document/StrokePlayer.h"
#include "Vorlik/Platform/Backends/vWindowHeadless.h"
#include "Vorlik/Platform/vInputRouter.h"

namespace {

// Keeps what the window hands on.
class KeptInput : public vInputSink {
public:
    std::vector<vInputEvent> events;
    void OnInput(const vInputEvent& event) override { events.push_back(event); }
};

}

// The recorded files are read whole; damaged ones are refused with the
// line named.
TEST(StrokePlayer, ReadsRecordedFilesAndRefusesDamagedOnes)
{
    StrokePlayer player;
    ASSERT_TRUE(player.Load(std::string(VELMORA_SOURCE_DIR) + "/tests/data/strokes/window/pen_swell.stroke")) << player.error;
    ASSERT_EQ(player.samples.size(), 11u);
    EXPECT_EQ(player.samples.front().kind, eInputKind::kButtonDown);
    EXPECT_EQ(player.samples.back().kind, eInputKind::kButtonUp);
    EXPECT_TRUE(player.samples[3].IsPen());
    const std::string w = "velmora-stroke 1\nspace window\nstrokes 1\n";
    // The last is well formed but in canvas cells, which the window cannot take.
    for (const std::string& bad : { std::string("stroke 1\n"), w + "hop 0 1 2 0 0 0 1\n", w + "down 5 1 2 0 0 0 1\nup 3 1 2 0 0 0 1\n",
             w + "down 0 nan 2 0 0 0 1\n", w + "down 0 1 2 0 0 0 1 rubber\n", w + "down 0 1 2\n",
             std::string("velmora-stroke 1\nspace cells\ntool 4901\nsize 0.5\nresponse 0.5\ncolour FF000000\nzoom 1\n"
                         "canvas 8 8\ngrain 0 65536\nstrokes 0\n") }) {
        std::istringstream in(bad);
        EXPECT_FALSE(player.Parse(in)) << bad;
        EXPECT_FALSE(player.error.empty());
    }
}

// Played into a headless window, a pen stroke reaches the platform layer
// as pen events with its axes and a mouse stroke as buttons and motion;
// the router keeps the last pointer and the button state.
TEST(StrokePlayer, FeedsThePlatformLayer)
{
    vInputRouter::Get().Reset();
    vWindowHeadless window;
    ASSERT_TRUE(window.Create(400, 300, false));
    KeptInput kept;
    window.SetSink(&kept);
    StrokePlayer pen;
    ASSERT_TRUE(pen.Load(std::string(VELMORA_SOURCE_DIR) + "/tests/data/strokes/window/pen_swell.stroke"));
    pen.PlayInto(window, 5, 7);
    ASSERT_EQ(kept.events.size(), pen.samples.size());
    for (size_t i = 0; i < kept.events.size(); ++i) {
        const vPointerSample& p = kept.events[i].pointer;
        EXPECT_TRUE(p.hasPen);
        EXPECT_DOUBLE_EQ(p.localX, pen.samples[i].x + 5);
        EXPECT_DOUBLE_EQ(p.localY, pen.samples[i].y + 7);
        EXPECT_DOUBLE_EQ(p.pressure, pen.samples[i].pressure);
    }
    EXPECT_EQ(vInputRouter::Get().State().IsLButtonDown(), 0u);
    kept.events.clear();
    StrokePlayer mouse;
    ASSERT_TRUE(mouse.Load(std::string(VELMORA_SOURCE_DIR) + "/tests/data/strokes/window/mouse_diagonal.stroke"));
    std::vector<StrokeSample> cut(mouse.samples.begin(), mouse.samples.end() - 1);
    mouse.samples = cut;
    mouse.PlayInto(window);
    ASSERT_EQ(kept.events.size(), cut.size());
    EXPECT_FALSE(kept.events.back().pointer.hasPen);
    EXPECT_EQ(vInputRouter::Get().State().IsLButtonDown(), 1u);
    EXPECT_DOUBLE_EQ(vInputRouter::Get().State().GetPointer().localX, cut.back().x);
    vInputRouter::Get().Reset();
}
