/*
 * Keeps a tool's shared settings within range, answers the messages that read or change them, and
 * writes and reads them as a block in a stream. A size message goes through SetSize, which clamps
 * the value and then calls MarkDirty, so the dirty flag is raised and the derived class's
 * RebuildTip runs on the new size. The block is the tool's id followed by two parts, the common
 * fields and the derived class's own, each led by its byte length. SaveSettings and LoadSettings
 * must keep the same field order, since the fields carry no tags.
 */
#include "Tools/Base/CToolBase.h"

#include <cmath>

#include "Document/Canvas/vCBackboneServices.h"
#include "Tools/Base/ToolHooks.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStream.h"

namespace {
// The common part of a settings block as written: stroke count, size,
// mirrored, painted length, pressure response, reload on colour.
constexpr i32 kCommonLength = 24;

f32 ClampUnit(f32 value)
{
    // The test is negated so that a value that is not a number fails the comparison and comes out
    // as 0.
    if (!(value > 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}
}

CToolBase::CToolBase()
{
    previousHead.grainLow = -1;
    previousHead.grainHigh = -1;
}

CToolBase::~CToolBase() = default;

u32 CToolBase::HandleMessage(vMessageID message, vCCmdTarget*, i64 param, u32 isSet)
{
    void* data = reinterpret_cast<void*>(param);
    switch (message) {
    case kColourChangedMessage:
        dirty = 1;
        return 0;
    case kMinSizeMessage:
        if (data)
            *static_cast<f32*>(data) = GetMinSize();
        return 0;
    case kMaxSizeMessage:
        if (data)
            *static_cast<f32*>(data) = GetMaxSize();
        return 0;
    case kToolSizeMessage:
        // One message serves both ways: with isSet the value goes in through SetSize and its
        // clamping, otherwise the size is written back through the same pointer.
        if (data && isSet)
            SetSize(*static_cast<f32*>(data));
        else if (data)
            *static_cast<f32*>(data) = GetSize();
        return 0;
    case kPropertyListMessage:
        return data ? GetProperties(static_cast<vCArray<CToolProperty*>*>(data)) : 0;
    case kPropertyValueMessage: {
        if (!data)
            return 0;
        CToolPropertyValue* value = static_cast<CToolPropertyValue*>(data);
        if (isSet)
            return SetProperty(value->id, value->value);
        value->value = GetProperty(value->id);
        return 0;
    }
    case kResetToolMessage:
        ResetDefaults();
        return 0;
    default:
        return 0;
    }
}

u32 CToolBase::ResetDefaults()
{
    pressureResponse = 0.5f;
    RebuildTip();
    return 0;
}

void CToolBase::MarkDirty()
{
    dirty = 1;
    RebuildTip();
}

void CToolBase::SetSize(f32 value)
{
    // A value that is not a number leaves the size as it was.
    if (std::isnan(value))
        return;
    size = value <= 0.01f ? 0.01f : (value > 10.0f ? 10.0f : value);
    MarkDirty();
}

f32 CToolBase::GetDabSize(f32)
{
    f32 low = GetMinSize();
    // Pressure plays no part in this base form. With a minimum of 2 and a maximum of 12, size 0.5
    // gives 7; SetSize lets sizes run to 10, so 1.5 gives 17, beyond the maximum.
    return low + (GetMaxSize() - low) * size;
}

void CToolBase::SetPressureResponse(f32 response)
{
    if (std::isfinite(response))
        pressureResponse = response;
}

void CToolBase::SetReloadOnColour(bool reload)
{
    reloadOnColour = reload ? 1 : 0;
    if (reload)
        dirty = 1;
}

void CToolBase::SetPaintedLength(f32 length)
{
    // The range is tested before the cast because converting a float that does not fit u32 is
    // undefined. The fraction is dropped, so 7.9 is kept as 7.
    if (std::isfinite(length) && length >= 0.0f && length < 4294967296.0f)
        paintedLength = u32(length);
}

CPixel CToolBase::GetCurrentColour()
{
    vCBackboneServices* backbone = GetToolBackbone();
    return backbone ? backbone->GetColour() : CPixel { 0xFF000000 };
}

f32 CToolBase::GetColourValue()
{
    vCBackboneServices* backbone = GetToolBackbone();
    return backbone ? backbone->GetColourValue() : 0.0f;
}

u32 CToolBase::GetProperties(vCArray<CToolProperty*>*) { return 0; }

u32 CToolBase::SetProperty(u32, f32) { return 0; }

f32 CToolBase::GetProperty(u32) const { return 0.0f; }

eResult CToolBase::SaveOwnSettings(vCStream*) { return eSuccess; }

eResult CToolBase::LoadOwnSettings(vCStream*, i32) { return eSuccess; }

eResult CToolBase::SaveSettings(vCStream* stream)
{
    eResult r = stream->WriteLong(toolID);
    i64 p1 = stream->GetPosition();
    // The length is not known until the fields are written, so a zero holds its place and p1
    // remembers where to come back.
    if (r == eSuccess)
        r = stream->WriteLong(0);
    if (r == eSuccess)
        r = stream->WriteLong(strokeCount);
    if (r == eSuccess)
        r = stream->WriteFloat(size);
    if (r == eSuccess)
        r = stream->WriteBool(mirrored);
    if (r == eSuccess)
        r = stream->WriteLong(i32(paintedLength));
    if (r == eSuccess)
        r = stream->WriteFloat(pressureResponse);
    if (r == eSuccess)
        r = stream->WriteBool(reloadOnColour);
    if (r != eSuccess)
        return r;
    i64 p2 = stream->GetPosition();
    // The length leaves out its own four bytes: with p1 at 4 and 24 bytes of fields, p2 is 32 and
    // 24 is written. The seek back to p2 must come before the second placeholder, or that would
    // land on the first field.
    if ((r = stream->Seek(p1)) != eSuccess || (r = stream->WriteLong(i32(p2 - p1 - 4))) != eSuccess
        || (r = stream->Seek(p2)) != eSuccess || (r = stream->WriteLong(0)) != eSuccess)
        return r;
    if ((r = SaveOwnSettings(stream)) != eSuccess)
        return r;
    i64 p3 = stream->GetPosition();
    if ((r = stream->Seek(p2)) != eSuccess || (r = stream->WriteLong(i32(p3 - p2 - 4))) != eSuccess)
        return r;
    // Filling in the length left the stream in the middle of the block; what is written next has
    // to follow its end.
    return stream->Seek(p3);
}

eResult CToolBase::LoadSettings(vCStream* stream)
{
    i32 id = 0;
    eResult r = stream->ReadLong(id);
    if (r != eSuccess)
        return r;
    if (id != toolID)
        return eFileIOError;
    i32 length = 0;
    if ((r = stream->ReadLong(length)) != eSuccess)
        return r;
    i64 start = stream->GetPosition();
    i64 streamLength = stream->GetLength();
    // A common length that points before its own start or past the stream's
    // end is damage, not an older or newer writer.
    if (length < 0 || start + i64(length) > streamLength)
        return eInvalidFile;
    if ((r = stream->ReadLong(strokeCount)) != eSuccess)
        return r;
    // A later field is read only while the stream stands before the common part's end, so a
    // shorter block leaves the remaining settings as they were. A length of 8 covers the stroke
    // count and the size alone.
    auto more = [&] { return stream->GetPosition() - start < i64(length); };
    f32 value = 0.0f;
    u32 flag = 0;
    if (more()) {
        if ((r = stream->ReadFloat(value)) != eSuccess)
            return r;
        // A size that is not a number leaves the size as it was.
        if (!std::isnan(value))
            size = !(value > 0.0f) ? 0.0f : (value > 10.0f ? 10.0f : value);
    }
    if (more()) {
        if ((r = stream->ReadBool(flag)) != eSuccess)
            return r;
        mirrored = flag;
    }
    if (more()) {
        i32 painted = 0;
        if ((r = stream->ReadLong(painted)) != eSuccess)
            return r;
        // SaveSettings wrote the unsigned word as signed; the cast brings it back, so 3000000000,
        // stored as -1294967296, returns unchanged.
        paintedLength = u32(painted);
    }
    if (more()) {
        if ((r = stream->ReadFloat(value)) != eSuccess)
            return r;
        if (!std::isnan(value))
            pressureResponse = value;
    }
    // This runs even when the block had no such field, since SetPressureResponse accepts finite
    // values outside 0 to 1.
    pressureResponse = ClampUnit(pressureResponse);
    if (more()) {
        if ((r = stream->ReadBool(flag)) != eSuccess)
            return r;
        reloadOnColour = flag;
    }
    reloadOnColour = reloadOnColour ? 1 : 0;
    // Passes over fields of a longer common part that are not known here, so that the own length
    // is read from its right place.
    if ((r = stream->Seek(start + length)) != eSuccess)
        return r;
    i32 own = 0;
    if ((r = stream->ReadLong(own)) != eSuccess)
        return r;
    i64 ownStart = stream->GetPosition();
    if (own < 0 || ownStart + i64(own) > stream->GetLength())
        return eInvalidFile;
    // With an empty own part LoadOwnSettings is not called, and the tool's own settings stay as
    // they are.
    if (own != 0) {
        // The tool reads its own part from a copy of exactly those bytes,
        // so no tool's reader can run past the block.
        CMemBlock block(own);
        if (!block.data)
            return eOutOfMemory;
        i32 got = 0;
        if ((r = stream->Read(block.data, own, &got)) != eSuccess)
            return r;
        if (got != own)
            return eFileIOError;
        // The stream is built on block's address, so block is declared first and destroyed last.
        vCMemFile ownStream(&block);
        if ((r = LoadOwnSettings(&ownStream, own)) != eSuccess)
            return r;
    }
    return stream->Seek(ownStart + own);
}

void MergeDirty(CIntRect* dirty, const CIntRect& r)
{
    // An empty rectangle is replaced rather than united, so its coordinates cannot stretch the
    // result.
    if (dirty->IsEmpty())
        *dirty = r;
    else if (!r.IsEmpty())
        dirty->Union(r);
}
