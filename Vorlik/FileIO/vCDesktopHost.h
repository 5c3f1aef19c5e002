#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/FileIO/vCHostText.h"

// What the file system needs of the desktop around the program: the standard
// file dialogs, the user's special folders, the mounted volumes and the
// launching of documents and addresses. The platform library implements it
// (a GTK backend for the program, a headless one for tests) and installs one
// with SetDesktopHost. Every text crossing this boundary is UTF-8; paths are
// absolute POSIX paths.

enum class eHostFolder : i32 {
    kPreferences = 0, // the user's configuration folder
    kDocuments = 1,   // the user's documents folder, else the home folder
    kTemporary = 2,   // a private folder of this process, mode 0700
    // The user's configuration folder, made with its missing parents (mode
    // 0700) when it is not there yet: for a writer.
    kPreferencesMade = 3,
};

enum class eFileDialogKind : i32 {
    kOpen = 0,
    kSave = 1,
    kChooseFolder = 2,
};

// One run of a file dialog. The callbacks receive `context`.
struct vCFileDialogSpec {
    eFileDialogKind kind { eFileDialogKind::kOpen };
    // Where the dialog opens: a file (selected when it exists), a folder, or
    // "" to let the desktop choose.
    const char* startPath { "" };
    // The save dialog's proposed name.
    const char* defaultName { "" };
    // The save dialog's type menu, one item per entry; none when the count is
    // 0. `selected` is the entry shown first; an index outside the items
    // shows none.
    const char* const* typeNames { nullptr };
    i32 typeCount { 0 };
    i32 selected { 0 };
    // Adds an item after the entries that lists every file and leaves the
    // name and the chosen entry as they are.
    bool allFilesItem { false };
    // Decides whether a file is listed: for the whole list (`entry` -1, the
    // open dialog) or for the one entry chosen in the save dialog's menu.
    // `contentType` is the desktop's MIME type guess, possibly "". Null
    // lists everything.
    bool (*filter)(void* context, const char* path, bool isFolder, const char* contentType,
        i32 entry) { nullptr };
    // The save dialog's name when the menu moves from entry `from` to entry
    // `to`; false keeps the name as it is.
    bool (*rename)(void* context, const char* name, i32 from, i32 to, vCHostText& out) { nullptr };
    void* context { nullptr };
};

struct vCFileDialogReply {
    // The chosen file or folder (save: the folder followed by the typed name).
    vCHostText path;
    // The type menu's last choice (save), else the spec's `selected`; the
    // all-files item answers typeCount.
    i32 selected { 0 };
};

// One mounted volume.
struct vCVolumeInfo {
    vCHostText name;       // how the desktop names it
    vCHostText mountPoint; // where its files are
};

class vCDesktopHost {
public:
    virtual ~vCDesktopHost() = default;

    // Runs the dialog modally: 0 with a reply, 2 when the user cancelled,
    // 24 when no dialog could be shown.
    virtual eResult RunFileDialog(const vCFileDialogSpec& spec, vCFileDialogReply& reply) = 0;

    // Asks whether an existing file may be replaced: 0 to replace, 2 when
    // the user keeps it, 5 when there was no memory to ask (the file is
    // kept then too, and the caller says why nothing happened).
    virtual eResult ConfirmReplace(const char* path) = 0;

    // The folder's path, looked up and never created (except the private
    // temporary folder and the configuration folder a writer asks for); 24
    // when the desktop has none or it does not exist. A folder that could
    // not be made leaves its path in `path` (when known) and the system's
    // reason in errno.
    virtual eResult GetSpecialFolder(eHostFolder which, vCHostText& path) = 0;

    // Opens a file or folder with the application the desktop assigns to
    // it, else with the web browser: 0, 9 when it is missing, 14 when no
    // application could be started for it.
    virtual eResult OpenPath(const char* path) = 0;
    // Opens an address with the desktop's handler for its scheme. With
    // `fromOutside` (an address the program did not write itself) only http:
    // and https: addresses are opened. 0, or 9.
    virtual eResult OpenAddress(const char* address, bool fromOutside) = 0;

    // The mounted volumes that a user would see, in the mount table's order;
    // `index` from 0. False past the end.
    virtual i32 CountVolumes() = 0;
    virtual bool GetVolume(i32 index, vCVolumeInfo& volume) = 0;
};

// Null until a platform backend is installed.
vCDesktopHost* GetDesktopHost();
void SetDesktopHost(vCDesktopHost* host);
