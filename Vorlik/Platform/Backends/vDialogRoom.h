#pragma once

#include <cstddef>

// Address space held back for the toolkit's dialogs. GLib ends the process
// when one of its own allocations fails, so a file chooser or an alert
// built once the address space is used up would end the program and the
// unsaved painting with it. The program holds a reserve of address space
// (mapped without access, so it costs no memory) and gives it back while a
// dialog is built and runs: whatever else has used up the room, the dialog
// finds the reserve's. Once the dialog is gone the reserve is taken again,
// as much of it as is free then; a reserve left short is grown back once a
// second from the main loop as room comes back, so that a dialog after the
// next spell of short memory finds the whole reserve again.
class vDialogRoom {
public:
    // Address space costs a 64-bit program nothing: the reserve is large
    // enough to cover what a limit set well below what the program holds
    // takes away.
    static constexpr size_t kReserveBytes = size_t(256) << 20;
    // What a file chooser and an alert need to be built, once the first of
    // each was prepared while there was room: a thread's stack or two and
    // their widgets, with a margin.
    static constexpr size_t kChooserBytes = size_t(32) << 20;
    static constexpr size_t kAlertBytes = size_t(16) << 20;
    // The print and page setup dialogs load the printing backends and
    // start their threads when first asked for: some 70 MB, with a margin.
    static constexpr size_t kPrintBytes = size_t(96) << 20;
    // Growing back between dialogs takes the rest of the reserve only when
    // this much more is free beside it: room that has just come back must
    // not be taken from under a save or a stroke that is using it.
    static constexpr size_t kGrowBackMargin = size_t(64) << 20;

    // Takes a reserve of `bytes` (giving back one held before); where that
    // much is not free, as much as is.
    static void Take(size_t bytes);
    // The size of the reserve held now.
    static size_t Held();
    // Gives the reserve back for good.
    static void Drop();
    // Whether `bytes` of address space are free now.
    static bool IsFree(size_t bytes);
    // Grows a reserve left short back to what Take asked for, in one
    // step, once that and kGrowBackMargin beside it are free (never giving
    // up what it holds); true once it is whole. Nothing changes while a
    // dialog runs.
    static bool TakeBack();
    // Whether a reserve left short is waiting in the main loop to grow
    // back.
    static bool IsGrowingBack();

    // While one lives the reserve is given back; the outermost one's end
    // takes it again.
    class Lend {
    public:
        explicit Lend(size_t needed);
        ~Lend();
        Lend(const Lend&) = delete;
        Lend& operator=(const Lend&) = delete;
        // Whether the `needed` bytes were free once the reserve was given
        // back: without them the dialog must not be built.
        bool HasRoom() const { return m_room; }

    private:
        bool m_room { false };
    };
};
