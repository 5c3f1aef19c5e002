/*
 * Holds the last text set in memory. An empty string counts as text; before any SetText or after
 * Clear, GetText fails and leaves its argument alone.
 */
#pragma once

#include <optional>

#include "Vorlik/Platform/vClipboard.h"

// A clipboard of the process's own.
class vClipboardHeadless final : public vClipboard {
public:
    bool SetText(const std::string& text) override
    {
        m_text = text;
        return true;
    }
    bool GetText(std::string& text) override
    {
        if (!m_text)
            return false;
        text = *m_text;
        return true;
    }
    void Clear() { m_text.reset(); }

private:
    std::optional<std::string> m_text;
};
