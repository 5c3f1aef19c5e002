#pragma once

#include "Tools/Base/CToolBase.h"

constexpr u32 kPropertyDilution = 3000000167u;
constexpr u32 kPropertyLoadAmount = 3000000168u;
constexpr u32 kPropertyReloadOnColour = 3000000178u;
constexpr u32 kPropertyDryDeposit = 3000000179u;

// The oil brush: each of the head's 120 entries carries a colour and a
// reserve of paint, lays it down as relief, and takes up the wet paint it
// meets, so colours drag and mix within a stroke and carry into the next.
// Noise cuts the ends of its dabs and streaks the marks along the stroke.
class COilPaintNew final : public CToolBase {
public:
    COilPaintNew();

    u32 ResetDefaults() override;
    f32 GetDabSize(f32 pressure) override;
    void LoadBrush() override;
    bool IsCleanable() const override { return true; }
    f32 GetHeadDepth() override { return 0.5f; }
    eResult SaveOwnSettings(vCStream* stream) override;
    eResult LoadOwnSettings(vCStream* stream, i32 length) override;
    void RebuildTip() override;
    f32 GetMinSize() override { return 1.6f; }
    f32 GetMaxSize() override { return 120.0f; }
    f32 GetSpacing(f32 dabSize) override { return dabSize / 10.0f + 0.6f; }
    u32 PicksUpPaint() override { return 1; }
    // The base pick-up with MixPickedCell for every entry, bit for bit, in
    // stages that each run across the whole head.
    u32 PickUpPaint(CCanvas* canvas, CDabTarget* target) override;
    u32 MixPickedCell(const CPaintCell* picked, CLoadCell* entry, i32 index) override;
    // The base's smoothing of the load across the head, bit for bit.
    void SmoothLoad() override;
    void PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage) override;
    u32 GetProperties(vCArray<CToolProperty*>* list) override;
    u32 SetProperty(u32 id, f32 value) override;
    f32 GetProperty(u32 id) const override;

    // The current colour with its alpha thinned for a dilution above 0.5.
    CPixel DilutedColour(CPixel colour) const;

    f32 loadAmount { 0.5f };
    f32 dilution { 0.25f };
    f32 streakScale { 0.0f };
    u32 dryDeposit { 0 };

private:
    // The paint an entry with reserve x lays down at this dab.
    i32 Deposit(f32 x, f32 cap, f32 b, f32 f) const;
    f32 DepositCap() const;
    // MixPickedCell once the amount laid down and the pick-up strengths are
    // known: the entry's reserve word, colour, level and gloss.
    void FinishMix(CLoadCell* entry, const CPaintCell& cell, i64 reserve, i64 wetPaint, i32 laid, i32 pickA,
        i32 pickB, f32 a, f32 m);
    // The pick-up of one dab, MixPickedCell for every entry in stages that
    // run across all 120 entries, so their independent work overlaps.
    void MixLeadingEdge(const CPaintCell* cells, const u8* onLayer);
    // Shapes the coverage at the ends of first, closing and single dabs;
    // a single dab also gets its relief from noise into `load`.
    f32 ShapeEnds(f32 pa, f32 u, f32 v, f32 headWidth, f32 h4, f32 t2, CPaintCell* load);
};
