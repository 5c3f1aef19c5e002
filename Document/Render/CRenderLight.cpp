/*
 * Turns height gradients into unit normals and works out how strongly one light shows on them;
 * SetDirection keeps the half vector in step with the direction, which the specular term relies
 * on.
 */
#include "Document/Render/CRenderLight.h"

#include <cmath>

void NormaliseVector3(CFloatVector3* v)
{
    f32 length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    if (length > 0.0f) {
        f32 scale = 1.0f / length;
        v->x *= scale;
        v->y *= scale;
        v->z *= scale;
    }
}

CFloatVector3 NormalFromGradient(f64 dx, f64 dy)
{
    CFloatVector3 n;
    if (dx == 0.0 && dy == 0.0) {
        n.Set(0.0f, 0.0f, -1.0f);
        return n;
    }
    // The constant is 112680 squared, the fixed z part.
    f64 length = std::sqrt(dx * dx + dy * dy + 12696782400.0);
    n.Set(f32(dx / length), f32(dy / length), f32(-112680.0 / length));
    return n;
}

CRenderLight::CRenderLight()
{
    SetDirection(-50.0f, 50.0f, 50.0f);
}

void CRenderLight::SetDirection(const CFloatVector3& v)
{
    direction = v;
    NormaliseVector3(&direction);
    halfVector = direction;
    // Adds the viewer's direction, (0, 0, 1).
    halfVector.z += 1.0f;
    NormaliseVector3(&halfVector);
}

void CRenderLight::SetDirection(f32 x, f32 y, f32 z)
{
    CFloatVector3 v;
    v.Set(x, y, z);
    SetDirection(v);
}

f32 CRenderLight::DiffuseTerm(const CFloatVector3& n) const
{
    f32 d = direction.x * n.x - direction.y * n.y - direction.z * n.z;
    return f32(colour >> 24) * (d > 0.0f ? d : 0.0f);
}

f32 CRenderLight::SpecularTerm(const CFloatVector3& n) const
{
    f32 d = halfVector.x * n.x - halfVector.y * n.y - halfVector.z * n.z;
    if (d <= 0.0f)
        return 0.0f;
    f32 e = shininessF;
    // With e and the scale both 32, d = 1 gives 32 and d = 0.5 only about 0.97.
    return d / (e - d * e + d) * specularScale;
}
