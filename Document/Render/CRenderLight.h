#pragma once

#include "Vorlik/Core/CFloatVector3.h"
#include "Vorlik/Core/Types.h"

// Scales the vector to length 1 when its length is above 0.
void NormaliseVector3(CFloatVector3* v);
// The surface normal of a height gradient: (dx, dy, -112680) over its
// length, worked in double and stored as floats; (0, 0, -1) when flat.
CFloatVector3 NormalFromGradient(f64 dx, f64 dy);

// One light of the renderer. Only the alpha byte of the colour is used, as
// the diffuse intensity. A normal's y and z run opposite to the light's: a
// direction with positive y comes from the top of the picture and one with
// positive z from the viewer.
class CRenderLight {
public:
    CRenderLight();
    void CopyFrom(const CRenderLight& other) { *this = other; }
    void SetDirection(const CFloatVector3& v);
    void SetDirection(f32 x, f32 y, f32 z);
    f32 DiffuseTerm(const CFloatVector3& normal) const;
    // A rational stand-in for d^n, d the normal's agreement with the half
    // vector: d / (n - d n + d), scaled.
    f32 SpecularTerm(const CFloatVector3& normal) const;

    u32 colour { 0x80FFFFFF };
    CFloatVector3 halfVector;
    CFloatVector3 direction;
    u32 shininess { 32 };
    u32 specularLevel { 128 };
    f32 shininessF { 32.0f };
    f32 specularScale { 32.0f };
};
