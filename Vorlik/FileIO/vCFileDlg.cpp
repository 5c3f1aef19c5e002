#include "Vorlik/FileIO/vCFileDlg.h"

#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/ModalGuards.h"
#include "Vorlik/FileIO/vCDesktopHost.h"
#include "Vorlik/FileIO/vCFPath.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFTypeList.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/FileIO/vCFolderRef.h"
#include "Vorlik/FileIO/vFileManager.h"
#include "Vorlik/FileIO/vKernelText.h"
#include "Vorlik/FileIO/vPathComponents.h"
#include "Vorlik/FileIO/vPathText.h"
#include "Vorlik/FileIO/vSpecialFolders.h"

namespace {

// The name a save dialog proposes when the painting has none.
constexpr const char* kUntitledName = "untitled";

// The UTF-8 form of a text (for names shown to the user) or its kernel form
// (for paths), freed when it ends.
class Utf8Text {
public:
    explicit Utf8Text(const vCString& text)
        : m_text(text.NewUtf8())
    {
    }
    static Utf8Text Path(const vCString& path) { return Utf8Text(NewKernelBytes(path.chars, u64(path.length))); }
    ~Utf8Text()
    {
        if (m_text)
            MemHookFree(m_text);
    }
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;
    bool IsMade() const { return m_text != nullptr; }
    const char* Get() const { return m_text ? m_text : ""; }

private:
    explicit Utf8Text(char* owned)
        : m_text(owned)
    {
    }

