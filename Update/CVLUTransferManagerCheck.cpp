// The check of CVLUTransferManager: what the request tells about this copy
// of the program, and the reply.
#include "Update/CVLUTransferManager.h"

#include "Update/CheckReply.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/FileIO/vCFile.h"

namespace {

// The bundle's string table, from the folder that holds the application.
const char* const kBundleStrings = "Velmora 2.app:Contents:Resources:system.vsf";

class CStringTableCopy {
public:
    CStringTableCopy()
        : table(vCStringTable::Create(true))
    {
    }
    ~CStringTableCopy() { delete table; }
    CStringTableCopy(const CStringTableCopy&) = delete;
    CStringTableCopy& operator=(const CStringTableCopy&) = delete;

    vCStringTable* table;
};

bool IsMissing(const vCString& value)
{
    return value.IsEmpty() || value.Left(2) == "%%";
}

}

eResult CVLUTransferManager::GetClientInfo(CUpdateClientInfo& info)
{
    return eResult(GetClientInfo(info.language, info.version, info.buildString, info.platform));
}

// A key the table lacks reads as the table's missing-string text; such a
// value counts as missing, never as a value to send.
u32 CVLUTransferManager::GetClientInfo(vCString& language, vCString& version, vCString& buildString,
    vCString& platform)
{
    vCFRelative path(vCString(kBundleStrings), 1);
    if (!path.Exists())
        return eGenericFailure;
    vCFile file;
    eResult result = file.Open(&path, 1);
    if (result != eSuccess)
        return result;
    CStringTableCopy copy;
    if (!copy.table)
        return eOutOfMemory;
    result = copy.table->Load(&file, true);
    if (result != eSuccess)
        return result;
    const vCStringTable& table = *copy.table;
    language = table.GetStringByName(vCString("Local_Current"));
    version = table.GetStringByName(vCString("DVX_InternalBuildString"), 1);
    if (IsMissing(language) || version.IsEmpty() || IsMissing(table.GetStringByName(vCString("DVX_Application"))))
        return eGenericFailure;
    buildString = table.GetStringByName(vCString("DVX_InternalBuildString"), 0);
    if (version == vCStringTable::MissingString()) {
        version = table.GetStringByName(vCString("VL2_Version"));
        if (IsMissing(version))
            return eGenericFailure;
        buildString = "FULL";
    }
    platform = "Linux";
    return eSuccess;
}

u32 CVLUTransferManager::ParseCheckReply(vCMemFile& body)
{
    body.SeekToStart();
    const u8* bytes = body.block ? body.block->data : nullptr;
    vCArray<vCString> results;
    eResult result = ReadCheckReply(bytes, body.GetDataSize(), kMaxReplyBytes, results);
    if (result != eSuccess)
        return eFileIOError;
    return AnnounceResults(results);
}
