// The downloads of CVLUTransferManager: listed files from the primary
// download server, the updater from the second one, all kept in the update
// folder and never installed or started.
#include "Update/CVLUTransferManager.h"

#include "Document/Controller/UpdateQuery.h"
#include "Update/CVLUHTTPSession.h"
#include "Update/FileListText.h"
#include "Update/UpdateMessages.h"

using namespace update_messages;

namespace {

// InstallAll asks for this exact name first; when it is taken, WriteNewFile goes on to
// vlufiledatareplacement1.txt, then 2 and so on.
const char* const kReplacementList = "vlufiledatareplacement.txt";

const vCString& Blanks()
{
    static const vCString blanks("\t \n\r");
    return blanks;
}

bool IsText(const vCString& contentType, bool prefixOnly)
{
    vCString lower(contentType);
    for (i32 i = 0; i < lower.length; ++i) {
        if (lower.chars[i] >= 'A' && lower.chars[i] <= 'Z')
            lower.chars[i] = u16(lower.chars[i] + 32);
    }
    // With prefixOnly the word has to open the type: "Text/HTML" passes either way,
    // "application/text" only without it.
    i32 at = lower.Find(vCString("text"));
    return prefixOnly ? at == 0 : at >= 0;
}

const u8* BodyBytes(vCMemFile& body)
{
    return body.block ? body.block->data : nullptr;
}

}

// ---- the sequence ----

u32 CVLUTransferManager::StartFileList(const vCString& path)
{
    vCString host, prefix;
    if (primaryServer.IsEmpty())
        return eBadParameter;
    // Only the host is used here. The path after "|" belongs to the file downloads, while the list
    // is requested by the path the caller gives.
    primaryServer.SplitAt(host, prefix, vCString("|"));
    state = 0;
    u32 result = StartRequest(host, path);
    if (result != eSuccess)
        state = 4;
    return result;
}

// Shows the looking-up line before the request; if that line is refused, the call ends with state
// as it was. State becomes 2 before the request starts and 4 when it cannot start.
u32 CVLUTransferManager::StartDownload(const vCString& host, const vCString& path)
{
    u32 answer = SendStatus(TextLookingUp(), kProgressColour);
    if (answer != eSuccess)
        return answer;
    state = 2;
    u32 result = StartRequest(host, path);
    if (result != eSuccess)
        state = 4;
    return result;
}

// The server names a host (with an optional port) and, after "|", the path
// the escaped file name is appended to.
u32 CVLUTransferManager::RequestFrom(const vCString& server, const CFileData& entry)
{
    if (server.IsEmpty() || entry.GetRelativePath().IsEmpty())
        return eBadParameter;
    vCString host, path;
    // Server "host|/pub" and file "a.dat" make the path "/pub/a.dat"; without a path part it is
    // "/a.dat". Filling in "/" also keeps path non-empty, which the index of its last character
    // below relies on.
    if (server.SplitAt(host, path, vCString("|")) != 0 || path.IsEmpty())
        path = "/";
    if (path.chars[path.length - 1] != '/')
        path += u16('/');
    eResult escaped = AppendPercentEscaped(path, entry.fileName);
    if (escaped != eSuccess)
        return escaped;
    // State 3 marks the updater's request. It goes around StartDownload, which would overwrite the
    // 3 with 2.
    return state == 3 ? StartRequest(host, path) : StartDownload(host, path);
}

// Starts at most one request per call and searches from the front each time. Progress comes from
// the downloaded flag, which OnFileReceived sets before DownloadReply calls here again; an entry
// left unmarked would be requested again.
u32 CVLUTransferManager::DownloadNextFile()
{
    for (CFileData& entry : serverFiles) {
        if (!entry.wanted || entry.downloaded)
            continue;
        if (primaryServer.IsEmpty())
            return eBadParameter;
        // This points into serverFiles, so the list must not change while the reply is awaited
        // unless the pointer is reset too, as ForgetServerList does.
        currentEntry = &entry;
        return RequestFrom(primaryServer, entry);
    }
    currentEntry = nullptr;
    if (session)
        session->endReported = 1;
    // InstallAll answers eBadParameter even at a normal end. DownloadReply recognises that end by
    // state 5 and answers success instead.
    state = 5;
    return InstallAll();
}

u32 CVLUTransferManager::DownloadUpdater()
{
    if (updaterServer.IsEmpty() || updaterEntry.fileName.IsEmpty())
        return eBadParameter;
    // RequestFrom chooses its route by state, so the 3 has to be in place before the call.
    state = 3;
    currentEntry = &updaterEntry;
    u32 result = RequestFrom(updaterServer, updaterEntry);
    if (result != eSuccess)
        state = 4;
    return result;
}

// ---- replies ----

u32 CVLUTransferManager::DownloadReply(vCMemFile& body, u32 complete)
{
    // A complete body whose type contains "text" counts as the server's refusal, not as a file: it
    // is not stored, and the reason shown comes from the reply's headers.
    if (!complete || IsText(session->contentType, false)) {
        u32 answer = SendToApp(kFileIncomplete, this, 0);
        if (answer != eSuccess)
            return answer;
        if (!complete && IsText(session->contentType, true))
            answer = ReportDownloadFailure(TextConnectionLost());
        else
            answer = ReportServerFailure();
        // A refused download ends its request; one cut short ends with the
        // session's own end.
        if (answer == eSuccess && complete)
            answer = ReportFailure(session);
        return answer;
    }
    u32 answer = SendToApp(kFileComplete, this, 0);
    if (answer == eSuccess)
        answer = OnFileReceived(body);
    if (answer != eSuccess)
        return answer;
    u32 next = DownloadNextFile();
    // The end of the sequence installs nothing, and says so.
    return state == 5 ? u32(eSuccess) : next;
}