    char* m_text;
};

eResult PathFromHost(const vCHostText& text, vCString& path)
{
    return KernelBytesToText(text.Get(), text.Length(), path);
}

// Runs the dialog and takes the path the user chose, and the type entry
// when asked: 2 when the dialog gave no path, 24 when the path cannot be
// read as text, the host's code when the dialog failed.
eResult RunDialog(vCDesktopHost* host, const vCFileDialogSpec& spec, vCString& chosen, i32* selected = nullptr)
{
    vCFileDialogReply reply;
    eResult result = host->RunFileDialog(spec, reply);
    if (result != eSuccess)
        return result;
    if (reply.path.IsEmpty())
        return eHandled;
    if (PathFromHost(reply.path, chosen) != eSuccess)
        return eCreateFailed;
    if (selected)
        *selected = reply.selected;
    return eSuccess;
}

// Opens the file, first asking for it through `dialog` when the path is not
// yet valid.
eResult OpenWithDialog(vCFile& file, vCFRef& path, vCFTypeList* types, i32 mode,
    eResult (*dialog)(vCFPath&, vCFTypeList*))
{
    if (!path.IsValid()) {
        eResult result = dialog(path, types);
        if (result != eSuccess)
            return result;
    }
    if (!path.IsValid())
        return eBadParameter;
    return file.Open(&path, mode);
}

// The menu names of a list's entries, in its numbering.
class TypeNames {
public:
    explicit TypeNames(const vCFTypeList* list)
    {
        if (!list)
            return;
        i32 count = list->GetCount();
        m_names = static_cast<char**>(MemHookAllocArray(u64(count), sizeof(char*)));
        if (!m_names)
            return;
        m_count = count;
        for (i32 i = 0; i < count; ++i)
            m_names[i] = list->GetDescription(i).NewUtf8();
    }
    ~TypeNames()
    {
        for (i32 i = 0; i < m_count; ++i) {
            if (m_names[i])
                MemHookFree(m_names[i]);
        }
        if (m_names)
            MemHookFree(m_names);
    }
    TypeNames(const TypeNames&) = delete;
    TypeNames& operator=(const TypeNames&) = delete;
    bool IsMade() const
    {
        for (i32 i = 0; i < m_count; ++i) {
            if (!m_names[i])
                return false;
        }
        return m_names != nullptr || m_count == 0;
    }
    const char* const* Get() const { return m_names; }
    i32 Count() const { return m_count; }

private:
    char** m_names { nullptr };
    i32 m_count { 0 };
};

bool FilterItem(void* context, const char* path, bool isFolder, const char* contentType, i32 entry)
{
    if (isFolder)
        return true;
    vCString text;
    if (KernelBytesToText(path, strlen(path), text) != eSuccess)
        return false;
    return static_cast<const vCFileDlg*>(context)->ShowsFile(text, contentType, entry);
}

bool RenameItem(void* context, const char* name, i32 from, i32 to, vCHostText& out)
{
    vCString text;
    if (text.SetFromUtf8(name) != eSuccess)
        return false;
    vCString renamed = static_cast<const vCFileDlg*>(context)->RenameForType(text, from, to);
    Utf8Text utf8(renamed);
    return utf8.IsMade() && out.Set(utf8.Get());
}

bool EndsWithExactly(const vCString& text, const vCString& tail)
{
    if (tail.length > text.length)
        return false;
    for (i32 i = 0; i < tail.length; ++i) {
        if (text.chars[text.length - tail.length + i] != tail.chars[i])
            return false;
    }
    return true;
}

// An entry's extension text may list several extensions (".bmp,.jpg"); a
// file matches when its extension is one of them.
bool ExtensionInList(const vCString& upperExtension, vCString list)
{
    UpperCaseAscii(list);
    if (list == upperExtension)
        return true;
    vCArray<vCString> parts;
    list.Split(parts, ',');
    for (i32 i = 0; i < parts.count; ++i) {
        if (parts[i] == upperExtension)
            return true;
    }
    return false;
}

// Whether an entry is named by the extension: its own, or another usual
// spelling of its type's (".jpeg" for a JPEG entry's ".jpg").
bool EntryNamed(const vCString& upperExtension, const vCFTypeList& list, i32 entry)
{
    return ExtensionInList(upperExtension, list.GetPCType(entry))
        || (GetTypeOfOtherSpelling(upperExtension) == list.GetBuiltInType(entry)
            && list.GetBuiltInType(entry) != eFileTypeNone);
}

// The entry that the path's extension (in any case) names: `choice` when
// it is one of them, else the first; -1 for none. `typed` receives the
// extension as it was typed.
i32 EntryNamedBy(const vCFPath& path, const vCFTypeList& list, i32 choice, vCString& typed)
{
    typed = path.GetExtension();
    vCString upper = typed;
    UpperCaseAscii(upper);
    if (upper.length < 2)
        return -1;
    if (EntryNamed(upper, list, choice))
        return choice;
    for (i32 i = 0; i < list.GetCount(); ++i) {
        if (EntryNamed(upper, list, i))
            return i;
    }
    return -1;
}

struct ContentTypeCode {
    const char* contentType;
    OSType macType;
};

const ContentTypeCode kContentTypes[] = {
    { "image/bmp", MakeOSType('B', 'M', 'P', ' ') },
    { "image/x-bmp", MakeOSType('B', 'M', 'P', ' ') },
    { "image/x-ms-bmp", MakeOSType('B', 'M', 'P', ' ') },
    { "image/jpeg", MakeOSType('J', 'P', 'E', 'G') },
    { "image/pjpeg", MakeOSType('J', 'P', 'E', 'G') },
    { "image/png", MakeOSType('P', 'N', 'G', 'f') },
    { "image/vnd.adobe.photoshop", MakeOSType('8', 'B', 'P', 'S') },
    { "image/x-psd", MakeOSType('8', 'B', 'P', 'S') },
    { "application/x-photoshop", MakeOSType('8', 'B', 'P', 'S') },
    { "text/plain", MakeOSType('T', 'E', 'X', 'T') },
    { "text/x-chdr", MakeOSType('T', 'E', 'X', 'T') },
    { "application/pdf", MakeOSType('P', 'D', 'F', ' ') },
    { "audio/x-wav", MakeOSType('.', 'W', 'A', 'V') },
    { "audio/wav", MakeOSType('.', 'W', 'A', 'V') },
    { "audio/vnd.wave", MakeOSType('.', 'W', 'A', 'V') },
};

}

OSType MacTypeFromContentType(const char* contentType)
{
    if (!contentType)
        return 0;
    for (const ContentTypeCode& known : kContentTypes) {
        if (strcmp(known.contentType, contentType) == 0)
            return known.macType;
    }
    return 0;
}

bool vCFileDlg::ShowsFile(const vCString& path, const char* contentType, i32 entry) const
{
    if (!types)
        return true;
    i32 count = types->GetCount();
    if (count < 1)
        return false;
    vCString extension = NSPathExtension(path);
    UpperCaseAscii(extension);
    OSType finderType = MacTypeFromContentType(contentType);
    vCFRef file(path);
    eFileType typeByPath = file.GetFileType();
    i32 first = entry >= 0 && entry < count ? entry : 0;
    i32 last = entry >= 0 && entry < count ? entry : count - 1;
    for (i32 i = first; i <= last; ++i) {
        if (types->GetMacType(i) == finderType)
            return true;
        if (typeByPath != eFileTypeNone && typeByPath == types->GetBuiltInType(i))
            return true;
        if (extension.length == 0)
            return false;
        if (ExtensionInList(extension, types->GetPCType(i)))
            return true;
    }
    return false;
}

