/*
 * Turns result codes and findings into the alerts the user reads, with all wording fetched by
 * number from the application's string table. The detail under an alert is built in one order: a
 * line naming the file and any system reason, then a line break, then the explanation, with an
 * extra sentence appended where the open document was affected. The public functions choose the
 * texts and the code, and the file-local helpers assemble and show them. Without an application
 * object no alert appears, and without a string table the looked-up texts come back empty.
 */
#include "Interface/InterfaceText.h"

#include "Vorlik/App/CAppBase.h"
#include "Vorlik/App/FileFailureText.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Codecs/ImageFileLimits.h"
#include "Vorlik/Imaging/Codecs/ImageHeader.h"

#include <cmath>
#include <cstdio>

vCString InterfaceString(u32 id)
{
    vCAppServices* app = GetAppServices();
    vCStringTable* table = app ? app->GetStringTable() : nullptr;
    return table ? table->GetString(id) : vCString();
}

vCString InterfaceString(u32 id, i32 field)
{
    vCAppServices* app = GetAppServices();
    vCStringTable* table = app ? app->GetStringTable() : nullptr;
    return table ? table->GetString(id, field) : vCString();
}

// Takes a leading "%%" as the mark of a string that was not found. The length is tested first, so
// an empty or one-character text is never read past its end. The empty string that InterfaceString
// returns without a table does not count as missing here.
bool IsMissingString(const vCString& text)
{
    return text.length >= 2 && text.chars[0] == u16('%') && text.chars[1] == u16('%');
}

void ShowInterfaceError(eResult code, u32 detailText)
{
    if (CAppBase* app = CAppBase::Get())
        app->ShowErrorMessage(code, InterfaceString(detailText));
}

vCString FileAlertDetail(u32 detailText, const vCString& fileName, int systemError)
{
    vCString detail = FileFailureLine(fileName, systemError);
    detail += u16('\n');
    detail += InterfaceString(detailText);
    return detail;
}

void ShowFileError(eResult code, u32 detailText, const vCString& fileName, int systemError)
{
    if (CAppBase* app = CAppBase::Get())
        app->ShowErrorMessage(code, FileAlertDetail(detailText, fileName, systemError));
}

namespace {

constexpr u32 kImageTooLargeText = 3000001330u;
constexpr u32 kImageTooLargeSizeText = 3000001331u;
constexpr u32 kImageTooLargeScansText = 3000001332u;

// The largest u64 has 20 digits, so the 32-byte buffer holds any value with its terminator.
vCString Number(u64 value)
{
    char text[32];
    snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
    return vCString(text);
}

}

void ShowImageTooLarge(u32 detailText, const vCString& fileName, i64 width, i64 height)
{
    CAppBase* app = CAppBase::Get();
    if (!app)
        return;
    const u64 budget = GetImageFileMaxPixels();
    // An image of no more pixels than that, stored in scans that are read
    // one over another, is refused for what reading it takes: saying it is
    // past a pixel limit that it is not would be untrue.
    const bool withinPixels = width > 0 && height > 0 && width <= kImageFileMaxSide && height <= kImageFileMaxSide
        && u64(width) * u64(height) <= budget;
    // Both sides are checked to be positive and within the side limit before they are multiplied,
    // so a negative size never reaches the unsigned product. With a budget of 100,000,000, an
    // image of 4000 by 3000 (12,000,000 pixels, sides within the limit) gets the scans text; one
    // of 20000 by 6000 (120,000,000) gets the size text.
    vCString size = InterfaceString(withinPixels ? kImageTooLargeScansText : kImageTooLargeSizeText);
    // Negative sizes are shown as 0 rather than wrapping to huge unsigned numbers. The values put
    // in are digits only, so none can introduce a "^" placeholder for a later replacement to pick
    // up.
    size.Replace(vCString("^0"), Number(u64(width > 0 ? width : 0)));
    size.Replace(vCString("^1"), Number(u64(height > 0 ? height : 0)));
    // The budget is given in whole millions, rounded down, and then as the side of the largest
    // square that fits it: 100,000,000 pixels gives 100 and 10000.
    size.Replace(vCString("^2"), Number(budget / 1000000));
    size.Replace(vCString("^3"), Number(u64(std::floor(std::sqrt(f64(budget))))));
    size.Replace(vCString("^4"), Number(u64(kImageFileMaxSide)));
    vCString detail = FileFailureLine(fileName, 0);
    detail += u16('\n');
    detail += size;
    detail += u16('\n');
    detail += InterfaceString(detailText);
    app->ShowAlertText(InterfaceString(kImageTooLargeText), detail);
}

// Only eOutOfRange leads to the alert with the image's size. If the file no longer opens or its
// header cannot be read, control falls through to the ordinary file error with the original code
// and system error.
void ShowImageOpenError(eResult code, u32 detailText, const vCFRef& file, int systemError)
{
    if (code == eOutOfRange) {
        // The reader refused it from its header; read again here for its size.
        ImageHeader header;
        vCFile opened;
        vCFRef path(file);
        if (opened.Open(&path, 1) == eSuccess && ReadImageHeader(&opened, &header) == eSuccess) {
            ShowImageTooLarge(detailText, file.GetFileName(), header.width, header.height);
            return;
        }
    }
    ShowFileError(code, detailText, file.GetFileName(), systemError);
}

namespace {

constexpr u32 kPaintingInHandClosedText = 3000001220u;

// Takes the detail by value because it may append to it. The closing sentence follows a space, not
// a line break, so it continues the last line of the detail.
void ShowWithClosed(eResult code, vCString detail, bool closed)
{
    CAppBase* app = CAppBase::Get();
    if (!app)
        return;
    if (closed) {
        detail += u16(' ');
        detail += InterfaceString(kPaintingInHandClosedText);
    }
    app->ShowErrorMessage(code, detail);
}

}

