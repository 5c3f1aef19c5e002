#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/CWindowBase.h"

namespace {

// The windows a pass visits: those listed when it began, each still listed
// when its turn comes (one the pass destroyed is skipped).
class CWindowPass {
public:
    CWindowPass()
    {
        const vCArray<CWindowBase*>& list = CWindowBase::GetWindowList();
        if (m_windows.SetSize(list.count) == eSuccess) {
            for (i32 i = 0; i < list.count; ++i)
                m_windows[i] = list[i];
        }
    }
    i32 Count() const { return m_windows.count; }
    CWindowBase* At(i32 index) const
    {
        CWindowBase* window = m_windows[index];
        return CWindowBase::IsRegistered(window) ? window : nullptr;
    }

private:
    vCArray<CWindowBase*> m_windows;
};

// Keeps the beat going while the application itself has something under
// way at the end of a beat, whichever way the beat ends.
class CBusyAfterBeat {
public:
    explicit CBusyAfterBeat(CAppBase& app)
        : m_app(app)
    {
    }
    ~CBusyAfterBeat()
    {
        if (m_app.quitFlag || !m_app.heartbeatEnabled || m_app.sockets.socketsActive
            || m_app.soundPlayer.voices.count > 0 || CWidget::DeferredWidgetCount() > 0)
            vHeartbeatDemand::Keep();
    }
    CBusyAfterBeat(const CBusyAfterBeat&) = delete;
    CBusyAfterBeat& operator=(const CBusyAfterBeat&) = delete;

private:
    CAppBase& m_app;
};

}

eResult CAppBase::Heartbeat(u32)
{
    CBusyAfterBeat busy(*this);
    // Widgets deleted inside their own events are freed here, outside every
    // event (nothing happens in a heartbeat nested in one).
    CWidget::FreeDeferredWidgets();
    UpdateCursor();
    if ((++tickCount & 0xFF) == 0)
        soundPlayer.Idle();
    CWindowPass pass;
    if (HasUpdateEvent() && GetMainWindow() && pass.Count() > 0) {
        for (i32 i = 0; i < pass.Count(); ++i) {
            if (CWindowBase* window = pass.At(i))
                window->OnUpdateEvent();
        }
    }
    if (quitFlag)
        return eSuccess;
    if (sockets.socketsActive)
        PollSockets();
    if (!heartbeatEnabled)
        return eHandled;
    eResult result = OnIdle();
    if (result != eSuccess)
        return result;
    for (i32 i = 0; i < pass.Count() && GetMainWindow(); ++i) {
        CWindowBase* window = pass.At(i);
        if (!window)
            continue;
        result = window->Heartbeat();
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

eResult CAppBase::Yield()
{
    eResult result = Heartbeat(0);
    return result == eHandled ? eSuccess : result;
}

void CAppBase::PollSockets() { sockets.PollSockets(); }
