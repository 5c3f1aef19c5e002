// Feeds arbitrary bytes to the update check's reply parser, as the body of
// a reply the manager received. A body is either refused (16, nothing
// announced, the state as it was) or announced exactly once (state 5) with
// the version line, the address and the news items, which never hold more
// units than the body has byte pairs; the parser on its own agrees.
#include <cstdint>
#include <cstdlib>

#include "Update/CheckReply.h"
#include "Update/CVLUTransferManager.h"
#include "Update/UpdateMessages.h"

namespace {

class Listener final : public vCCmdTarget {
public:
    u32 HandleMessage(vMessageID id, vCCmdTarget*, i64 param, u32) override
    {
        if (id != update_messages::kResults)
            abort();
        ++announced;
        auto* results = reinterpret_cast<vCArray<vCString>*>(intptr_t(param));
        count = results->count;
        units = 0;
        for (i32 i = 2; i < results->count; ++i)
            units += u64((*results)[i].length);
        return 0;
    }
    int announced { 0 };
    i32 count { 0 };
    u64 units { 0 };
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Listener listener;
    vCCmdTarget::SetAppTarget(&listener);
    u32 answer = 0;
    {
        CVLUTransferManager manager;
        manager.state = 1;
        vCMemFile body;
        if (size > 0 && body.Write(data, i32(size)) != eSuccess)
            abort();
        answer = manager.ParseCheckReply(body);
        if (answer == 0 && (listener.announced != 1 || manager.state != 5 || listener.count < 2))
            abort();
        if (answer != 0 && (answer != eFileIOError || listener.announced != 0 || manager.state != 1))
            abort();
    }
    vCCmdTarget::SetAppTarget(nullptr);
    if (listener.units > size / 2)
        abort();
    vCArray<vCString> results;
    eResult alone = ReadCheckReply(data, i64(size), CVLUTransferManager::kMaxReplyBytes, results);
    if ((alone == eSuccess) != (answer == 0) || (alone == eSuccess && results.count != listener.count))
        abort();
    return 0;
}
