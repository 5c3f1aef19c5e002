#pragma once

#include <deque>

#include "Vorlik/Platform/vInputEvent.h"
#include "Vorlik/Platform/vInputState.h"

// Every window's input passes here. Each event is recorded in the held
// state at once; it then goes to its window's sink, unless the main loop is
// being pumped from inside the program (a tracking loop waiting for a
// release): then it is queued, and delivered when control is back in the
// main loop, in the order it came.
class vInputRouter {
public:
    // The process's router.
    static vInputRouter& Get();

    void Post(vInputSink* sink, const vInputEvent& event);

    // Pumping: nested calls count.
    void BeginPump() { ++m_pumpDepth; }
    void EndPump() { --m_pumpDepth; }
    bool IsPumping() const { return m_pumpDepth > 0; }

    // Delivers what was queued; does nothing while pumping.
    void DeliverQueued();
    bool HasQueued() const { return !m_queue.empty(); }
    // A tracking loop that must follow every sample (a stroke) takes the
    // queued pointer events (buttons and motion) itself, oldest first; the
    // other events stay queued in their order. False when none is queued.
    bool TakeQueuedPointer(vInputEvent& event);
    bool HasQueuedPointer() const;
    // Drops the queued pointer events (buttons and motion), as a stroke does
    // when it ends so its samples start nothing new.
    void FlushPointerEvents();
    // Drops the queued key presses and repeats, as a held-key loop does
    // when it ends: keys pressed while it held the input must not act late.
    void FlushKeyDownEvents();
    // Drops everything queued, close requests included: input that came
    // while the program could not take any (the start-up splash).
    void DropQueued() { m_queue.clear(); }
    // A loop of its own that holds a window's input while it pumps (a
    // message shown over the content) takes that window's queued events,
    // oldest first; false when none is queued for `sink`.
    bool TakeQueuedFor(vInputSink* sink, vInputEvent& event);
    // A window that goes away takes its queued events with it.
    void ForgetSink(vInputSink* sink);

    // How many times the buttons went down or up (or were let go with the
    // focus) since the process began: a pump that sees it change stops
    // there, so a loop holding a press finds the pointer where its button
    // went up, not where later input of the same burst took it.
    u32 ButtonChanges() const { return m_buttonChanges; }

    vInputState& State() { return m_state; }
    const vInputState& State() const { return m_state; }

    // For tests: forget everything.
    void Reset();

private:
    struct Queued {
        vInputSink* sink;
        vInputEvent event;
    };

    vInputState m_state;
    std::deque<Queued> m_queue;
    int m_pumpDepth { 0 };
    bool m_delivering { false };
    u32 m_buttonChanges { 0 };
};

// Keeps the router pumping for a scope.
class vPumpScope {
public:
    vPumpScope() { vInputRouter::Get().BeginPump(); }
    ~vPumpScope() { vInputRouter::Get().EndPump(); }
    vPumpScope(const vPumpScope&) = delete;
    vPumpScope& operator=(const vPumpScope&) = delete;
};
