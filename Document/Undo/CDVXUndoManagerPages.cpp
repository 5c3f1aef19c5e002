// The history's page files: which page is open, where the next record
// goes, and the cutting back of what a refused record left. Paths are built
// on the stack so that undo, redo and dropping history need no memory.
#include <climits>
#include <cstring>
#include <unistd.h>

#include "Document/Undo/CDVXUndoManager.h"
#include "Vorlik/FileIO/vCFolderRef.h"

bool CDVXUndoManager::PagePathInto(i32 index, char (&path)[PATH_MAX]) const
{
    if (!folderPath || index < 0 || index >= pageNames.count)
        return false;
    size_t used = strlen(folderPath);
    const vCString& name = pageNames[index];
    if (used + size_t(name.length) + 1 > sizeof path)
        return false;
    memcpy(path, folderPath, used);
    for (i32 c = 0; c < name.length; ++c)
        path[used++] = char(name.chars[c]); // page names are ASCII
    path[used] = 0;
    return true;
}

void CDVXUndoManager::DeletePagesAfter(i32 index)
{
    // Built on the stack: the history must go even when memory has run out.
    for (i32 i = pageNames.count - 1; i > index && i >= 0; --i) {
        char path[PATH_MAX];
        if (PagePathInto(i, path))
            unlink(path);
    }
    i32 keep = index + 1 < 0 ? 0 : index + 1;
    if (keep < pageNames.count) {
        pageNames.SetSize(keep);
        pageEnds.SetSize(keep);
    }
}

vCString CDVXUndoManager::PagePath(i32 index) const
{
    if (!folder || index < 0 || index >= pageNames.count)
        return vCString();
    vCString path = folder->GetPath();
    path += pageNames[index];
    return path;
}

eResult CDVXUndoManager::OpenPageFile(i32 index)
{
    if (!folder || index < 0 || index > pageNames.count)
        return eFileIOError;
    if (index == pageNames.count) {
        pageFile.Close();
        position = 0;
        vCString name;
        eResult result = pageFile.Create(folder->GetPath(), name);
        if (result != eSuccess)
            return result;
        if (pageNames.Add(name) != eSuccess || pageEnds.Add(0) != eSuccess) {
            pageNames.SetSize(index);
            pageEnds.SetSize(index);
            pageFile.Close();
            return eOutOfMemory;
        }
    } else {
        // The page's path is built on the stack and the page in use stays
        // open until the other is: undo and redo move from page to page
        // without memory, and a page that cannot be opened leaves the
        // store where it stood.
        char path[PATH_MAX];
        if (!PagePathInto(index, path))
            return eFileIOError;
        if (eResult result = pageFile.Open(path); result != eSuccess)
            return result;
    }
    pageIndex = index;
    position = pageEnds[index];
    return eSuccess;
}

void CDVXUndoManager::ForgetRedo()
{
    if (pageIndex < 0)
        return;
    DeletePagesAfter(pageIndex);
    if (pageIndex < pageEnds.count)
        pageEnds[pageIndex] = position;
    NotifyHistoryChanged();
}

eResult CDVXUndoManager::PrepareWrite()
{
    DeletePagesAfter(pageIndex);
    if (!pageFile.IsOpen())
        return OpenPageFile(pageIndex + 1);
    if (position > pageLimit)
        return OpenPageFile(pageIndex + 1);
    return eSuccess;
}

eResult CDVXUndoManager::BeginWriting()
{
    recordPage = pageIndex;
    recordPosition = position;
    eResult result = PrepareWrite();
    // Only opening a page fails, and that has closed the one open before.
    if (result != eSuccess)
        ReturnToPage(recordPage, recordPosition);
    return result;
}

void CDVXUndoManager::ReturnToPage(i32 index, i64 at)
{
    DeletePagesAfter(index);
    pageFile.Close();
    pageIndex = index;
    position = index >= 0 ? at : 0;
    if (index >= 0 && index < pageEnds.count)
        pageEnds[index] = position;
    // Should the page not open again, FetchRecord tries once more and a
    // new record goes to a new page.
    char path[PATH_MAX];
    if (PagePathInto(index, path) && pageFile.Open(path) == eSuccess)
        pageFile.Truncate(at);
}

void CDVXUndoManager::CutBack()
{
    if (pageIndex != recordPage) {
        ReturnToPage(recordPage, recordPosition);
    } else {
        pageFile.Truncate(position);
        pageFile.Seek(position);
    }
    // Anything that stood after the position was written over or cut off.
    if (pageIndex >= 0 && pageIndex < pageEnds.count)
        pageEnds[pageIndex] = position;
    bufferUsed = 0;
    streamed = 0;
    pendingOpen = false;
    streamOpen = false;
    ClearGrid();
}

bool CDVXUndoManager::CanStream() const
{
    if (!folder)
        return false;
    if (pageIndex < 0)
        return pageNames.count == 0;
    return pageFile.IsOpen() && pageIndex == pageNames.count - 1 && position == pageEnds[pageIndex];
}

eResult CDVXUndoManager::ReadAt(i64 at, u8* bytes, i64 size)
{
    eResult result = pageFile.Seek(at);
    for (i64 done = 0; result == eSuccess && done < size;) {
        i64 chunk = size - done > 0x40000000 ? 0x40000000 : size - done;
        result = pageFile.Read(bytes + done, i32(chunk));
        done += chunk;
    }
    return result;
}

eResult CDVXUndoManager::WriteAt(i64 at, const u8* bytes, i64 size)
{
    eResult result = pageFile.Seek(at);
    for (i64 done = 0; result == eSuccess && done < size;) {
        i64 chunk = size - done > 0x40000000 ? 0x40000000 : size - done;
        result = pageFile.Write(bytes + done, i32(chunk));
        done += chunk;
    }
    return result;
}
