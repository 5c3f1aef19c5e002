#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Core/vCString.h"

// The messages of the update service. The manager sends them with itself
// as sender unless a line below says otherwise; 0xFF0F0000 and 0xFF0F0001
// reach the document controller, which passes them on to the main root
// widget and so to the update pane.
namespace update_messages {

// A check reply or a file list was read. Parameter: the address of the
// result list (vCArray<vCString>, valid during the call): for a check the
// version text + ", " + the up-to-date word, the download address (possibly
// empty), then every news item; for a file list its version text and its
// extra lines.
constexpr vMessageID kResults = 0xFF0F0000;
// A request failed, could not start, was cancelled, or its reply could not
// be read. Parameter: the state the manager was in (1 for a check).
constexpr vMessageID kFailed = 0xFF0F0001;
// To the view. Sender: the status text (see TextOfSender). Parameter: its
// colour 0xAARRGGBB.
constexpr vMessageID kStatusLine = 0xFF0F0004;
// To the view. Sender: the session. Parameter: the percentage received.
constexpr vMessageID kProgress = 0xFF0F0005;
// To the view, as kStatusLine: the last line of a failed download.
constexpr vMessageID kDownloadFailedLine = 0xFF0F0006;
// A downloaded file (0007) or the updater (0008) arrived and was stored.
// Parameter: the address of the received body (vCMemFile).
constexpr vMessageID kFileReceived = 0xFF0F0007;
constexpr vMessageID kUpdaterReceived = 0xFF0F0008;
// The server refused a download; parameter: its failure type (-1 unknown).
constexpr vMessageID kServerFailure = 0xFF0F000A;
// A download broke off.
constexpr vMessageID kDownloadFailure = 0xFF0F000B;
// A reply carried the header "VLU-UpdaterSend".
constexpr vMessageID kUpdaterOffered = 0xFF0F000D;
// A query before each request: the application may store a session of its
// own at the address in the parameter (a CVLUHTTPSession*).
constexpr vMessageID kSupplySession = 0xFF0F000E;
// A download reply was complete (000F) or cut short or a failure page (0010).
constexpr vMessageID kFileComplete = 0xFF0F000F;
constexpr vMessageID kFileIncomplete = 0xFF0F0010;
// To the view: the server's failure type was 2 (its reason follows in green).
constexpr vMessageID kServerNotice = 0xFF0F0013;

// The document controller's commands that drive a check.
constexpr vMessageID kStartCheck = 0xFF001052;
constexpr vMessageID kStopCheck = 0xFF001056;

// Status colours.
constexpr u32 kProgressColour = 0xFF000000;
constexpr u32 kErrorColour = 0xFFFF0000;
constexpr u32 kQuotedErrorColour = 0xFFFF4040;
constexpr u32 kServerReasonColour = 0xFF008000;

// Status lines carry their text where the sender goes: a vCString that lives
// only during the call. A receiver of kStatusLine or kDownloadFailedLine
// turns the sender back into the text with TextOfSender and never treats it
// as a message target.
inline vCCmdTarget* SenderOfText(const vCString* text)
{
    return reinterpret_cast<vCCmdTarget*>(const_cast<vCString*>(text));
}

inline const vCString* TextOfSender(vCCmdTarget* sender)
{
    return reinterpret_cast<const vCString*>(sender);
}

}
