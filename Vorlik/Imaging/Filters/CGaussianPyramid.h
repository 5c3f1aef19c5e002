#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCBaseObject.h"

class CImage;
class CImNav;

// Successively halved copies of a 32-bit image, so that it can be drawn
// minified without aliasing. Each level is the one above reduced by the
// separable five-tap generating kernel of Burt and Adelson, in integer fixed
// point, keeping every second row and column. Level k is 2^-(k+1) of the
// source size; the last level has a side of exactly 1.
class CGaussianPyramid : public vCBaseObject {
public:
    static constexpr i32 kMaxLevels = 24;

    CGaussianPyramid();
    virtual ~CGaussianPyramid();
    CGaussianPyramid(const CGaussianPyramid&) = delete;
    CGaussianPyramid& operator=(const CGaussianPyramid&) = delete;

    // The kernel's parameter a; 0.5 gives the binomial weights 1/4, 1/2, 1/4.
    void SetKernel(f32 a);
    // Discards the old levels and reduces new ones from source. A null source
    // leaves the pyramid empty (0); one without pixels or with a side below 1
    // answers 25. A failure leaves the pyramid empty.
    eResult Build(CImage* source);
    // The level to sample when drawing at scale (0.5 or less): the smallest
    // level still at least scale times the source. Null for scales that have
    // no level: above 0.5, not positive, or past the last level built.
    CImage* GetLevel(f32 scale) const;
    // Nested locking of every level through navigators (levelNav); 25 when a
    // level cannot be locked.
    eResult LockLevels();
    void UnlockLevels();
    void ReleaseNavigators();
    void Clear();
    // One reduce step. dst must measure ((src width + 1) / 2) by ((src height
    // + 1) / 2); scratch, at least (src width + 1) by (src height + 1), holds
    // the horizontal pass as 16-bit sums.
    eResult Reduce(const CImage* src, CImage* dst, CImage* scratch) const;

    CImage* level[kMaxLevels] {};
    CImNav* levelNav[kMaxLevels] {};
    i32 lockCount { 0 };
    i32 levelCount { 0 };
    i32 width { 0 };
    i32 height { 0 };
    // Three {centre, near, far} triples each: an interior centre, a centre
    // with two taps missing on one side, a centre with one tap missing. The
    // row weights total 257 (so 255 maps to 65535), the column weights 256.
    i32 rowKernel[9] {};
    i32 columnKernel[9] {};
    f32 kernelParameter { 0.5f };

private:
    void DeleteLevels();
    eResult MakeLevels(i32 w, i32 h);
};
