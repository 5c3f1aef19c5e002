/*
 * Routes directed messages to the view and application targets, held here as two process-wide
 * pointers. The sends and queries all pass through Deliver, which calls the target's HandleMessage
 * with isSet 1 or 0. The base handlers leave every message unhandled, so a derived class overrides
 * only what it answers.
 */
#include "Vorlik/Core/vCCmdTarget.h"

#include "Vorlik/Core/CMessageHub.h"

namespace {

vCCmdTarget* gViewTarget = nullptr;
vCCmdTarget* gAppTarget = nullptr;

u32 Deliver(vCCmdTarget* target, vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet)
{
    // With no target set the message counts as not handled, so a query leaves the sender's
    // variable as it was.
    if (!target)
        return eSuccess;
    return target->HandleMessage(messageID, sender, param, isSet);
}

}

vCCmdTarget::~vCCmdTarget()
{
    // One object may hold both roles, so each pointer is tested on its own.
    if (gViewTarget == this)
        gViewTarget = nullptr;
    if (gAppTarget == this)
        gAppTarget = nullptr;
    if (m_hubEntries > 0)
        CMessageHub::ForgetReceiverEverywhere(this);
}

u32 vCCmdTarget::Notify(vMessageID, vCCmdTarget*, i64)
{
    return eSuccess;
}

u32 vCCmdTarget::SendToView(vMessageID messageID, vCCmdTarget* sender, i64 param)
{
    return Deliver(gViewTarget, messageID, sender, param, 1);
}

u32 vCCmdTarget::SendToApp(vMessageID messageID, vCCmdTarget* sender, i64 param)
{
    return Deliver(gAppTarget, messageID, sender, param, 1);
}

u32 vCCmdTarget::QueryView(vMessageID messageID, vCCmdTarget* sender, i64 param)
{
    return Deliver(gViewTarget, messageID, sender, param, 0);
}

u32 vCCmdTarget::QueryApp(vMessageID messageID, vCCmdTarget* sender, i64 param)
{
    return Deliver(gAppTarget, messageID, sender, param, 0);
}

u32 vCCmdTarget::HandleMessage(vMessageID, vCCmdTarget*, i64, u32)
{
    return eSuccess;
}

void vCCmdTarget::SetViewTarget(vCCmdTarget* target)
{
    gViewTarget = target;
}

void vCCmdTarget::SetAppTarget(vCCmdTarget* target)
{
    gAppTarget = target;
}

vCCmdTarget* vCCmdTarget::GetViewTarget()
{
    return gViewTarget;
}

vCCmdTarget* vCCmdTarget::GetAppTarget()
{
    return gAppTarget;
}
