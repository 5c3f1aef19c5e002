/*
 * Defines the byte block's constructor and destructor; CMemBlockT manages the memory.
 */
#include "Vorlik/Core/CMemBlock.h"

CMemBlock::CMemBlock(i32 size, bool clear)
    : CMemBlockT<unsigned char>(size, clear)
{
}

CMemBlock::~CMemBlock() = default;
