/*
 * Copies a text with its terminator into a block from the allocation hooks, and frees that block
 * again.
 */
#include "Vorlik/FileIO/vCHostText.h"

#include <cstring>

#include "Vorlik/Core/MemHooks.h"

bool vCHostText::Set(const char* text)
{
    return Set(text, text ? strlen(text) : 0);
}

bool vCHostText::Set(const char* text, u64 length)
{
    // Keeps length + 1 from wrapping to 0.
    if (length >= u64(-1) / 2)
        return false;
    auto* block = static_cast<char*>(MemHookAlloc(size_t(length) + 1));
    if (!block)
        return false;
    if (length)
        memcpy(block, text, size_t(length));
    block[length] = 0;
    // Freed only after the copy, so `text` may point into the old block.
    Clear();
    m_text = block;
    m_length = length;
    return true;
}

void vCHostText::Clear()
{
    if (m_text)
        MemHookFree(m_text);
    m_text = nullptr;
    m_length = 0;
}
