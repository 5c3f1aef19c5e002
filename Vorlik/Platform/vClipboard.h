#pragma once

#include <string>

// The desktop's clipboard, for text (UTF-8).
class vClipboard {
public:
    virtual ~vClipboard() = default;
    virtual bool SetText(const std::string& text) = 0;
    // False, with `text` unchanged, when the clipboard holds no text.
    virtual bool GetText(std::string& text) = 0;
};
