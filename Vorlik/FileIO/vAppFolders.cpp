/*
 * Works out the application's two base folders from the path of the running executable and keeps
 * them in file-level strings. The getters build them on first use if nothing has set them yet,
 * then hand out copies. A flag records that building was tried or that the texts were set, so the
 * getters neither repeat a failed attempt nor replace texts set by hand.
 */
#include "Vorlik/FileIO/vAppFolders.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vKernelText.h"
#include "Vorlik/FileIO/vPathText.h"

namespace {

// Written once at start-up on the main thread, read-only afterwards.
vCString gContentsFolder;
vCString gAppFolder;
bool gBuilt = false;

void BuildOnce()
{
    if (!gBuilt)
        BuildAppFolders();
}

}

vCString GetAppContentsFolder()
{
    BuildOnce();
    vCString copy;
    AssignText(copy, gContentsFolder);
    return copy;
}

vCString GetAppFolder()
{
    BuildOnce();
    vCString copy;
    AssignText(copy, gAppFolder);
    return copy;
}

void BuildAppFolders()
{
    char* resolved = realpath("/proc/self/exe", nullptr);
    BuildAppFoldersFromExecutable(resolved);
    // realpath allocated this block with malloc, so it goes back through free, which accepts null.
    free(resolved);
}

void BuildAppFoldersFromExecutable(const char* executablePath)
{
    gBuilt = true;
    gContentsFolder.Free();
    gAppFolder.Free();
    if (!executablePath || executablePath[0] != '/')
        return;
    // Velmora 2.app/Contents/MacOS/velmora: three "/" back from the end is
    // the bundle path, without a trailing "/".
    size_t length = strlen(executablePath);
    for (int level = 0; level < 3; ++level) {
        while (length > 0 && executablePath[length - 1] != '/')
            --length;
        while (length > 1 && executablePath[length - 1] == '/')
            --length;
        // "/usr/bin/app" shrinks to "/usr/bin", "/usr" and then "/", whose length is 1: no bundle
        // is named, and both folders stay empty.
        if (length <= 1)
            return;
    }
    vCString bundle;
    if (KernelBytesToText(executablePath, length, bundle) != eSuccess)
        return;
    vCString contents;
    AssignText(contents, bundle);
    AppendText(contents, vCString("/Contents/"));
    vCFRef bundleRef(bundle);
    SetAppFolders(contents, bundleRef.GetFolderPath());
}

void SetAppFolders(const vCString& contentsFolder, const vCString& appFolder)
{
    gBuilt = true;
    AssignText(gContentsFolder, contentsFolder);
    AssignText(gAppFolder, appFolder);
}
