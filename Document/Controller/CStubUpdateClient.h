#pragma once

#include "Document/Controller/vCUpdateClient.h"

// Stands in for the update client until there is one: never running
// (state -1); it keeps the last request it was given and answers 0 unless
// told otherwise.
class CStubUpdateClient final : public vCUpdateClient {
public:
    i32 GetState() const override { return state; }
    eResult GetClientInfo(CUpdateClientInfo& out) override
    {
        out = info;
        return infoResult;
    }
    eResult CheckForUpdate(const vCString& target) override
    {
        request = target;
        ++requests;
        return checkResult;
    }
    void Shutdown() override { ++shutdowns; }
    void DeleteRetiredSessions() override { }

    i32 state { -1 };
    CUpdateClientInfo info;
    // What GetClientInfo and CheckForUpdate answer.
    eResult infoResult { eSuccess };
    eResult checkResult { eSuccess };
    vCString request;
    i32 requests { 0 };
    i32 shutdowns { 0 };
};
