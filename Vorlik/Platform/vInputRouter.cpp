/*
 * Records each input event in the held state, then hands it to its sink at once or queues it.
 * Events queue while a pump is open or older ones still wait, which keeps them in order. EndPump
 * only lowers the depth, so what was queued stays until DeliverQueued is called or a later
 * deliverable event is posted.
 */
#include "Vorlik/Platform/vInputRouter.h"

#include <algorithm>

#include "Vorlik/Platform/vPlatform.h"

vInputRouter& vInputRouter::Get()
{
    static vInputRouter router;
    return router;
}

void vInputRouter::Post(vInputSink* sink, const vInputEvent& posted)
{
    // Whatever the input changes is looked at by the coming beats.
    if (vPlatform* platform = vPlatform::Get())
        platform->WakeHeartbeat();
    vInputEvent event = posted;
    // This must come before Record, which clears the button's held bit: a release whose bit is
    // already clear is not completed.
    m_state.CompleteRelease(event);
    m_state.Record(event);
    if (event.kind == eInputKind::kButtonDown || event.kind == eInputKind::kButtonUp
        || event.kind == eInputKind::kFocusOut)
        ++m_buttonChanges;
    // Lone modifiers and keys without a code change only the held state.
    bool undelivered = (event.kind == eInputKind::kKeyDown || event.kind == eInputKind::kKeyUp) && event.keyCode == 0;
    // The event has been recorded by now, so the held state is right even when no sink hears of
    // it.
    if (!sink || undelivered)
        return;
    if (IsPumping() || !m_queue.empty()) {
        m_queue.push_back({ sink, event });
        DeliverQueued();
        return;
    }
    sink->OnInput(event);
}

void vInputRouter::DeliverQueued()
{
    // A sink may pump while it handles an event; what arrives then is queued
    // behind and delivered by this same loop, not by a nested one.
    if (IsPumping() || m_delivering)
        return;
    m_delivering = true;
    while (!m_queue.empty() && !IsPumping()) {
        // The entry is copied and removed before the call, because the sink may itself take, drop
        // or post events, and a reference into the queue could then dangle.
        Queued next = m_queue.front();
        m_queue.pop_front();
        next.sink->OnInput(next.event);
    }
    m_delivering = false;
}

bool vInputRouter::TakeQueuedPointer(vInputEvent& event)
{
    auto found = std::find_if(m_queue.begin(), m_queue.end(), [](const Queued& queued) { return queued.event.IsPointer(); });
    if (found == m_queue.end())
        return false;
    event = found->event;
    m_queue.erase(found);
    return true;
}

bool vInputRouter::HasQueuedPointer() const
{
    return std::any_of(m_queue.begin(), m_queue.end(), [](const Queued& queued) { return queued.event.IsPointer(); });
}

void vInputRouter::FlushPointerEvents()
{
    std::erase_if(m_queue, [](const Queued& queued) { return queued.event.IsPointer(); });
}

void vInputRouter::FlushKeyDownEvents()
{
    std::erase_if(m_queue, [](const Queued& queued) { return queued.event.kind == eInputKind::kKeyDown; });
}

bool vInputRouter::TakeQueuedFor(vInputSink* sink, vInputEvent& event)
{
    auto found = std::find_if(m_queue.begin(), m_queue.end(), [sink](const Queued& queued) { return queued.sink == sink; });
    if (found == m_queue.end())
        return false;
    event = found->event;
    m_queue.erase(found);
    return true;
}

void vInputRouter::ForgetSink(vInputSink* sink)
{
    // The queue holds plain pointers, so this has to run before the sink is destroyed, or
    // DeliverQueued would call a dead object.
    std::erase_if(m_queue, [sink](const Queued& queued) { return queued.sink == sink; });
}

void vInputRouter::Reset()
{
    m_queue.clear();
    m_state = vInputState();
    m_pumpDepth = 0;
    m_buttonChanges = 0;
    m_delivering = false;
}
