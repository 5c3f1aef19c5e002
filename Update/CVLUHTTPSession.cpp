/*
 * Carries one HTTP exchange for the update manager and turns its stages into status lines for the
 * view. The constructor hooks static callbacks to the session itself, and these find it again
 * through their context pointer. When the headers arrive they are copied, and the owner is told if
 * the updater was offered. Body data goes through the base session first and then becomes a
 * percentage. The flag set by a failed look-up keeps the later failure callback from adding a
 * second message.
 */
#include "Update/CVLUHTTPSession.h"

#include "Update/CVLUTransferManager.h"
#include "Update/UpdateMessages.h"

using namespace update_messages;

namespace {

CVLUHTTPSession* SessionOf(void* context)
{
    // Every callback below is installed with its session as context.
    return static_cast<CVLUHTTPSession*>(context);
}

u16 UpperAscii(u16 c)
{
    return c >= 'a' && c <= 'z' ? u16(c - 32) : c;
}

bool SameIgnoringCase(const vCString& a, const vCString& b)
{
    // With equal lengths, one index is in range for both strings in the loop below.
    if (a.length != b.length)
        return false;
    for (i32 i = 0; i < a.length; ++i) {
        if (UpperAscii(a.chars[i]) != UpperAscii(b.chars[i]))
            return false;
    }
    return true;
}

}

CVLUHTTPSession::CVLUHTTPSession()
{
    httpVersion = "1.0";
    readUntilClose = 1;
    SetCallback(eCallbackConnectStarted, &CVLUHTTPSession::OnConnectStarted, this);
    callbacks.failedCallback = &CVLUHTTPSession::OnFailed;
    callbacks.failedContext = this;
    callbacks.transferAbortedCallback = &CVLUHTTPSession::OnTransferAborted;
    callbacks.transferAbortedContext = this;
    callbacks.headersReceivedCallback = &CVLUHTTPSession::OnHeadersReceived;
    callbacks.headersReceivedContext = this;
}

CVLUHTTPSession::~CVLUHTTPSession() = default;

vCString CVLUHTTPSession::TextHostNotFound()
{
    return vCString("Unable to locate the download server - please check your Internet connection, or try again "
                    "later!");
}

vCString CVLUHTTPSession::TextConnectFailed()
{
    return vCString("Found the location of the download server, but couldn't connect to it. Please check your "
                    "Internet connection, or try again later!");
}

vCString CVLUHTTPSession::TextResponseReceived()
{
    return vCString("Received response from server, download is ready to begin.");
}

vCString CVLUHTTPSession::TextContacting()
{
    return vCString("Server location found, now attempting to contact server.");
}

// The text travels by address and callers pass temporaries, which live only until this call
// returns.
u32 CVLUHTTPSession::SendStatus(const vCString& text, u32 colour)
{
    return SendToView(kStatusLine, SenderOfText(&text), i64(colour));
}

// The look-up's answer. GetURL installs the base session's own no-address
// handler, which ends the exchange as a failed connect; the user is told
// first that the name itself was not found.
u32 CVLUHTTPSession::Connect(const vCString& hostText, u32 address)
{
    if (address == 0) {
        // Set before the base call, because OnFailed reads it to decide whether a connect message
        // is still due.
        hostNotFound = 1;
        SendStatus(TextHostNotFound(), kErrorColour);
    }
    return CHTTPSession::Connect(hostText, address);
}

u32 CVLUHTTPSession::OnConnectStarted(u32, void* context)
{
    CVLUHTTPSession* session = SessionOf(context);
    return session->SendStatus(session->TextContacting(), kProgressColour);
}

u32 CVLUHTTPSession::OnFailed(CHTTPSession*, void* context)
{
    CVLUHTTPSession* session = SessionOf(context);
    // A name without an address has had its own line.
    if (session->hostNotFound)
        return eSuccess;
    return session->SendStatus(session->TextConnectFailed(), kErrorColour);
}

u32 CVLUHTTPSession::OnTransferAborted(CHTTPSession*, void*)
{
    return eSuccess;
}

u32 CVLUHTTPSession::OnHeadersReceived(HTTPHeaderList* keys, HTTPHeaderList* values, void* context)
{
    CVLUHTTPSession* session = SessionOf(context);
    u32 answer = session->SendStatus(session->TextResponseReceived(), kProgressColour);
    // An error from the view goes back at once, so the headers are not kept and no updater offer
    // is passed on.
    if (answer != eSuccess)
        return answer;
    return session->KeepHeaders(*keys, *values);
}

u32 CVLUHTTPSession::KeepHeaders(const HTTPHeaderList& keys, const HTTPHeaderList& values)
{
    // If either copy fails both lists are emptied, because a value is found by the index of its
    // name.
    if (headerKeys.Copy(keys) != eSuccess || headerValues.Copy(values) != eSuccess) {
        headerKeys.RemoveAll();
        headerValues.RemoveAll();
        return eOutOfMemory;
    }
    vCString offered;
    // Only the presence of this header counts; its value is not looked at.
    if (!owner || GetHeaderValue(vCString("VLU-UpdaterSend"), offered) != eSuccess)
        return eSuccess;
    return owner->OnUpdaterOffered();
}

u32 CVLUHTTPSession::GetHeaderValue(const vCString& name, vCString& value) const
{
    if (headerKeys.count != headerValues.count)
        return eOutOfRange;
    for (i32 i = 0; i < headerKeys.count; ++i) {
        // With duplicate names the first one wins; with no match, value is left untouched.
        if (SameIgnoringCase(headerKeys[i], name)) {
            value = headerValues[i];
            return eSuccess;
        }
    }
    return eGenericFailure;
}

u32 CVLUHTTPSession::OnBodyData(const char* bytes, u32 count)
{
    u32 result = CHTTPSession::OnBodyData(bytes, count);
    if (result != eSuccess)
        return result;
    return ReportPercent();
}

// Every change of the percentage is shown; only steps of five or more move
// the mark the next step is measured from, and 100 never does.
u32 CVLUHTTPSession::ReportPercent()
{
    // An unknown or empty length would otherwise divide by zero.
    if (total == 0)
        return eSuccess;
    u64 percent = transferred * 100 / total;
    if (percent == lastPercent)
        return eSuccess;
    // With the mark at 10, 12 percent is sent but leaves the mark, so more data still at 12 is
    // sent again. At 15 the mark moves, and further data at 15 is quiet.
    if (percent >= u64(lastPercent) + 5 && percent <= 99)
        lastPercent = u32(percent);
    u32 answer = SendToView(kProgress, this, i64(percent));
    // Drawn whatever the view answered; that answer is still what the caller gets.
    CVLUTransferManager::DrawMainWindowNow();
    return answer;
}
