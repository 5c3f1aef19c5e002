#pragma once

#include "Document/Controller/COpenFindings.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCString.h"

class vCFRef;

// A text of the application's string table: the table's own answer for a
// missing id (which begins with "%%"), or the empty text without a table.
vCString InterfaceString(u32 id);
// One field of it (fields are split at "|").
vCString InterfaceString(u32 id, i32 field);
// True for the string table's answer to a missing id.
bool IsMissingString(const vCString& text);
// Shows a failure through the application's error message (code's text,
// then the detail); nothing without an application.
void ShowInterfaceError(eResult code, u32 detailText);
// The detail of an alert about a file: the file's name in quotes, with the
// system's reason when there is one (`systemError`, an errno value, not 0),
// on its own line, then the text `detailText`.
vCString FileAlertDetail(u32 detailText, const vCString& fileName, int systemError = 0);
// Shows a failure about a file as ShowInterfaceError does, naming the file
// and the system's reason.
void ShowFileError(eResult code, u32 detailText, const vCString& fileName, int systemError = 0);
// Shows why an image the painter chose could not be opened: for 12 (past
// what the image readers open), that it is too large, with its size as its
// file's header gives it and the largest this program opens; otherwise as
// ShowFileError does.
void ShowImageOpenError(eResult code, u32 detailText, const vCFRef& file, int systemError = 0);
// The alert of an image too large for the readers, of that size.
void ShowImageTooLarge(u32 detailText, const vCString& fileName, i64 width, i64 height);
// ShowInterfaceError and ShowFileError for a new painting that could not be
// made (from the new painting pane, or from an image): with `closed`, when
// the painting in hand was given up for it, the alert adds that it was
// closed and that a new untitled painting stands in its place.
void ShowNewPaintingError(eResult code, u32 detailText, bool closed);
void ShowNewPaintingFileError(eResult code, u32 detailText, const vCString& fileName, int systemError, bool closed);
// Shows why a painting could not be opened, naming its file and the
// system's reason: nothing for 0 and 2 (done, or cancelled). A file that
// is a painting of this program's own, found damaged, is called so, not a
// file of another kind. Where a new untitled painting stands in place of
// the one given up, the alert adds that; where an open that succeeded
// could not show the painting's tracing image, it says so once, with why.
void ShowOpenOutcome(eResult code, const vCString& fileName, int systemError, const COpenFindings& found);