u32 CVLUTransferManager::OnFileReceived(vCMemFile& body)
{
    u32 answer = SendStatus(TextFileReceived(), kProgressColour);
    if (answer != eSuccess)
        return answer;
    body.SeekToStart();
    CFileData* entry = currentEntry;
    // Without a current entry nothing is stored, yet the app still gets its message below.
    if (entry) {
        vCFRef kept;
        eResult stored
            = updateFolder.WriteNewFile("VLUTemp", ".vlu", nullptr, BodyBytes(body), body.GetDataSize(), kept);
        if (stored != eSuccess)
            return stored;
        // The entry changes only once the file is written, so after a failed write it still counts
        // as not downloaded.
        entry->tempFile = kept;
        entry->downloaded = 1;
    }
    vMessageID id = updaterSend ? kUpdaterReceived : kFileReceived;
    // The body travels as its address, not as a copy.
    return SendToApp(id, this, i64(reinterpret_cast<intptr_t>(&body)));
}

u32 CVLUTransferManager::SaveUpdater(vCMemFile& body)
{
    // The updater's own entry stands in when no request has set currentEntry. The first file saved
    // here is VelmoraUpdater1.exe, the next VelmoraUpdater2.exe.
    CFileData* entry = currentEntry ? currentEntry : &updaterEntry;
    vCFRef kept;
    eResult stored
        = updateFolder.WriteNewFile("VelmoraUpdater", ".exe", nullptr, BodyBytes(body), body.GetDataSize(), kept);
    if (stored != eSuccess)
        return stored;
    entry->tempFile = kept;
    entry->downloaded = 1;
    return eSuccess;
}

// ---- failure lines ----

u32 CVLUTransferManager::ReportServerFailure()
{
    vCString reason, type, unused;
    if (GetHeaderValue(vCString("VLU-FailReason"), reason) != eSuccess)
        reason = TextNoFailReason();
    // The app receives -1 when the header is absent, and 0 when it is present but holds no number.
    i32 failType = -1;
    if (GetHeaderValue(vCString("VLU-FailType"), type) == eSuccess)
        failType = ReadSignedDecimal(type.TrimmedCharacters(Blanks()));
    GetHeaderValue(vCString("VLU-Protocol"), unused);
    GetHeaderValue(vCString("VLU-ClientProtocol"), unused);
    u32 answer = eSuccess;
    // Type 2 is shown as a notice followed by the reason in its own colour; other types get an
    // error heading, the reason and a closing line. Each message is sent only if the one before it
    // was accepted.
    if (failType == 2) {
        answer = SendToView(kServerNotice, this, 0);
        if (answer == eSuccess)
            answer = SendStatus(reason, kServerReasonColour);
    } else {
        answer = SendStatus(TextStartErrorHeading(), kErrorColour);
        if (answer == eSuccess)
            answer = SendStatus(reason, kErrorColour);
        vCString failed = TextStartFailed();
        // The message carries a pointer to the local text, so failed has to outlive the call.
        if (answer == eSuccess)
            answer = SendToView(kDownloadFailedLine, SenderOfText(&failed), i64(kErrorColour));
    }
    if (answer != eSuccess)
        return answer;
    // The answer to this last message is dropped: once the lines are shown, the report counts as
    // made.
    SendToApp(kServerFailure, this, failType);
    return eSuccess;
}

u32 CVLUTransferManager::ReportDownloadFailure(const vCString& text)
{
    u32 answer = SendStatus(TextDownloadErrorHeading(), kErrorColour);
    vCString quoted("\"");
    // Blanks are trimmed before quoting, so a text ending in a line break does not push the
    // closing quote onto the next line.
    quoted += text.TrimmedCharacters(Blanks());
    quoted += u16('"');
    if (answer == eSuccess)
        answer = SendStatus(quoted, kQuotedErrorColour);
    vCString failed = TextDownloadFailed();
    if (answer == eSuccess)
        answer = SendToView(kDownloadFailedLine, SenderOfText(&failed), i64(kErrorColour));
    if (answer != eSuccess)
        return answer;
    SendToApp(kDownloadFailure, this, 0);
    return eSuccess;
}

// ---- names and installation ----

vCFRef CVLUTransferManager::MakeUpdaterFileName()
{
    // The name is only looked up, not reserved; WriteNewFile does its own search when it creates a
    // file.
    vCString name = updateFolder.FreeName("VelmoraUpdater", ".exe");
    return name.IsEmpty() ? vCFRef() : vCFRef(updateFolder.FullPath(name));
}

vCFRef CVLUTransferManager::MakeTempFileName()
{
    vCString name = updateFolder.FreeName("VLUTemp", ".vlu");
    return name.IsEmpty() ? vCFRef() : vCFRef(updateFolder.FullPath(name));
}

// Installs nothing whatever the entry is: the view gets a line of explanation and the caller gets
// eBadParameter.
u32 CVLUTransferManager::InstallFile(CFileData&)
{
    SendStatus(TextInstalledByPackages(), kErrorColour);
    return eBadParameter;
}

u32 CVLUTransferManager::InstallAll()
{
    // replyBuffer holds the server's list byte for byte as ReadServerFileList received it. A
    // failed write changes neither the line shown nor the answer.
    if (replyBuffer.count > 0) {
        vCFRef kept;
        updateFolder.WriteNewFile("vlufiledatareplacement", ".txt", kReplacementList, replyBuffer.data,
            replyBuffer.count, kept);
    }
    SendStatus(TextInstalledByPackages(), kErrorColour);
    return eBadParameter;
}
