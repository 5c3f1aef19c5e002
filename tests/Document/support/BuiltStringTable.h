#pragma once

#include <memory>

#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/FileIO/vCFile.h"
#include "support/FakeAppServices.h"

// The application stand-in with the program's own string table, as the
// build made it, for the object's lifetime: alerts then carry the texts the
// painter reads. `loaded` is false when the table could not be read.
class BuiltStringTable {
public:
    BuiltStringTable();
    ~BuiltStringTable();
    BuiltStringTable(const BuiltStringTable&) = delete;
    BuiltStringTable& operator=(const BuiltStringTable&) = delete;

    FakeAppServices app;
    bool loaded { false };

private:
    vCFile m_file;
    std::unique_ptr<vCStringTable> m_table;
};
