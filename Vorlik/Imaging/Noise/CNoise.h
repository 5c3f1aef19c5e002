#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Imaging/Resources/CGradient.h"
#include "Vorlik/Imaging/Noise/NoiseBlend.h"
#include "Vorlik/Imaging/Noise/NoiseKinds.h"

class CImNav16;
class vCStream;

// How a rendered texture is laid into the image's existing values.
enum eNoiseBlend : i32 {
    eNoiseBlendNone = -1,
    eNoiseBlendNormal = 0,
    eNoiseBlendAdd = 1,
    eNoiseBlendSubtract = 2,
    eNoiseBlendMultiply = 3,
    eNoiseBlendDifference = 4,
    eNoiseBlendInverseDifference = 5,
    eNoiseBlendAverage = 6,
    eNoiseBlendLighten = 7,
    eNoiseBlendDarken = 8,
    eNoiseBlendOverlay = 9,
    // The noise is sampled at a point moved along the slope of the image.
    eNoiseBlendRefract = 10,
    // A second, randomly chosen kind gates where the noise is laid.
    eNoiseBlendMask = 11,
    // The noise is sampled at a point moved by the pixel's own value.
    eNoiseBlendWarp = 12,
};

// The Randomise flag bits.
enum eNoiseRandomise : u32 {
    eRandomiseScale = 0x01,
    eRandomiseAngle = 0x02,
    eRandomisePan = 0x04,
    eRandomiseGradient = 0x08,
    eRandomiseType = 0x10,
    eRandomiseBlend = 0x20,
};

// A procedural texture: one of the noise kinds placed by scale, rotation and
// pan, seeded, mapped through a grey gradient and blended into a 16-bit
// image. It saves itself as a 'nois' chunk of tagged fields.
//
// The first CNoise constructed fills the process-wide gradient vectors of
// the gradient-noise kinds. Rendering loads the process-wide NoiseSeed from
// `seed`; nothing here is safe to use from more than one thread.
class CNoise : public vCBaseObject {
public:
    static constexpr u32 kChunkTag = 0x6E6F6973; // 'nois'

    CNoise();
    virtual ~CNoise();

    CNoise(const CNoise&) = delete;
    CNoise& operator=(const CNoise& other);

    // The kind of type 0..37; any other type leaves no kind, and such an
    // object renders nothing.
    void SetType(i32 type);
    void SetBlend(i32 mode);
    // Set one scale and keep the other within a factor of 30 of it.
    void SetScaleX(f32 value);
    void SetScaleY(f32 value);

    // Fills the navigator's pixels with the texture. The view is viewWidth ×
    // viewHeight at `zoom`, and the navigator's first pixel sits at (left,
    // top) of it. With replace set the mapped values are written as they are.
    // 5 when the refract row buffer cannot be allocated (the image is then
    // untouched); 0 otherwise, also when there is no kind to render.
    eResult Render(CImNav16* target, f32 zoom, f32 viewWidth, f32 viewHeight, f32 left, f32 top, u32 replace);

    // Perturbs the parameters the flag bits select by up to `amount` (0..1).
    eResult Randomise(u32 flags, f32 amount);

    virtual eResult Read(vCStream* stream);
    virtual eResult Write(vCStream* stream);

    f32 scaleX { 0.1f };
    f32 scaleY { 0.1f };
    f32 angle { 0.0f };
    u32 seed[2] { 0, 0 };
    u32 active { 1 };
    f32 panX { 0.0f };
    f32 panY { 0.0f };
    CGradient gradientMap;
    f32 blendAmount { 1.0f };
    i32 type { 4 };
    i32 secondType { -1 };
    i32 blend { eNoiseBlendNormal };
    u32 dirty { 1 };
    NoiseKindFunc noiseFunc { nullptr };
    NoiseBlendFunc blendOp { nullptr };
    NoiseKindFunc secondNoiseFunc { nullptr };

private:
    struct Placement;
    u32 MapValue(u32 n) const;
    eResult RenderDisplaced(CImNav16* target, const Placement& at, u32 amount);
    void RenderMasked(CImNav16* target, const Placement& at, u32 amount);
    void RenderBlended(CImNav16* target, const Placement& at, NoiseBlendFunc op, u32 amount);
    void RandomiseScale(f32 amount);
    void RandomiseAngle(f32 amount);
    void RandomisePan(f32 amount);
    eResult RandomiseGradient(f32 amount);
    void RandomiseType(u32 flags, f32 amount);
    void RandomiseBlend(u32 flags, f32 amount);
};
