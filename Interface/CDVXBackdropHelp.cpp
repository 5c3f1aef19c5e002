#include "Interface/CDVXBackdrop.h"

#include "Interface/InterfaceText.h"
#include "Interface/Panes/Prompts/CVL2About.h"
#include "Vorlik/FileIO/vCFRelative.h"
#include "Vorlik/FileIO/vSpecialFolders.h"

namespace {

constexpr u32 kDocumentFailedText = 3000000014u;
constexpr u32 kWebAddressText = 3000000032u;
constexpr u32 kWebPageFailedText = 3000000033u;
constexpr u32 kGuidePathText = 3000000034u;
constexpr u32 kShortcutSheetPathText = 3000000035u;
constexpr u32 kAboutFailedText = 3000000036u;
constexpr u32 kNoApplicationText = 3000000310u;
// The folder that holds the application.
constexpr i32 kApplicationFolder = 1;

}

// Made the first time and kept; a pane whose tree cannot be built is
// deleted and its field cleared, so a later try starts afresh.
eResult CDVXBackdrop::ShowAbout()
{
    if (!about && AddPane(AboutPaneRow()) != eSuccess) {
        ShowInterfaceError(eCreateFailed, kAboutFailedText);
        return eSuccess;
    }
    if (about->Show(1, 1, 0) != eSuccess)
        ShowInterfaceError(eCreateFailed, kAboutFailedText);
    return eSuccess;
}

eResult CDVXBackdrop::OpenLocalDocument() { return OpenBesideApplication(kGuidePathText); }

eResult CDVXBackdrop::OpenSecondLocalDocument() { return OpenBesideApplication(kShortcutSheetPathText); }

// The documents ship beside the application. The relative path never leaves
// that folder, and the desktop opens the file without a shell. The alert
// gives the whole path, so the user can open the file another way: a file
// that is missing is told from one that no application could open.
eResult CDVXBackdrop::OpenBesideApplication(u32 pathText)
{
    vCFRelative document(InterfaceString(pathText), kApplicationFolder);
    eResult result = OpenDocument(document);
    if (result != eSuccess)
        ShowFileError(result, result == eFileOpenError ? kNoApplicationText : kDocumentFailedText, document.GetPath());
    return eSuccess;
}

// The address is the program's own, from its string table; the desktop
// opens it with the handler of its scheme.
eResult CDVXBackdrop::OpenWebPage()
{
    if (eResult result = OpenURL(InterfaceString(kWebAddressText)); result != eSuccess)
        ShowInterfaceError(result, kWebPageFailedText);
    return eSuccess;
}
