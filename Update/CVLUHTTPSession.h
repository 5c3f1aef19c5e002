#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Network/HTTP/CHTTPSession.h"

class CVLUTransferManager;

// The HTTP session of the update service: HTTP/1.0, the body read until the
// server closes, a status line for each step of the connection, and the
// response headers kept for look-up. Its owner installs the state and
// download callbacks.
class CVLUHTTPSession : public CHTTPSession {
public:
    CVLUHTTPSession();
    ~CVLUHTTPSession() override;

    u32 Connect(const vCString& hostText, u32 address) override;
    u32 OnBodyData(const char* bytes, u32 count) override;

    // The value of the first response header whose name equals `name`, ASCII
    // letters compared without case: 0, 1 when there is none, 12 when the
    // kept names and values do not pair up.
    u32 GetHeaderValue(const vCString& name, vCString& value) const;

    virtual vCString TextHostNotFound();
    virtual vCString TextConnectFailed();
    virtual vCString TextResponseReceived();
    virtual vCString TextContacting();

    CVLUTransferManager* owner { nullptr };
    u32 lastPercent { 0 };
    HTTPHeaderList headerKeys;
    HTTPHeaderList headerValues;

    // Whether the session's end has been reported to the owner; a session
    // ends once, whatever number of state changes say so.
    u32 endReported { 0 };
    // Callbacks into the owner running now: while non-zero, the owner must
    // not delete the session (its caller is still inside it).
    u32 busy { 0 };
    // The name look-up found no address.
    u32 hostNotFound { 0 };

private:
    // Status lines go to the view, answering its answer.
    u32 SendStatus(const vCString& text, u32 colour);
    static u32 OnConnectStarted(u32 value, void* context);
    static u32 OnFailed(CHTTPSession* session, void* context);
    static u32 OnTransferAborted(CHTTPSession* session, void* context);
    static u32 OnHeadersReceived(HTTPHeaderList* keys, HTTPHeaderList* values, void* context);
    u32 KeepHeaders(const HTTPHeaderList& keys, const HTTPHeaderList& values);
    u32 ReportPercent();
};
