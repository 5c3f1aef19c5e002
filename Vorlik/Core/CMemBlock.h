#pragma once

#include "Vorlik/Core/CMemBlockT.h"

// The byte block behind memory streams and the undo store.
class CMemBlock : public CMemBlockT<unsigned char> {
public:
    explicit CMemBlock(i32 size = 0, bool clear = false);
    ~CMemBlock() override;
};