vCString vCFileDlg::RenameForType(const vCString& name, i32 from, i32 to) const
{
    if (!types)
        return name;
    vCString oldExtension = types->GetPCType(from);
    vCString renamed = name;
    if (oldExtension.length < renamed.length && EndsWithExactly(renamed, oldExtension))
        renamed = TrimText(renamed, 0, oldExtension.length);
    AppendText(renamed, types->GetPCType(to));
    return renamed;
}

eResult vCFileDlg::GetFile(vCString& path, vCFTypeList* list)
{
    startPath = path;
    types = list;
    vCDesktopHost* host = GetDesktopHost();
    Utf8Text start = Utf8Text::Path(startPath);
    if (!host || !start.IsMade())
        return eCreateFailed;
    vCFileDialogSpec spec;
    spec.kind = eFileDialogKind::kOpen;
    spec.startPath = start.Get();
    spec.filter = FilterItem;
    spec.context = this;
    vCString chosen;
    eResult result = RunDialog(host, spec, chosen);
    if (result != eSuccess)
        return result;
    path = chosen;
    return eSuccess;
}

eResult vCFileDlg::PutFile(vCFPath& path, vCFTypeList* list)
{
    vCDesktopHost* host = GetDesktopHost();
    if (!host)
        return eCreateFailed;
    startPath = path.GetFullPath();
    types = nullptr;
    bool offersTypes = list && list->GetCount() >= 1;
    if (offersTypes) {
        types = list;
        selected = list->selected;
    }
    vCString name = path.IsValid() ? path.GetFileName() : vCString(kUntitledName);
    if (list && (!path.IsValid() || path.GetName() == path.GetFileName()))
        AppendText(name, list->GetPCType(list->selected));

    Utf8Text start = Utf8Text::Path(startPath);
    Utf8Text defaultName(name);
    TypeNames names(offersTypes ? list : nullptr);
    if (!start.IsMade() || !defaultName.IsMade() || !names.IsMade())
        return eCreateFailed;
    vCFileDialogSpec spec;
    spec.kind = eFileDialogKind::kSave;
    spec.startPath = start.Get();
    spec.defaultName = defaultName.Get();
    if (offersTypes) {
        spec.typeNames = names.Get();
        spec.typeCount = names.Count();
        spec.selected = selected;
        spec.allFilesItem = list->showAllFiles != 0;
        spec.filter = FilterItem;
        spec.rename = RenameItem;
    }
    spec.context = this;
    vCString chosen;
    i32 choice = 0;
    eResult result = RunDialog(host, spec, chosen, &choice);
    if (result != eSuccess)
        return result;
    return TakeChoice(path, list, chosen, choice);
}

eResult vCFileDlg::TakeChoice(vCFPath& path, vCFTypeList* list, const vCString& chosen, i32 choice)
{
    vCString oldText;
    AssignText(oldText, path.path);
    OSType oldType = path.fileType;
    path.SetPath(chosen);
    // The all-files item (past the entries) keeps the name as typed.
    bool typed = list && choice >= 0 && choice < list->GetCount();
    if (typed) {
        // An extension typed that names an entry chooses it, whatever the
        // type menu shows, and stays as typed: the file is what its name
        // says. Any other name gets the chosen entry's extension.
        vCString extension;
        if (i32 named = EntryNamedBy(path, *list, choice, extension); named >= 0)
            choice = named;
        else
            extension = list->GetPCType(choice);
        path.SetFileType(list->GetBuiltInType(choice), 1, extension, list->GetMacType(choice));
    }
    // The dialog asked about replacing the file it showed; an extension put on
    // afterwards names another file, which must not be replaced unasked.
    vCString final = path.GetFullPath();
    if (!(final == chosen) && NSPathExists(final.chars, final.length)) {
        Utf8Text finalText = Utf8Text::Path(final);
        vCDesktopHost* host = GetDesktopHost();
        eResult asked = !finalText.IsMade() ? eOutOfMemory : host ? host->ConfirmReplace(finalText.Get()) : eHandled;
        if (asked != eSuccess) {
            path.SetPathRaw(oldText);
            path.fileType = oldType;
            // A question that could not be asked is told as a chooser
            // that could not be shown; the user's own no needs no word.
            return asked == eOutOfMemory ? eOutOfMemory : eHandled;
        }
    }
    if (typed) {
        list->SetSelected(choice);
        selected = choice;
    }
    return eSuccess;
}

eResult OpenFileDialog(vCFPath& path, vCFTypeList* types)
{
    vCFileDlg dialog;
    vCString text = path.GetFullPath();
    eResult result = dialog.GetFile(text, types);
    if (result != eSuccess)
        return result;
    if (text.length == 0)
        return eBadParameter;
    path.SetFullPath(text);
    return path.IsValid() ? eSuccess : eBadParameter;
}

