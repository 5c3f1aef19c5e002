#include "Interface/InterfaceText.h"

#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCStringTable.h"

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

bool IsMissingString(const vCString& text)
{
    return text.length >= 2 && text.chars[0] == u16('%') && text.chars[1] == u16('%');
}

void ShowInterfaceError(eResult code, u32 detailText)
{
    if (CAppBase* app = CAppBase::Get())
        app->ShowErrorMessage(code, InterfaceString(detailText));
}