void ShowNewPaintingError(eResult code, u32 detailText, bool closed)
{
    ShowWithClosed(code, InterfaceString(detailText), closed);
}

void ShowNewPaintingFileError(eResult code, u32 detailText, const vCString& fileName, int systemError, bool closed)
{
    ShowWithClosed(code, FileAlertDetail(detailText, fileName, systemError), closed);
}

namespace {

void ShowOpenError(eResult code, u32 detailText, const vCString& fileName, int systemError, bool standIn)
{
    constexpr u32 kStandInText = 3000000018u;
    CAppBase* app = CAppBase::Get();
    if (!app)
        return;
    vCString detail = FileAlertDetail(detailText, fileName, systemError);
    if (standIn) {
        detail += u16(' ');
        detail += InterfaceString(kStandInText);
    }
    app->ShowErrorMessage(code, detail);
}

// The painting opened, so the first line says what it lacks rather than
// that the file or the command failed; the reasons follow the file's name,
// the tracing image's first. One that did not decode is the painting's
// content at fault, whatever the codec answered.
void ShowImagesNotShown(const COpenFindings& found, const vCString& fileName)
{
    constexpr u32 kTracingKeptText = 3000001241u;
    constexpr u32 kOpenedWithoutTracingText = 3000001242u;
    constexpr u32 kTracingDamagedText = 3000001243u;
    constexpr u32 kTracingWithoutMemoryText = 3000001244u;
    constexpr u32 kOpenedWithoutPaperText = 3000001310u;
    constexpr u32 kPaperDamagedText = 3000001311u;
    constexpr u32 kPaperWithoutMemoryText = 3000001312u;
    constexpr u32 kPaperKeptText = 3000001313u;
    constexpr u32 kOpenedWithoutBothText = 3000001314u;
    CAppBase* app = CAppBase::Get();
    if (!app)
        return;
    const bool tracing = found.tracingUnshown != eSuccess;
    const bool paper = found.paperUnshown != eSuccess;
    vCString detail = FileFailureLine(fileName, 0);
    // Adds one line for each image: the reason, then what became of it. Only eOutOfMemory selects
    // the memory text; every other failure is put down to damage.
    auto add = [&](eResult why, u32 memoryText, u32 damagedText, u32 keptText) {
        detail += u16('\n');
        detail += InterfaceString(why == eOutOfMemory ? memoryText : damagedText);
        detail += u16(' ');
        detail += InterfaceString(keptText);
    };
    if (tracing)
        add(found.tracingUnshown, kTracingWithoutMemoryText, kTracingDamagedText, kTracingKeptText);
    if (paper)
        add(found.paperUnshown, kPaperWithoutMemoryText, kPaperDamagedText, kPaperKeptText);
    // Relies on the caller having found at least one image unshown: no paper failure is taken to
    // mean a tracing failure. Tracing alone, paper alone and both together each have their own
    // title.
    const u32 title = !paper ? kOpenedWithoutTracingText : (tracing ? kOpenedWithoutBothText : kOpenedWithoutPaperText);
    app->ShowAlertText(InterfaceString(title), detail);
}

}

// Settles the outcome in stages, and the order matters: success, handled and unimplemented codes
// return first, then the findings about the painting are weighed, and only then the remaining
// codes. A success is silent unless an image could not be shown.
void ShowOpenOutcome(eResult code, const vCString& fileName, int systemError, const COpenFindings& found)
{
    constexpr u32 kOpenFailedText = 3000000016u;
    constexpr u32 kNotAPaintingText = 3000000017u;
    constexpr u32 kOpenNotWrittenText = 3000000024u;
    constexpr u32 kDamagedPaintingText = 3000001240u;
    constexpr u32 kLaterVersionText = 3000001300u;
    const bool standIn = found.leftStandIn;
    switch (code) {
    case eSuccess:
        if (found.tracingUnshown != eSuccess || found.paperUnshown != eSuccess)
            ShowImagesNotShown(found, fileName);
        return;
    case eHandled:
        // Ends without an alert, whatever the findings say.
        return;
    case eNotImplemented:
        ShowOpenError(code, kOpenNotWrittenText, fileName, systemError, standIn);
        return;
    default:
        break;
    }
    // A read the system refused is the system's to explain.
    if (found.laterVersion && !systemError) {
        // The finding overrides the reader's own code, so the alert is headed as an invalid file.
        // Being tested before damage, a later version wins when both are set.
        ShowOpenError(eInvalidFile, kLaterVersionText, fileName, 0, standIn);
        return;
    }
    if (found.damagedPainting && !systemError) {
        ShowOpenError(eInvalidFile, kDamagedPaintingText, fileName, 0, standIn);
        return;
    }
    switch (code) {
    case eInvalidFile:
        ShowOpenError(code, kNotAPaintingText, fileName, systemError, standIn);
        return;
    case eGenericFailure:
        // The reader answers 1 for a header line it cannot read: with no
        // system reason the file simply ends too soon to be a painting, an
        // invalid file like any other that is none, and headed so.
        if (systemError)
            ShowOpenError(code, kOpenFailedText, fileName, systemError, standIn);
        else
            ShowOpenError(eInvalidFile, kNotAPaintingText, fileName, 0, standIn);
        return;
    default:
        // Any other code keeps its own heading, as does every failure with a system error except
        // eInvalidFile's text, which still says the file is not a painting.
        ShowOpenError(code, kOpenFailedText, fileName, systemError, standIn);
        return;
    }
}
