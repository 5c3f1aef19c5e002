#pragma once

#include <functional>
#include <vector>

#include "support/document/SamplePresentLog.h"
#include "support/widgets/TestRootWidget.h"

// The test root, telling a SamplePresentLog what it is asked to redraw and
// what each blit shows, and a listener what each blit shows.
class LoggedRoot final : public TestRootWidget {
public:
    using TestRootWidget::TestRootWidget;

    SamplePresentLog* log { nullptr };
    std::function<void(const CIntRect&, SamplePresentLog::Clock::time_point)> onShown;

    eResult InvalidateRect(const CIntRect& local, u32 redraw) override
    {
        if (log)
            log->Dirty(local & CIntRect(0, 0, GetWidth(), GetHeight()), SamplePresentLog::Clock::now());
        return TestRootWidget::InvalidateRect(local, redraw);
    }
    void Blit() override
    {
        std::vector<CIntRect> shown = renderOnBlit ? DirtyRects() : std::vector<CIntRect> {};
        TestRootWidget::Blit();
        SamplePresentLog::Clock::time_point now = SamplePresentLog::Clock::now();
        for (const CIntRect& r : shown) {
            if (log)
                log->Present(r, now);
            if (onShown)
                onShown(r, now);
        }
    }
};
