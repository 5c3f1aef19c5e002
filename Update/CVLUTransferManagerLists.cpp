// The file lists of CVLUTransferManager: the installed files' list and the
// server's, one entry per file line.
#include "Update/CVLUTransferManager.h"

#include <cstring>

#include "Update/FileListText.h"
#include "Vorlik/FileIO/vFileSystem.h"

namespace {

const char* const kLocalList = "vlufiledata.txt";
// Has to stay in capitals, because AddListEntry compares it with a name that UpperAscii has
// already raised.
const char* const kUpdaterName = "VELMORAUPDATER.EXE";

const vCString& Blanks()
{
    static const vCString blanks("\t \n\r");
    return blanks;
}

vCString UpperAscii(const vCString& text)
{
    vCString upper(text);
    for (i32 i = 0; i < upper.length; ++i) {
        if (upper.chars[i] >= 'a' && upper.chars[i] <= 'z')
            upper.chars[i] = u16(upper.chars[i] - 32);
    }
    return upper;
}

}

bool CVLUTransferManager::IsFileLine(const vCString& line)
{
    // The test for an empty line comes first because chars[0] may be read only when there is a
    // character.
    return !line.IsEmpty() && line.chars[0] != '*' && line.chars[0] != '+';
}

u32 CVLUTransferManager::ParseFileListLine(const vCString& line, CFileData& entry)
{
    if (!IsFileLine(line)) {
        if (line.IsEmpty())
            return eSuccess;
        // A "*" line replaces versionText, so the last one wins; "+" lines pile up in listLines in
        // their order. Neither touches entry, which is why ReadListInto asks IsFileLine again
        // before adding it.
        vCString rest = line.Mid(1).TrimmedCharacters(Blanks());
        if (line.chars[0] == '*')
            versionText = rest;
        else
            return listLines.Add(rest);
        return eSuccess;
    }
    vCString name, rest, folder, number;
    // The line "a.dat%maps|0112" gives name "a.dat", folder "maps", id 1 from the first two digits
    // and version 12 from the rest.
    line.SplitAt(name, rest, vCString("%"));
    name.TrimCharacters(Blanks());
    rest.TrimCharacters(Blanks());
    // An empty folder, as in "a.dat%|0105", is taken apart by hand: folder stays empty and number
    // becomes "0105".
    if (!rest.IsEmpty() && rest.chars[0] == '|')
        number = rest.Mid(1);
    else
        rest.SplitAt(folder, number, vCString("|"));
    folder.TrimCharacters(Blanks());
    number.TrimCharacters(Blanks());
    // Filled separately so that a refused line leaves the caller's entry untouched.
    CFileData parsed;
    parsed.fileName = name;
    parsed.targetPath = folder;
    parsed.id = ReadDecimal(number.Left(2));
    parsed.version = ReadDecimal(number.Mid(2));
    // A name or folder that could lead anywhere but where it says is
    // refused: the path it makes is the test.
    if (parsed.GetRelativePath().IsEmpty())
        return eBadParameter;
    entry = parsed;
    return eSuccess;
}

// The first local entry with the same id decides. Versions must be equal, not merely newer: local
// 7 against server 6 answers 0, as does an id that is not installed.
u32 CVLUTransferManager::IsEntryCurrent(const CFileData& entry) const
{
    for (const CFileData& local : localFiles) {
        if (local.id == entry.id)
            return local.version == entry.version ? 1 : 0;
    }
    return 0;
}

eResult CVLUTransferManager::AddListEntry(vCArray<CFileData>& list, const CFileData& entry, bool serverList)
{
    if (!serverList)
        return list.Add(entry);
    CFileData wanted(entry);
    // Depends on localFiles being loaded beforehand; with an empty local list every server entry
    // is wanted.
    wanted.wanted = IsEntryCurrent(entry) ? 0 : 1;
    wanted.downloaded = 0;
    // The updater is kept out of the list, so DownloadNextFile does not request it;
    // DownloadUpdater takes it from updaterEntry.
    if (UpperAscii(wanted.fileName) == kUpdaterName) {
        updaterEntry = wanted;
        return eSuccess;
    }
    return list.Add(wanted);
}

// Appends to list and stops at the first bad line, leaving the entries before it in place. Both
// callers empty their list on failure.
u32 CVLUTransferManager::ReadListInto(const vCString& text, vCArray<CFileData>& list, bool serverList)
{
    vCArray<vCString> lines;
    text.Split(lines, u16('\n'));
    for (vCString& line : lines) {
        // Splitting at "\n" leaves the "\r" of a CRLF line end, which this trim removes.
        line.TrimCharacters(Blanks());
        if (line.IsEmpty())
            continue;
        CFileData entry;
        u32 result = ParseFileListLine(line, entry);
        if (result == eSuccess && IsFileLine(line))
            result = AddListEntry(list, entry, serverList);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

eResult CVLUTransferManager::ReadListText(vCMemFile& body, vCString& text)
{
    body.SeekToStart();
    const u8* bytes = body.block ? body.block->data : nullptr;
    return DecodeListText(bytes, body.GetDataSize(), kMaxReplyBytes, text);
}

u32 CVLUTransferManager::LoadFileList()
{
    vCMemFile memory;
    eResult result = LoadMemFile(memory, vCString(kLocalList));
    vCString text;
    if (result == eSuccess)
        result = ReadListText(memory, text);
    if (result != eSuccess)
        return result;
    // The old entries go only after the new text has been decoded, so an unreadable file leaves
    // them as they were, while a bad line empties the list.
    localFiles.RemoveAll();
    u32 read = ReadListInto(text, localFiles, false);
    if (read != eSuccess)
        localFiles.RemoveAll();
    return read;
}

void CVLUTransferManager::ForgetServerList()
{
    serverFiles.RemoveAll();
    updaterEntry = CFileData();
    // currentEntry may point into serverFiles or at updaterEntry, both cleared just above.
    currentEntry = nullptr;
    listLines.RemoveAll();
}

u32 CVLUTransferManager::ReadServerFileList(vCMemFile& body)
{
    ForgetServerList();
    replyBuffer.SetSize(0, false);
    vCString text;
    u32 result = ReadListText(body, text);
    i64 length = body.GetDataSize();
    // The raw bytes are kept beside the decoded text because InstallAll writes them out unchanged.
    // ReadListText has already refused a body longer than kMaxReplyBytes.
    if (result == eSuccess && length > 0) {
        if (!replyBuffer.SetSize(i32(length), false))
            result = eOutOfMemory;
        else
            memcpy(replyBuffer.data, body.block->data, size_t(length));
    }
    if (result == eSuccess)
        result = ReadListInto(text, serverFiles, true);
    if (result != eSuccess) {
        // Nothing of a list that was refused is kept.
        ForgetServerList();
        replyBuffer.SetSize(0, false);
        return result;
    }
    // Listeners get the version text first, then the "+" lines in list order.
    vCArray<vCString> results;
    result = results.Add(versionText);
    if (result == eSuccess)
        result = results.Append(listLines);
    if (result != eSuccess)
        return result;
    return AnnounceResults(results);
}
