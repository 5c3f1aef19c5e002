/*
 * Finds the user's folders and opens documents and addresses by asking the installed desktop host,
 * then narrows the host's answers to the few results callers expect. Folder paths arrive as the
 * kernel's bytes and are converted to text before they reach a vCFolderRef; paths to open go the
 * other way, through an FSRef, and end in OpenKernelPath. With no host installed the calls fail
 * like any other lookup.
 */
#include "Vorlik/FileIO/vSpecialFolders.h"

#include <cerrno>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/FileIO/vCDesktopHost.h"
#include "Vorlik/FileIO/vCFPath.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFolderRef.h"
#include "Vorlik/FileIO/vKernelText.h"

namespace {

eResult GetFolder(eHostFolder which, vCFolderRef& out)
{
    vCDesktopHost* host = GetDesktopHost();
    if (!host)
        return eCreateFailed;
    vCHostText found;
    const bool made = host->GetSpecialFolder(which, found) == eSuccess;
    // A failed lookup goes on when the host named a folder, so that the caller can learn which one
    // was refused.
    if (!made && found.Length() == 0)
        return eCreateFailed;
    // The kernel's path as it stands: no escaping on the way.
    vCString path;
    if (KernelBytesToText(found.Get(), found.Length(), path) != eSuccess)
        return eOutOfMemory;
    eResult set = out.SetPath(path);
    // After a failed lookup the answer stays eCreateFailed even though `out` was set.
    return made ? set : eCreateFailed;
}

eResult OpenKernelPath(const char* path)
{
    vCDesktopHost* host = GetDesktopHost();
    if (!host || !path)
        return eFileNotFound;
    // A file that is there but that nothing could open is not a missing one.
    eResult result = host->OpenPath(path);
    return result == eSuccess || result == eFileOpenError ? result : eFileNotFound;
}

eResult OpenText(const vCString& text)
{
    FSRef ref;
    if (PathToFSRef(text, &ref) != 0)
        return eFileNotFound;
    return OpenKernelPath(ref.path);
}

eResult OpenAddress(const vCString& address, bool fromOutside)
{
    vCDesktopHost* host = GetDesktopHost();
    // The buffer belongs to this function, so both ways out below free it, also when the host is
    // missing or the address is empty.
    char* text = address.NewUtf8();
    if (!host || !text || address.length == 0) {
        if (text)
            MemHookFree(text);
        return eFileNotFound;
    }
    eResult result = host->OpenAddress(text, fromOutside);
    MemHookFree(text);
    return result == eSuccess ? eSuccess : eFileNotFound;
}

}

eResult GetDocumentsFolder(vCFolderRef& out)
{
    return GetFolder(eHostFolder::kDocuments, out);
}

eResult GetPreferencesFolder(vCFolderRef& out)
{
    return GetFolder(eHostFolder::kPreferences, out);
}

eResult MakePreferencesFolder(vCFolderRef& out)
{
    return GetFolder(eHostFolder::kPreferencesMade, out);
}

eResult GetTemporaryItemsFolder(vCFolderRef& out, vCString* refusedFolder, int* systemError)
{
    if (systemError)
        *systemError = 0;
    vCDesktopHost* host = GetDesktopHost();
    if (!host)
        return eCreateFailed;
    vCHostText found;
    // Cleared first, so that a value left by an earlier call is not reported as the reason for
    // this failure.
    errno = 0;
    if (host->GetSpecialFolder(eHostFolder::kTemporary, found) != eSuccess) {
        // Taken before the conversion below, which could change errno.
        int reason = errno;
        if (refusedFolder && found.Length() > 0)
            KernelBytesToText(found.Get(), found.Length(), *refusedFolder);
        if (systemError)
            *systemError = reason;
        return eCreateFailed;
    }
    vCString path;
    if (KernelBytesToText(found.Get(), found.Length(), path) != eSuccess)
        return eOutOfMemory;
    return out.SetPath(path);
}

eResult OpenDocument(const vCString& fullPath)
{
    return OpenText(fullPath);
}

eResult OpenDocument(const vCFPath& path)
{
    vCFRef file(path);
    FSRef* ref = file.GetFSRef();
    // A path that yields no usable FSRef counts as a missing file and never reaches the host.
    if (!ref || !ref->IsSet())
        return eFileNotFound;
    return OpenKernelPath(ref->path);
}

eResult OpenDocument(const vCBasePath& path)
{
    return OpenText(path.GetPath());
}

eResult OpenDocument(const vCFPath& path, const vCString&)
{
    return OpenText(path.GetFullPath());
}

eResult OpenURL(const vCString& address)
{
    return OpenAddress(address, false);
}

eResult OpenOutsideURL(const vCString& address)
{
    return OpenAddress(address, true);
}
