#pragma once

#include "Vorlik/Core/Types.h"

// Whether the heartbeat may rest. With nothing under way the 10 ms beat only
// wakes the process, so the application's timer stops once a few beats in a
// row found nothing to do, and starts again at the next wake-up of the main
// loop (any input, I/O or timer of GLib's, or a pump of the loop).
//
// Work that needs the next beat says so at each beat (Keep): a fade, a
// slide, a press's repeat, a pending deletion, a socket. A widget whose
// heartbeat procedure is not listed as resting keeps the beat whenever the
// procedure runs; a listed one promises to call Keep itself for as long as
// it has something under way.
class vHeartbeatDemand {
public:
    using AnyProc = void (*)();
    // Beats in a row that kept nothing before the timer may rest.
    static constexpr u32 kQuietBeats = 3;

    static void Keep();
    // Whether anything kept the beat since the last one ended.
    static bool IsKept();
    // Lists a procedure that calls Keep while it needs beats.
    static void AddRestingProc(AnyProc proc);
    static bool IsRestingProc(AnyProc proc);
    template<typename Proc>
    static void AddResting(Proc proc)
    {
        AddRestingProc(reinterpret_cast<AnyProc>(proc));
    }
    // Ends one beat of the timer: true when this beat and the kQuietBeats - 1
    // before it kept nothing.
    static bool EndBeat();
    // The beat came back after a rest: count the quiet beats afresh.
    static void Restart();
};
