#pragma once

#include <string>

#include "ByteWriter.h"
#include "Diagnostics.h"
#include "Source.h"

namespace vrc {

// True for the keywords of the effect chunks a colour widget reads ('shad',
// 'glow', 'ctot', 'brde', 'grdf') and for 'txtr', which no widget reads.
bool IsEffectKeyword(const std::string& keyword);

// Writes one effect chunk, its tag and its whole payload, from the named
// fields of the statement's block (every field left out keeps the effect's
// own default). False, with the errors reported, when a field is out of the
// range the program can use.
bool WriteEffectChunk(const Statement& statement, ByteWriter& out, Diagnostics& diagnostics);

}
