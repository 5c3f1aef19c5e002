#include "Document/Undo/UndoAlert.h"

#include <string>

#include "Vorlik/App/CAppBase.h"
#include "Vorlik/App/FileFailureText.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCStringTable.h"

namespace {

// A text of the application's string table; empty without one, or when the
// table has no such text (it answers "%%" and the id).
vCString UndoText(u32 id)
{
    vCString text = AppTableString(id);
    if (text.length >= 2 && text.chars[0] == u16('%') && text.chars[1] == u16('%'))
        return vCString();
    return text;
}

struct HeldAlert {
    eResult code;
    u32 id;
    int systemError;
    vCString detail;
};

// A whole-layer command's refusal in each of its forms: as told where the
// history stands, on a painting with nothing to undo, and short of memory.
struct RefusalForms {
    u32 refused;
    u32 alone;
    u32 shortOfMemory;
};

constexpr RefusalForms kRefusalForms[] = {
    { kLayerNotClearedText, kLayerNotClearedAloneText, kLayerNotClearedShortText },
    { kImageNotPastedText, kImageNotPastedAloneText, kImageNotPastedShortText },
    { kImageNotPaintedText, kImageNotPaintedAloneText, kImageNotPaintedShortText },
};

const RefusalForms* FormsOf(u32 id)
{
    for (const RefusalForms& forms : kRefusalForms)
        if (forms.refused == id)
            return &forms;
    return nullptr;
}

bool gHeld = false;
HeldAlert* gWaiting = nullptr;

}

u32 RefusalTextWithoutHistory(u32 id)
{
    const RefusalForms* forms = FormsOf(id);
    return forms ? forms->alone : id;
}

u32 ShortOfMemoryText(u32 id)
{
    const RefusalForms* forms = FormsOf(id);
    return forms ? forms->shortOfMemory : id;
}

void ReportShortOfMemory(u32 id)
{
    const vCString text = UndoText(id);
    if (CAppBase* app = CAppBase::Get()) {
        app->ShowErrorMessage(eOutOfMemory, text);
        return;
    }
    // The alert takes 8-bit text, copied out of the shared conversion
    // buffer before the alert converts anything.
    std::string said = text.GetCString();
    ReportError(i32(eOutOfMemory), said.empty() ? nullptr : said.c_str());
}

void HoldUndoAlerts()
{
    gHeld = true;
}

void ReleaseUndoAlerts()
{
    gHeld = false;
    HeldAlert* waiting = gWaiting;
    gWaiting = nullptr;
    if (!waiting)
        return;
    ReportUndoAlert(waiting->code, waiting->id, waiting->systemError, waiting->detail);
    delete waiting;
}

void ReportUndoAlert(eResult code, u32 id, int systemError, const vCString& detail)
{
    if (gHeld && !gWaiting) {
        gWaiting = new HeldAlert { code, id, systemError, detail };
        if (gWaiting)
            return;
    }
    vCString reason = SystemErrorText(systemError);
    if (reason.IsEmpty())
        reason = UndoText(kUndoDiskRefusedText);
    vCString text = UndoText(id);
    if (text.IsEmpty()) {
        // The alert takes 8-bit text, copied out of the shared conversion
        // buffer before the alert converts anything.
        std::string said = reason.GetCString();
        ReportError(i32(code), said.empty() ? nullptr : said.c_str());
        return;
    }
    text.Replace(vCString("^0"), reason);
    text.Replace(vCString("^1"), detail);
    char* utf8 = text.NewUtf8();
    if (utf8)
        ReportErrorText(utf8);
    else
        ReportError(i32(code), nullptr);
    MemHookFree(utf8);
}
