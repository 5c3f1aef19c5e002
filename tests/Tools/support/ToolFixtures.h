#pragma once

#include <string>
#include <vector>

#include "Vorlik/Core/Types.h"

class vCMemFile;

namespace tool_fixtures {

// The bytes Python's struct.pack makes of `format` and the Python
// expressions in `values` (e.g. "<iIf", {"4909", "24", "float('nan')"});
// empty when Python fails.
std::vector<u8> PythonPack(const std::string& format, const std::vector<std::string>& values);
// The values Python's struct.unpack reads, each printed by repr.
std::vector<std::string> PythonUnpack(const std::string& format, const std::vector<u8>& bytes);

std::vector<u8> StreamBytes(vCMemFile& stream);
void FillStream(vCMemFile& stream, const std::vector<u8>& bytes);

}
