/*
 * Logs messages and answers them from plain fields, so a test can check what was sent and choose
 * what comes back. HandleMessage logs a call before working out its answer, so refused calls are
 * logged too. The callback's answer is final when 0 or more, and the fields then stay as they are;
 * a negative one leads to the switch, which reads or writes them through the address in param.
 */
#include "support/RecordingController.h"

#include "support/TestText.h"

namespace {

template<typename T>
T* At(i64 param)
{
    return reinterpret_cast<T*>(intptr_t(param));
}

}

u32 RecordingController::HandleMessage(vMessageID id, vCCmdTarget*, i64 param, u32 isSet)
{
    Call call { id, param, isSet, {}, {} };
    if ((id == 0xFF000003 || id == 0xFF000004) && param) {
        call.path = Utf8Of(At<CProjectInfo>(param)->path.GetFullPath());
        call.name = Utf8Of(At<CProjectInfo>(param)->name);
    }
    calls.push_back(call);
    if (answer) {
        i64 given = answer(call);
        if (given >= 0)
            return u32(given);
    }
    switch (id) {
    case 0xFF000003:
    case 0xFF000004:
        // A non-zero result returns before the fields change, so a failed save leaves modified,
        // painting and current alone.
        if ((id == 0xFF000003 ? saveResult : openResult) != 0)
            return id == 0xFF000003 ? saveResult : openResult;
        modified = 0;
        painting.path = At<CProjectInfo>(param)->path;
        painting.name = At<CProjectInfo>(param)->name;
        current = &painting;
        return 0;
    case 0xFF000005:
        if (!isSet && param)
            *At<CProjectInfo*>(param) = current;
        return 0;
    case 0xFF00000E:
        if (param) {
            if (isSet)
                modified = *At<u32>(param);
            else
                *At<u32>(param) = modified;
        }
        return 0;
    case 0xFF003024:
        if (param) {
            if (isSet)
                pan = *At<CIntPoint>(param);
            else
                *At<CIntPoint>(param) = pan;
        }
        return 0;
    default:
        return 0;
    }
}

std::vector<RecordingController::Call> RecordingController::CallsOf(vMessageID id) const
{
    std::vector<Call> out;
    for (const Call& c : calls) {
        if (c.id == id)
            out.push_back(c);
    }
    return out;
}
