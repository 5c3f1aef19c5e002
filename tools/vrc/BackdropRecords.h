#pragma once

#include <cstdint>
#include <string>

#include "ByteWriter.h"
#include "RecordKinds.h"
#include "ResourceSet.h"

namespace vrc {

constexpr uint32_t kBackdropType = MakeType('b', 'k', 'd', 'p');

// The root widget's own chunks: background image ('imag') and gradient
// ('grad', 'grop', 'gran', 'grac', 'grcx', 'grcy'), software cursors
// ('curs', 'dcur'), 'fscr' and 'whsb'. True when the record is a root
// widget and the keyword one of them.
bool IsBackdropChunk(uint32_t recordType, const std::string& keyword);
// Writes one, noting the image or gradient record it names.
bool WriteBackdropChunk(const Statement& item, ByteWriter& out, ResourceRecord& record, Diagnostics& diagnostics);
// The default cursor must be one of the listed ones: the program fails the
// whole root otherwise.
bool CheckBackdropCursors(const Statement& statement, Diagnostics& diagnostics);

}
