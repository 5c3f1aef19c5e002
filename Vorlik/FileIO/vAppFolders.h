#pragma once

#include "Vorlik/Core/vCString.h"

// The two folders that application-relative paths hang from, both ending in
// "/": the bundle's contents folder (".../Velmora 2.app/Contents/", base 0)
// and the folder that holds the bundle (base 1). They are found once from the
// running executable, which lies in "Velmora 2.app/Contents/MacOS/", and are
// empty when it cannot be read.

vCString GetAppContentsFolder();
vCString GetAppFolder();

// Finds both from /proc/self/exe (symbolic links resolved); called by the
// application object at start-up and by the getters if nobody did.
void BuildAppFolders();
// Builds both from an executable's absolute path: the bundle is the folder
// two levels above the executable's folder.
void BuildAppFoldersFromExecutable(const char* executablePath);
// Sets both texts as given (tests, and hosts that know better).
void SetAppFolders(const vCString& contentsFolder, const vCString& appFolder);
