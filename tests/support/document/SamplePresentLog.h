#pragma once

#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/CRegion.h"

// Ties each sample of a replayed stroke to what the program dirtied while
// handling it, and times it to the presents that show that.
//
// A stroke step (one call of the tool's ContinueStroke) looks at one
// sample, found by its place in the view among the samples that have
// entered, from the one the last step looked at onwards (the stroke loop
// takes samples in order; a step at the same place again is a repeated
// look). What the window's root is told to redraw during a sample's first
// step is that sample's rectangle set; the sample is presented at the
// present that left no part of them unshown (a step's own presents count,
// but only once the step has ended with nothing more to show).
// A sample whose first step dirtied nothing (a brush thinned it, or its
// path still needed later samples) is not timed: it counts as painted
// later when a repeated look at it dirtied something, else as painted
// nothing.
class SamplePresentLog {
public:
    using Clock = std::chrono::steady_clock;

    struct Sample {
        CFloatPoint place;
        bool entered { false };
        bool looked { false };
        bool painted { false };
        bool paintedLater { false };
        bool presented { false };
        Clock::time_point enteredAt;
        Clock::time_point takenAt;
        // The first redraw its step asked for: the painting was done then.
        Clock::time_point dirtiedAt;
        Clock::time_point presentedAt;
        // The union of its step's rectangles, and what of them is not yet
        // presented.
        CIntRect dirtied;
        std::vector<CIntRect> unshown;
    };

    // The figures over the first `count` samples, in microseconds.
    struct Figures {
        std::vector<f64> latency;
        // From entry to the step that took it, from there to its first
        // redraw, and from there to its present.
        std::vector<f64> wait;
        std::vector<f64> paint;
        std::vector<f64> show;
        i64 paintedNothing { 0 };
        i64 paintedLater { 0 };
        i64 neverLooked { 0 };
        i64 unpresented { 0 };
        // Cells the root was told to redraw during steps, and cells the
        // window was given to show during steps.
        i64 dirtyArea { 0 };
        i64 presentArea { 0 };

        void Add(const Figures& more)
        {
            for (auto [to, from] : { std::pair { &latency, &more.latency }, std::pair { &wait, &more.wait },
                     std::pair { &paint, &more.paint }, std::pair { &show, &more.show } })
                to->insert(to->end(), from->begin(), from->end());
            paintedNothing += more.paintedNothing;
            paintedLater += more.paintedLater;
            neverLooked += more.neverLooked;
            unpresented += more.unpresented;
            dirtyArea += more.dirtyArea;
            presentArea += more.presentArea;
        }
    };

    explicit SamplePresentLog(const std::vector<CFloatPoint>& places, f32 tolerance = 0.5f)
        : m_samples(places.size()), m_tolerance(tolerance)
    {
        for (size_t i = 0; i < places.size(); ++i)
            m_samples[i].place = places[i];
    }

    void Enter(size_t index, Clock::time_point at)
    {
        if (index >= m_samples.size() || m_samples[index].entered)
            return;
        m_samples[index].entered = true;
        m_samples[index].enteredAt = at;
    }

    // A step begins on the sample at that view place; false when no entered
    // sample from the last one looked at onwards lies there.
    bool BeginStep(const CFloatPoint& at, Clock::time_point now)
    {
        m_inStep = true;
        m_stepSample = kNone;
        m_firstLook = false;
        for (size_t i = m_lastLooked == kNone ? 0 : m_lastLooked; i < m_samples.size(); ++i) {
            Sample& s = m_samples[i];
            if (!s.entered)
                break;
            if (std::fabs(s.place.x - at.x) > m_tolerance || std::fabs(s.place.y - at.y) > m_tolerance)
                continue;
            m_stepSample = i;
            m_firstLook = !s.looked;
            if (m_firstLook) {
                s.looked = true;
                s.takenAt = now;
            }
            m_lastLooked = i;
            return true;
        }
        return false;
    }

    void EndStep()
    {
        if (m_stepSample != kNone && m_firstLook) {
            Sample& s = m_samples[m_stepSample];
            if (s.painted && s.unshown.empty())
                s.presented = true;
        }
        m_inStep = false;
        m_stepSample = kNone;
    }

    bool InStep() const { return m_inStep; }

    // The root is told to redraw rect (in its own coordinates).
    void Dirty(const CIntRect& rect, Clock::time_point now)
    {
        if (!m_inStep || rect.IsEmpty())
            return;
        m_dirtyArea += i64(rect.Width()) * rect.Height();
        if (m_stepSample == kNone)
            return;
        Sample& s = m_samples[m_stepSample];
        if (!m_firstLook) {
            s.paintedLater = s.paintedLater || !s.painted;
            return;
        }
        if (!s.painted) {
            s.painted = true;
            s.dirtiedAt = now;
            s.dirtied = rect;
            m_open.push_back(m_stepSample);
        } else {
            s.dirtied = s.dirtied | rect;
        }
        s.unshown.push_back(rect);
    }

    // The window shows rect (in the root's coordinates).
    void Present(const CIntRect& rect, Clock::time_point now)
    {
        if (m_inStep && !rect.IsEmpty())
            m_presentArea += i64(rect.Width()) * rect.Height();
        size_t kept = 0;
        for (size_t n = 0; n < m_open.size(); ++n) {
            size_t index = m_open[n];
            Sample& s = m_samples[index];
            if (s.presented)
                continue;
            std::vector<CIntRect> left;
            for (const CIntRect& r : s.unshown) {
                CIntRect pieces[4];
                i32 count = RectDifference(r, rect, pieces);
                left.insert(left.end(), pieces, pieces + count);
            }
            s.unshown.swap(left);
            if (s.unshown.empty())
                s.presentedAt = now;
            bool stepOpen = m_inStep && index == m_stepSample && m_firstLook;
            if (s.unshown.empty() && !stepOpen)
                s.presented = true;
            // A sample whose step is still running may dirty more.
            if (!s.presented)
                m_open[kept++] = index;
        }
        m_open.resize(kept);
    }

    const std::vector<Sample>& Samples() const { return m_samples; }

    Figures Collect(size_t count) const
    {
        Figures f;
        f.dirtyArea = m_dirtyArea;
        f.presentArea = m_presentArea;
        auto micro = [](Clock::duration d) { return std::chrono::duration<f64, std::micro>(d).count(); };
        for (size_t i = 0; i < count && i < m_samples.size(); ++i) {
            const Sample& s = m_samples[i];
            if (!s.looked) {
                ++f.neverLooked;
                continue;
            }
            if (!s.painted) {
                ++(s.paintedLater ? f.paintedLater : f.paintedNothing);
                continue;
            }
            if (!s.presented) {
                ++f.unpresented;
                continue;
            }
            f.latency.push_back(micro(s.presentedAt - s.enteredAt));
            f.wait.push_back(micro(s.takenAt - s.enteredAt));
            f.paint.push_back(micro(s.dirtiedAt - s.takenAt));
            f.show.push_back(micro(s.presentedAt - s.dirtiedAt));
        }
        return f;
    }

private:
    static constexpr size_t kNone = size_t(-1);

    std::vector<Sample> m_samples;
    f32 m_tolerance;
    bool m_inStep { false };
    bool m_firstLook { false };
    size_t m_stepSample { kNone };
    size_t m_lastLooked { kNone };
    i64 m_dirtyArea { 0 };
    i64 m_presentArea { 0 };
    // Samples painted and not yet presented.
    std::vector<size_t> m_open;
};
