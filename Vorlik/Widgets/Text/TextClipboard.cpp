/*
 * Converts text between vCString and the UTF-8 of the platform's clipboard, looking the platform
 * up on each call.
 */
#include "Vorlik/Widgets/Text/TextClipboard.h"

#include <string>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Platform/vPlatform.h"

eResult CopyTextToPlatformClipboard(const vCString& text)
{
    vPlatform* platform = vPlatform::Get();
    if (!platform)
        return eNotImplemented;
    char* utf8 = text.NewUtf8();
    if (!utf8)
        return eOutOfMemory;
    bool ok = platform->GetClipboard().SetText(utf8);
    // The converted buffer belongs to this function, so it is freed before the outcome is turned
    // into a result.
    MemHookFree(utf8);
    return ok ? eSuccess : eGenericFailure;
}

eResult GetTextFromPlatformClipboard(vCString& text)
{
    vPlatform* platform = vPlatform::Get();
    if (!platform)
        return eNotImplemented;
    std::string utf8;
    if (!platform->GetClipboard().GetText(utf8))
        return eSuccess;
    return text.SetFromUtf8(utf8.c_str(), i64(utf8.size()));
}
