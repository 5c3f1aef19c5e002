#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCResourceObject.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class CImage;
class vCStream;
class vCString;
class vCResourceDirectory;

// One colour stop of a gradient.
struct CGradientPoint {
    CPixel colour { 0xFF000000 };
    f32 location { 0.0f };
};
static_assert(sizeof(CGradientPoint) == 8);

// A colour gradient: stops on 0.0..1.0, an interpolation mode, and a
// 4096-entry table of the colours at k / 4095 computed from the stops on
// demand. In grey mode the table holds 16-bit grey values with alpha
// (alpha << 24 | grey), which the noise textures map their values through.
//
// Every location is kept finite and inside 0..1 (a stop placed or read
// outside is pulled to the nearest end; a non-finite one is refused), so a
// location always maps to a table entry.
class CGradient : public vCResourceObject {
public:
    static constexpr u32 kResourceType = 0x67726164; // 'grad'
    static constexpr i32 kTableEntries = 4096;

    enum eInterpolation : i32 {
        eSmoothstep = -1,
        eLinear = 0,
        eCubic = 1,
    };

    CGradient(const CPixel& start, const CPixel& end);
    ~CGradient() override;

    CGradient(const CGradient&) = delete;
    CGradient& operator=(const CGradient& other);

    // Recomputes entries 0..4095 from the stops and clears dirty. Entry 4096
    // is a spare that no lookup reads.
    void BuildTable();

    // The colour at a 12.8 fixed-point table position (0..0xFFF00; larger
    // positions read the last entry).
    CPixel GetColourFixed(u32 pos);
    // The colour at pos of range; pos is held to 0..range and a range of 0
    // or less answers the first entry.
    CPixel GetColour(i32 pos, i32 range);

    // Fills the whole 32-bit image, one colour per column (or per row when
    // vertical), over a 4 × 4 checkerboard when checker is set. 5 when the
    // image cannot be locked.
    eResult Render(CImage* image, i32 vertical, i32 checker);

    // Places a stop and answers its index, or -1 when nothing was placed
    // (no stops, a location past the last stop, or a location that is not
    // a number).
    i32 SetPoint(const CPixel& colour, f32 location);
    i32 SetPoint(const CPixel& colour, i32 pos, i32 range);
    // The current colour (or its red, green and blue with the current alpha,
    // or the current colour with a given alpha) at a location.
    i32 AddPoint(f32 location);
    i32 AddPoint(const CPixel& colour, f32 location);
    i32 AddPoint(const CPixel& colour, i32 pos, i32 range);
    i32 AddPoint(u8 alpha, f32 location);
    void RemovePoint(i32 index);

    void SetGreyMode(u32 grey);
    void SetInterpolation(i32 mode);

    // Loads the 'grad' record with that id (or name) from a resource file:
    // its stops go on top of the ones the gradient has. A null stream means
    // the application's resource file.
    virtual eResult GetFromRes(vResourceID id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    virtual eResult GetFromRes(const vCString& name, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    // The 'grad' chunk of the toolkit's streams.
    virtual eResult Read(vCStream* stream);
    virtual eResult Write(vCStream* stream);
    // The body of a 'grad' record; every failure is reported to the user
    // before it is answered.
    virtual eResult ReadData(vCStream* stream);

    // A new gradient (opaque black to opaque white) loaded from the 'grad'
    // record, or null.
    static CGradient* CreateFromRes(vResourceID id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CGradient* CreateFromRes(const vCString& name, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    CPixel table[kTableEntries + 1] {};
    vCArray<CGradientPoint> points;
    u32 dirty { 1 };
    u32 greyMode { 0 };
    i32 interpolation { eLinear };

private:
    CPixel CurrentColourAt(f32 location);
    void FillSegment(i32 from, i32 len, CPixel prev, CPixel cur, CPixel next);
};

// A location kept to 0..1 (a number below 0 gives 0, above 1 gives 1).
f32 ClampGradientLocation(f32 location);
