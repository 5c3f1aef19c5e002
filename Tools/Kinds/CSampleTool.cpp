/*
 * Keeps the colour sampler's two switches and passes them between the tool, its settings stream
 * and the tool controls. Saving writes optionA and then optionB, and loading must read them in
 * that same order. Values from the stream or a control are reduced to 0 or 1.
 */
#include "Tools/Kinds/CSampleTool.h"

#include <cmath>

#include "Vorlik/Core/vCStream.h"

CSampleTool::CSampleTool()
    : CViewTool(kToolSampler)
{
}

u32 CSampleTool::ResetDefaults()
{
    optionA = 0;
    optionB = 1;
    return CToolBase::ResetDefaults();
}

eResult CSampleTool::SaveOwnSettings(vCStream* stream)
{
    eResult r = stream->WriteBool(optionA);
    return r != eSuccess ? r : stream->WriteBool(optionB);
}

eResult CSampleTool::LoadOwnSettings(vCStream* stream, i32 length)
{
    // An empty block keeps the current switches.
    if (length <= 0)
        return eSuccess;
    u32 a = 0;
    u32 b = 0;
    eResult r = stream->ReadBool(a);
    if (r != eSuccess)
        return r;
    optionA = a ? 1 : 0;
    if ((r = stream->ReadBool(b)) != eSuccess)
        return r;
    optionB = b ? 1 : 0;
    return eSuccess;
}

u32 CSampleTool::GetProperties(vCArray<CToolProperty*>* list)
{
    const struct {
        u32 id;
        u32 kind;
    } rows[] = { { kPropertyActiveLayerOnly, kToolPropertySwitch }, { kPropertySampleOptionB, kToolPropertySwitch },
        { kPropertyReset, kToolPropertyReset } };
    for (const auto& row : rows) {
        CToolProperty* property = new CToolProperty(row.id, row.kind);
        // The list holds plain pointers, so a property it could not take is deleted here.
        if (property && list->Add(property) != eSuccess)
            delete property;
    }
    return 0;
}

u32 CSampleTool::SetProperty(u32 id, f32 value)
{
    // A value that is not a number changes nothing.
    if (std::isnan(value))
        return 0;
    // Any non-zero value switches on: 0.25 stores 1, and GetProperty then returns 1.0.
    if (id == kPropertyActiveLayerOnly)
        optionA = value != 0.0f ? 1 : 0;
    else if (id == kPropertySampleOptionB)
        optionB = value != 0.0f ? 1 : 0;
    return 0;
}

f32 CSampleTool::GetProperty(u32 id) const
{
    if (id == kPropertyActiveLayerOnly)
        return optionA ? 1.0f : 0.0f;
    if (id == kPropertySampleOptionB)
        return optionB ? 1.0f : 0.0f;
    return 0.0f;
}
