#pragma once

#include "Vorlik/Platform/vClipboard.h"

// GTK's CLIPBOARD selection. Waiting for another program's text pumps the
// main loop, so the wait counts as a pump: input meanwhile is queued.
class vClipboardGtk final : public vClipboard {
public:
    bool SetText(const std::string& text) override;
    bool GetText(std::string& text) override;
};
