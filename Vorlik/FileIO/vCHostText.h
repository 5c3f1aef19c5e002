#pragma once

#include "Vorlik/Core/Types.h"

// A UTF-8 text handed back across the desktop-host boundary. The bytes live in
// one block from the allocation hooks that the text owns, so the file system
// never sees a standard-library string.
class vCHostText {
public:
    vCHostText() = default;
    ~vCHostText() { Clear(); }
    vCHostText(const vCHostText&) = delete;
    vCHostText& operator=(const vCHostText&) = delete;

    // Copies the text (up to its terminator, or `length` bytes); false when
    // memory runs out, and the old text stays.
    bool Set(const char* text);
    bool Set(const char* text, u64 length);
    void Clear();

    // Never null: an unset text reads as "".
    const char* Get() const { return m_text ? m_text : ""; }
    u64 Length() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }

private:
    char* m_text { nullptr };
    u64 m_length { 0 };
};
