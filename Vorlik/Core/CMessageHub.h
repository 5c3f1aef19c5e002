#pragma once

#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCCmdTarget.h"

// The list of objects that want the application's broadcasts, in the order
// they were added. The hub does not own its receivers. A receiver may be
// added more than once and is then offered each broadcast once per entry.
//
// Receivers may come and go while a broadcast runs: the hub reads the number
// of receivers again at every step, one added meanwhile is offered the rest
// of the broadcast, and one removed (or destroyed) meanwhile is neither
// called afterwards nor makes the broadcast skip the receiver after it.
class CMessageHub : public vCCmdTarget {
public:
    vCArray<vCCmdTarget*> receivers;

    CMessageHub();
    ~CMessageHub() override;

    // Offers the broadcast to each receiver in order; the first non-zero
    // answer ends it and is returned; 0 when all answered 0 or there are none.
    u32 Notify(vMessageID messageID, vCCmdTarget* sender, i64 param) override;

    // Appends a receiver; 5 when the list cannot grow (nothing is added).
    eResult AddReceiver(vCCmdTarget* receiver);
    // Removes the first entry of receiver; nothing when it is absent.
    void RemoveReceiver(vCCmdTarget* receiver);

    // Removes every entry of receiver from every hub; a target's destructor
    // calls it.
    static void ForgetReceiverEverywhere(vCCmdTarget* receiver);

private:
    // The place of a running broadcast; broadcasts may nest.
    struct Walk {
        i32 index;
        Walk* outer;
    };

    void RemoveEntry(i32 index);

    Walk* m_walks { nullptr };
    // Every hub in existence, so a dying receiver can leave all of them.
    CMessageHub* m_nextHub { nullptr };
    CMessageHub* m_previousHub { nullptr };
};
