#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/FileIO/vPlatformRefs.h"

class vCFPath;
class vCFRef;
class vCFTypeList;
class vCFile;
class vCFolderRef;

// The open, save and choose-folder dialogs, run by the installed desktop
// host. Results: 0 chosen; 2 cancelled (or nothing chosen); 6 the dialog
// ended without a usable path; 24 no dialog could be shown.
//
// The open dialog lists folders and the files that match the type list (no
// list: every file; an empty list: no file). The save dialog offers the
// list's entries in a type menu; choosing one replaces the old entry's
// extension at the end of the typed name by the new one's.
class vCFileDlg : public vCBaseObject {
public:
    vCFileDlg() = default;
    virtual ~vCFileDlg() = default;
    vCFileDlg(const vCFileDlg&) = delete;
    vCFileDlg& operator=(const vCFileDlg&) = delete;

    // `path` is the start location, and on success the chosen file.
    eResult GetFile(vCString& path, vCFTypeList* types);
    // `path` gives the start location and the default name, and on success
    // holds the chosen folder and the typed name, with the type of the
    // entry its extension names; a name whose extension names no entry
    // gets the chosen entry's type and extension.
    eResult PutFile(vCFPath& path, vCFTypeList* types);

    // Whether the open dialog lists a file: the rules of the type list, with
    // the desktop's MIME type guess standing in for the file's Mac type.
    // `entry` -1 tries the whole list, else that entry alone.
    bool ShowsFile(const vCString& path, const char* contentType, i32 entry) const;
    // The name after the type menu moves from entry `from` to entry `to`.
    vCString RenameForType(const vCString& name, i32 from, i32 to) const;

    vCFTypeList* types { nullptr };
    i32 selected { 0 };
    vCString startPath;

private:
    eResult TakeChoice(vCFPath& path, vCFTypeList* list, const vCString& chosen, i32 choice);
};

// The Mac file type that stands for a MIME type; 0 when none does.
OSType MacTypeFromContentType(const char* contentType);

eResult OpenFileDialog(vCFPath& path, vCFTypeList* types);
eResult SaveFileDialog(vCFPath& path, vCFTypeList* types);
// The same for a chooser that has no folder of its own, named by its
// caller (one name a chooser): with no path given it starts where the
// same chooser's last choice went while the program runs, else in the
// documents folder.
eResult OpenFileDialogIn(const char* chooser, vCFPath& path, vCFTypeList* types);
eResult SaveFileDialogIn(const char* chooser, vCFPath& path, vCFTypeList* types);
// Shows the dialog only when the path is not set yet, then opens the file
// (modes of the file stream: 0 read-write, 1 read, 2 write emptied, 3 write).
eResult OpenFileWithDialog(vCFile& file, vCFRef& path, vCFTypeList* types, i32 mode);
eResult SaveFileWithDialog(vCFile& file, vCFRef& path, vCFTypeList* types, i32 mode);
eResult ChooseFolderDialog(vCFolderRef& folder);
// The older single-call save dialog: no start location, the desktop's
// proposed name, the cursors' state put aside while it runs. Always 0: the
// reply's valid flag tells whether a file was chosen, its selection holds
// the path to save to, and the caller releases it with NavDisposeReply.
// `path` gives only the file type, which the chooser has no use for.
eResult PutFileDialogOld(vCFPath& path, NavReplyRecord* reply);
