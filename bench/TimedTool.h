#pragma once

// A tool wrapped so that the time of each of its stroke calls is measured,
// for the benchmarks that put a preview's stroke beside something else. The
// time is the thread's CPU time, which a machine busy with other work does
// not stretch.

#include <algorithm>
#include <ctime>

#include "Document/Canvas/vCToolServices.h"

// A real tool behind the tool interface, with each stroke call timed; the
// longest is kept. The tool is deleted with the wrapper when it owns it.
class TimedTool final : public vCToolServices {
public:
    explicit TimedTool(vCToolServices* wrapped, bool owned = true)
        : tool(wrapped)
        , owns(owned)
    {
    }
    ~TimedTool() override
    {
        if (owns)
            delete tool;
    }
    TimedTool(const TimedTool&) = delete;
    TimedTool& operator=(const TimedTool&) = delete;

    template<typename Call>
    u32 Time(Call call)
    {
        const double start = CpuMilliseconds();
        u32 answer = call();
        longest = std::max(longest, CpuMilliseconds() - start);
        return answer;
    }
    u32 BeginStroke(CCanvas* c, CStrokeContext* t, const CStrokePoint* p) override
    {
        return Time([&] { return tool->BeginStroke(c, t, p); });
    }
    u32 ContinueStroke(CCanvas* c, CStrokeContext* t, const CStrokePoint* p, u32 f) override
    {
        return Time([&] { return tool->ContinueStroke(c, t, p, f); });
    }
    u32 EndStroke(CCanvas* c, CStrokeContext* t, const CStrokePoint* p) override
    {
        return Time([&] { return tool->EndStroke(c, t, p); });
    }

    u32 HandleMessage(vMessageID m, vCCmdTarget* s, i64 p, u32 set) override { return tool->HandleMessage(m, s, p, set); }
    u32 GetToolID() const override { return tool->GetToolID(); }
    void ResetStrokeCount() override { tool->ResetStrokeCount(); }
    void MarkDirty() override { tool->MarkDirty(); }
    void SetStrokeCount(u32 n) override { tool->SetStrokeCount(n); }
    void SetSize(f32 v) override { tool->SetSize(v); }
    f32 GetPressureResponse() const override { return tool->GetPressureResponse(); }
    void SetPressureResponse(f32 r) override { tool->SetPressureResponse(r); }
    bool IsCleanable() const override { return tool->IsCleanable(); }
    bool GetReloadOnColour() const override { return tool->GetReloadOnColour(); }
    void SetReloadOnColour(bool r) override { tool->SetReloadOnColour(r); }
    u32 GetMirrored() const override { return tool->GetMirrored(); }
    void SetMirrored(u32 m) override { tool->SetMirrored(m); }
    f32 GetPaintedLength() const override { return tool->GetPaintedLength(); }
    void SetPaintedLength(f32 l) override { tool->SetPaintedLength(l); }
    u32 GetPaintedLengthWord() const override { return tool->GetPaintedLengthWord(); }
    void SetPaintedLengthWord(u32 l) override { tool->SetPaintedLengthWord(l); }
    f32 GetProperty(u32 id) const override { return tool->GetProperty(id); }
    bool GetStrokePoint(CStrokePoint& p) const override { return tool->GetStrokePoint(p); }
    void SetStrokePoint(const CStrokePoint& p) override { tool->SetStrokePoint(p); }
    void GetRandomWords(u32* a, u32* b) const override { tool->GetRandomWords(a, b); }
    void SetRandomWords(u32 a, u32 b) override { tool->SetRandomWords(a, b); }
    void SetHeadCentres(const CFloatPoint& a, const CFloatPoint& b) override { tool->SetHeadCentres(a, b); }
    void SetTrackingStarted(u32 s) override { tool->SetTrackingStarted(s); }
    eResult SaveSettings(vCStream* s) override { return tool->SaveSettings(s); }
    eResult LoadSettings(vCStream* s) override { return tool->LoadSettings(s); }
    u32 PrepareStroke(CCanvas* c, const CStrokePoint* p) override { return tool->PrepareStroke(c, p); }

    static double CpuMilliseconds()
    {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
    }

    vCToolServices* tool;
    bool owns;
    double longest { 0 };
};
