// Feeds arbitrary bytes to the update client as a server's file list. A
// list is refused whole (its code, nothing kept, nothing announced) or
// announced once; every entry kept names a file under the folder it claims
// (it has a relative path, which only a safe name and folder give), the
// updater entry is not among them, and reading the same list again gives
// the same entries.
#include <cstdint>
#include <cstdlib>

#include "Update/CVLUTransferManager.h"
#include "Update/UpdateMessages.h"

namespace {

class Listener final : public vCCmdTarget {
public:
    u32 HandleMessage(vMessageID id, vCCmdTarget*, i64, u32) override
    {
        if (id != update_messages::kResults)
            abort();
        ++announced;
        return 0;
    }
    int announced { 0 };
};

bool IsUpdater(const vCString& name)
{
    const char* updater = "VELMORAUPDATER.EXE";
    if (name.length != 18)
        return false;
    for (i32 i = 0; i < 18; ++i) {
        u16 c = name.chars[i] >= 'a' && name.chars[i] <= 'z' ? u16(name.chars[i] - 32) : name.chars[i];
        if (c != u16(updater[i]))
            return false;
    }
    return true;
}

void CheckEntries(const CVLUTransferManager& manager)
{
    for (const CFileData& entry : manager.serverFiles) {
        vCString path = entry.GetRelativePath();
        if (path.IsEmpty() || IsUpdater(entry.fileName) || entry.downloaded != 0 || entry.wanted != 1)
            abort();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Listener listener;
    vCCmdTarget::SetAppTarget(&listener);
    {
        CVLUTransferManager manager;
        vCMemFile body;
        if (size > 0 && body.Write(data, i32(size)) != eSuccess)
            abort();
        u32 answer = manager.ReadServerFileList(body);
        if (answer != 0) {
            if (listener.announced != 0 || manager.serverFiles.count != 0 || manager.replyBuffer.count != 0
                || !manager.updaterEntry.fileName.IsEmpty())
                abort();
        } else {
            if (listener.announced != 1 || manager.state != 5 || manager.replyBuffer.count != i32(size))
                abort();
            CheckEntries(manager);
            i32 count = manager.serverFiles.count;
            if (manager.ReadServerFileList(body) != 0 || manager.serverFiles.count != count)
                abort();
        }
    }
    vCCmdTarget::SetAppTarget(nullptr);
    return 0;
}