eResult SaveFileDialog(vCFPath& path, vCFTypeList* types)
{
    vCFileDlg dialog;
    eResult result = dialog.PutFile(path, types);
    if (result == eSuccess && !path.IsValid())
        return eBadParameter;
    return result;
}

namespace {

struct ChooserFolder {
    std::string chooser;
    vCString folder;
};

std::vector<ChooserFolder>& ChooserFolders()
{
    static std::vector<ChooserFolder> folders;
    return folders;
}

// Where the chooser's last choice went, while that folder is there; else
// the documents folder. Ends in a slash; empty when neither is known.
vCString StartFolder(const char* chooser)
{
    for (const ChooserFolder& known : ChooserFolders()) {
        if (known.chooser == chooser && NSPathExists(known.folder.chars, known.folder.length))
            return known.folder;
    }
    vCFolderRef documents;
    if (GetDocumentsFolder(documents) != eSuccess)
        return vCString();
    vCString folder = documents.GetPath();
    if (folder.length > 0 && folder.chars[folder.length - 1] != u16('/'))
        AppendText(folder, vCString("/"));
    return folder;
}

void RememberFolder(const char* chooser, const vCFPath& chosen)
{
    vCString folder = chosen.GetFolderPath();
    if (folder.length == 0)
        return;
    for (ChooserFolder& known : ChooserFolders()) {
        if (known.chooser == chooser) {
            known.folder = folder;
            return;
        }
    }
    ChooserFolders().push_back({ chooser, folder });
}

// A chooser without a path of its own starts in its folder; a save dialog
// offers its usual name there.
template <class Dialog>
eResult RunInFolder(const char* chooser, vCFPath& path, vCFTypeList* types, const char* name, Dialog dialog)
{
    if (path.GetFullPath().IsEmpty()) {
        vCString start = StartFolder(chooser);
        if (start.length > 0) {
            AppendText(start, vCString(name));
            path.SetFullPath(start);
        }
    }
    eResult result = dialog(path, types);
    if (result == eSuccess)
        RememberFolder(chooser, path);
    return result;
}

}

eResult OpenFileDialogIn(const char* chooser, vCFPath& path, vCFTypeList* types)
{
    return RunInFolder(chooser, path, types, "", OpenFileDialog);
}

eResult SaveFileDialogIn(const char* chooser, vCFPath& path, vCFTypeList* types)
{
    return RunInFolder(chooser, path, types, "untitled", SaveFileDialog);
}

eResult OpenFileWithDialog(vCFile& file, vCFRef& path, vCFTypeList* types, i32 mode)
{
    return OpenWithDialog(file, path, types, mode, OpenFileDialog);
}

eResult SaveFileWithDialog(vCFile& file, vCFRef& path, vCFTypeList* types, i32 mode)
{
    return OpenWithDialog(file, path, types, mode, SaveFileDialog);
}

eResult ChooseFolderDialog(vCFolderRef& folder)
{
    vCDesktopHost* host = GetDesktopHost();
    if (!host)
        return eCreateFailed;
    vCString start = folder.IsValid() ? folder.GetPath() : vCString();
    Utf8Text startText = Utf8Text::Path(start);
    if (!startText.IsMade())
        return eCreateFailed;
    vCFileDialogSpec spec;
    spec.kind = eFileDialogKind::kChooseFolder;
    spec.startPath = startText.Get();
    vCString chosen;
    eResult result = RunDialog(host, spec, chosen);
    if (result != eSuccess)
        return result;
    FSRef ref;
    if (PathToFSRef(chosen, &ref) == 0)
        folder.SetFromFSRef(&ref);
    else
        folder.SetPath(chosen);
    return eSuccess;
}

eResult PutFileDialogOld(vCFPath&, NavReplyRecord* reply)
{
    if (!reply)
        return eSuccess;
    NavDisposeReply(reply);
    CHideAllCursorsGuard hidden;
    CSystemCursorGuard arrow;
    vCDesktopHost* host = GetDesktopHost();
    if (!host)
        return eSuccess;
    vCFileDialogSpec spec;
    spec.kind = eFileDialogKind::kSave;
    spec.defaultName = kUntitledName;
    vCFileDialogReply chosen;
    if (host->RunFileDialog(spec, chosen) != eSuccess || chosen.path.IsEmpty())
        return eSuccess;
    // The chooser asked before the user could pick a file that is there.
    struct stat info;
    const u32 replacing = lstat(chosen.path.Get(), &info) == 0 ? 1 : 0;
    NavFillReply(reply, chosen.path.Get(), chosen.path.Length(), replacing);
    return eSuccess;
}
