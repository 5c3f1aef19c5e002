#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Vorlik/Core/vCSystemHost.h"

// Records every alert and answers it at once, after running `inside` as if
// from the alert's event loop. Installs itself as the system host for its
// lifetime.
class FakeSystemHost final : public vCSystemHost {
public:
    struct Alert {
        std::string mainText;
        std::string informativeText;
    };

    FakeSystemHost()
        : m_previous(GetSystemHost())
    {
        SetSystemHost(this);
    }
    ~FakeSystemHost() override { SetSystemHost(m_previous); }
    FakeSystemHost(const FakeSystemHost&) = delete;
    FakeSystemHost& operator=(const FakeSystemHost&) = delete;

    void RunStandardAlert(const char* mainText, const char* informativeText) override
    {
        alerts.push_back({ mainText ? mainText : "(null)", informativeText ? informativeText : "(null)" });
        if (inside)
            inside();
    }

    std::vector<Alert> alerts;
    std::function<void()> inside;

private:
    vCSystemHost* m_previous;
};
