#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCBaseObject.h"

// A 32-bit message id.
using vMessageID = u32;

// The base of every object that takes part in messaging. A message is an id,
// a sender, a 64-bit parameter and, for directed messages, a set/get flag.
//
// Directed messages go to one of two process-wide targets: the view target
// (the root of the main window's widget tree) and the application target
// (the document controller). A send (isSet 1) carries a command or a notice;
// a query (isSet 0) carries the address of a variable of the sender, widened
// to 64 bits, into which the handler writes its answer.
//
// Broadcasts are offered to interested objects through Notify, in turn, until
// one answers non-zero (see CMessageHub).
//
// Results: 0 means not handled (delivery may go on), 2 (eHandled) means
// handled (delivery stops), anything else is an error code for the sender.
class vCCmdTarget : public vCBaseObject {
public:
    vCCmdTarget() = default;
    vCCmdTarget(const vCCmdTarget&) = delete;
    vCCmdTarget& operator=(const vCCmdTarget&) = delete;
    // A target that goes away stops being a global target and leaves every
    // message hub it was added to, so nothing delivers to it afterwards.
    virtual ~vCCmdTarget();

    virtual u32 Notify(vMessageID messageID, vCCmdTarget* sender, i64 param);
    // The forwarding operations: the object they are called on plays no
    // part; the sender is passed on as given.
    virtual u32 SendToView(vMessageID messageID, vCCmdTarget* sender, i64 param);
    virtual u32 SendToApp(vMessageID messageID, vCCmdTarget* sender, i64 param);
    virtual u32 QueryView(vMessageID messageID, vCCmdTarget* sender, i64 param);
    virtual u32 QueryApp(vMessageID messageID, vCCmdTarget* sender, i64 param);
    virtual u32 HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet);

    static void SetViewTarget(vCCmdTarget* target);
    static void SetAppTarget(vCCmdTarget* target);
    static vCCmdTarget* GetViewTarget();
    static vCCmdTarget* GetAppTarget();

private:
    friend class CMessageHub;
    // How many entries of message hubs name this object; the destructor
    // looks for them only when there are some.
    i32 m_hubEntries { 0 };
};
