/*
 * Grows a widget tree from a seeded generator, changes it one step at a time and compares the
 * window with a whole render after each step. RandomWidget gives its image and mask widgets a
 * picture of their own, CollectWidgets flattens the current tree so that a target can be drawn
 * from it, and WindowShowsTheTree makes the comparison. One generator per seed is passed by
 * reference through the helpers, so an added or removed draw changes the rest of that seed's run.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/widgets/RandomTreeEdits.h"
#include "support/widgets/TestRootWidget.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Kinds/CMaskWidget.h"

// Seeded random trees of colour, image and mask widgets (plain and
// run-length pictures, opacities, Opaque Blit, Direct Blit) under random
// moves, resizes, shows, hides, reorders, recolourings and deletions: after
// every blit the window equals a fresh render of the whole tree. A widget
// that drew outside its clip, missed part of it, or read its picture at the
// wrong place would leave a difference somewhere along the way.

namespace {

constexpr i32 kWidth = 120;
constexpr i32 kHeight = 90;

CImage* RandomPicture(std::mt19937& random, i32 w, i32 h)
{
    CImage* image = new CImage(w, h);
    u32 base = random();
    for (i32 y = 0; y < h; ++y) {
        for (i32 x = 0; x < w; ++x) {
            // Bands run diagonally, five pixels wide and four rows high: (5, 4) is in band 2 and
            // gets alpha 106 plus the top byte of base, modulo 256. Each fourth band is made
            // opaque below, so opaque and see-through stretches meet within a row.
            u32 band = u32(x / 5 + y / 4);
            u32 alpha = (band * 53 + (base >> 24)) & 0xFF;
            if (band % 4 == 0)
                alpha = 255;
            image->PixelRow(y)[x] = (alpha << 24) | ((base + band * 0x0A1B2C) & 0xFFFFFF);
        }
    }
    // Compression has to come after the last pixel is written, since a compressed image has no
    // plain rows to write to.
    if (random() % 2)
        image->Compress();
    return image;
}

CImage8* RandomMask(std::mt19937& random, i32 w, i32 h)
{
    CImage8* mask = new CImage8(w, h);
    u32 base = random() & 0xFF;
    for (i32 y = 0; y < h; ++y) {
        // Columns 0 to 2, 9 to 11 and so on are 255, and the others change every six columns and
        // every two rows. The index takes rows as exactly w bytes apart.
        for (i32 x = 0; x < w; ++x)
            mask->pixels[y * w + x] = u8((x / 3) % 3 == 0 ? 255 : (base + u32(x / 6 + y / 2) * 29) & 0xFF);
    }
    if (random() % 2)
        mask->Compress();
    return mask;
}

CWidget* RandomWidget(std::mt19937& random)
{
    i32 w = 8 + i32(random() % 50);
    i32 h = 6 + i32(random() % 40);
    CCoWidget* widget = nullptr;
    switch (random() % 3) {
    case 0:
        widget = new CCoWidget;
        break;
    case 1: {
        CImWidget* image = new CImWidget;
        image->SetImage(RandomPicture(random, w, h), 0, 0);
        widget = image;
        break;
    }
    default: {
        CMaskWidget* mask = new CMaskWidget;
        mask->SetImage(RandomMask(random, w, h), 0, 0);
        widget = mask;
        break;
    }
    }
    widget->colour = 0xFF000000u | random();
    if (random() % 3 == 0)
        widget->colour = (random() & 0xFF000000u) | (widget->colour & 0xFFFFFF);
    widget->visible = random() % 6 != 0;
    widget->opacity = random() % 3 == 0 ? random() % 256 : 255;
    widget->opaqueBlit = random() % 5 == 0;
    widget->directBlit = random() % 6 == 0;
    // Positions run from -10 to 129 across and from -10 to 99 down, so a widget may hang over an
    // edge of its parent or start beyond the window.
    widget->axisX.position = f32(i32(random() % (kWidth + 20)) - 10);
    widget->axisY.position = f32(i32(random() % (kHeight + 20)) - 10);
    widget->axisX.size = f32(w);
    widget->axisY.size = f32(h);
    return widget;
}

// Parents come before their children, and the widget passed in is left out. Called on the root, it
// therefore yields only widgets that have a parent and may be edited or deleted.
void CollectWidgets(CWidget* widget, std::vector<CWidget*>& out)
{
    for (i32 i = 0; i < widget->GetChildCount(); ++i) {
        out.push_back(widget->GetChild(i));
        CollectWidgets(widget->GetChild(i), out);
    }
}

::testing::AssertionResult WindowShowsTheTree(TestRootWidget& root)
{
    CImage whole(kWidth, kHeight);
    if (root.RenderWholeInto(whole) != eSuccess)
        return ::testing::AssertionFailure() << "the full render failed";
    for (i32 y = 0; y < kHeight; ++y) {
        for (i32 x = 0; x < kWidth; ++x) {
            if (root.WindowPixel(x, y) != whole.PixelRow(y)[x]) {
                return ::testing::AssertionFailure() << "differs at " << x << "," << y << ": window " << std::hex
                                                     << root.WindowPixel(x, y) << ", full render "
                                                     << whole.PixelRow(y)[x];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}

TEST(ImageKindsTree, EveryBlitLeavesTheWindowAsAFullRender)
{
    for (u32 seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        TestRootWidget root(kWidth, kHeight, 0xFF204060);
        for (int i = 0; i < 10; ++i) {
            CWidget* parent = &root;
            std::vector<CWidget*> all;
            CollectWidgets(&root, all);
            // The first widget finds an empty list and goes to the root, without a draw for the
            // choice.
            if (!all.empty() && random() % 3 == 0)
                parent = all[random() % all.size()];
            ASSERT_EQ(parent->AddChild(RandomWidget(random), 1), eSuccess);
        }
        ASSERT_TRUE(WindowShowsTheTree(root)) << "seed " << seed << " after building";
        for (int step = 0; step < 40; ++step) {
            std::vector<CWidget*> all;
            CollectWidgets(&root, all);
            // Deletions can empty the tree, and the modulo below would then divide by zero.
            if (all.empty())
                break;
            CWidget* widget = all[random() % all.size()];
            std::string what;
            u32 pick = random() % 8;
            switch (pick) {
            case 0:
            case 1:
            case 2:
            case 3:
                what = ApplyRandomTreeEdit(widget, int(pick), random);
                break;
            case 4:
                what = "recolour";
                // The cast relies on the tree holding only CCoWidget kinds, as RandomWidget makes
                // them. Alpha bits come from two draws joined by OR, so each is set three times in
                // four.
                static_cast<CCoWidget*>(widget)->SetColour((random() & 0xFF000000u) | random(), 1);
                break;
            case 5:
                what = "opacity";
                widget->SetOpacity(random() % 256, 1);
                break;
            case 6:
                what = "delete";
                // The pointers in the list may be stale after this, which is why it is collected
                // anew at every step.
                widget->GetParent()->DeleteChild(widget, 1);
                break;
            default:
                what = "add";
                ASSERT_EQ(widget->AddChild(RandomWidget(random), 1), eSuccess);
                break;
            }
            ASSERT_TRUE(WindowShowsTheTree(root)) << "seed " << seed << ", step " << step << ": " << what;
        }
    }
}
