#pragma once

#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCString.h"

class vCBasePath;
class vCFPath;
class vCFolderRef;

// The desktop around the program, through the installed desktop host: the
// user's special folders, and opening documents and addresses with the
// applications the desktop assigns to them (never through a shell).

// The folders are looked up, never created: 0, or 24 (out unchanged) when
// there is none or no desktop host is installed. The paths are the real
// ones, whatever characters they hold.
eResult GetDocumentsFolder(vCFolderRef& out);
eResult GetPreferencesFolder(vCFolderRef& out);
// The preferences folder for a writer: a new account may not have one yet,
// and then it is made with every missing folder above it, private to the
// user (mode 0700), as the desktop's base directory rules ask. 24 when it
// cannot be made; `out` then names the folder that could not be made, and
// the system's reason goes to the file failure watch open.
eResult MakePreferencesFolder(vCFolderRef& out);
// The program's private folder for temporary items (mode 0700), made on
// first use and removed with the desktop host. When it cannot be made,
// `refusedFolder` (when given) receives the folder that could not be made,
// or stays empty when none is known, and `systemError` the system's reason
// (0 when it gave none).
eResult GetTemporaryItemsFolder(vCFolderRef& out, vCString* refusedFolder = nullptr, int* systemError = nullptr);

// Opens the item with the application the desktop assigns to it, else
// with the web browser: 0, 9 when it does not exist, 14 when no application
// could be started for it.
eResult OpenDocument(const vCString& fullPath);
// The file, or when it does not exist the folder that would hold it.
eResult OpenDocument(const vCFPath& path);
// A file or a folder.
eResult OpenDocument(const vCBasePath& path);
// `second` is not used.
eResult OpenDocument(const vCFPath& path, const vCString& second);

// Opens a complete address (with its scheme, already escaped) with the
// desktop's handler for its scheme: 0, or 9 when it is no address or nothing
// takes it. For addresses the program wrote itself.
eResult OpenURL(const vCString& address);
// The same for an address that came from outside the program (a server's
// reply, a file): only http: and https: addresses with a host are opened;
// anything else answers 9.
eResult OpenOutsideURL(const vCString& address);
