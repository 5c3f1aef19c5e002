#include "Vorlik/Core/CMessageHub.h"

namespace {

CMessageHub* gFirstHub = nullptr;

}

CMessageHub::CMessageHub()
{
    m_nextHub = gFirstHub;
    if (gFirstHub)
        gFirstHub->m_previousHub = this;
    gFirstHub = this;
}

CMessageHub::~CMessageHub()
{
    for (vCCmdTarget* receiver : receivers)
        --receiver->m_hubEntries;
    if (m_previousHub)
        m_previousHub->m_nextHub = m_nextHub;
    else
        gFirstHub = m_nextHub;
    if (m_nextHub)
        m_nextHub->m_previousHub = m_previousHub;
}

u32 CMessageHub::Notify(vMessageID messageID, vCCmdTarget* sender, i64 param)
{
    Walk walk { 0, m_walks };
    m_walks = &walk;
    u32 result = eSuccess;
    for (; walk.index < receivers.count; ++walk.index) {
        result = receivers[walk.index]->Notify(messageID, sender, param);
        if (result != eSuccess)
            break;
    }
    m_walks = walk.outer;
    return result;
}

eResult CMessageHub::AddReceiver(vCCmdTarget* receiver)
{
    eResult result = receivers.Add(receiver);
    if (result == eSuccess)
        ++receiver->m_hubEntries;
    return result;
}

void CMessageHub::RemoveReceiver(vCCmdTarget* receiver)
{
    for (i32 i = 0; i < receivers.count; ++i) {
        if (receivers[i] == receiver) {
            RemoveEntry(i);
            return;
        }
    }
}

void CMessageHub::RemoveEntry(i32 index)
{
    --receivers[index]->m_hubEntries;
    receivers.RemoveAt(index, 1);
    // A running broadcast at or past the removed entry steps back one, so
    // the receiver that moved into its place is not skipped. The one being
    // called stays at its index until its call returns and the loop moves on.
    for (Walk* walk = m_walks; walk; walk = walk->outer) {
        if (index <= walk->index)
            --walk->index;
    }
}

void CMessageHub::ForgetReceiverEverywhere(vCCmdTarget* receiver)
{
    for (CMessageHub* hub = gFirstHub; hub && receiver->m_hubEntries > 0; hub = hub->m_nextHub) {
        for (i32 i = hub->receivers.count - 1; i >= 0; --i) {
            if (hub->receivers[i] == receiver)
                hub->RemoveEntry(i);
        }
    }
}
