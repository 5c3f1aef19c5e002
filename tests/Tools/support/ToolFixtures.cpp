/*
 * Lets tests check binary blocks against Python's struct module and move bytes in and out of a
 * memory stream. Bytes cross to and from the Python process as hex text, since they travel through
 * its arguments and printed output. A failed run gives an empty result, which callers have to tell
 * apart from real data.
 */
#include "support/ToolFixtures.h"

#include <sstream>

#include "Vorlik/Core/vCMemFile.h"
#include "support/ShellCommands.h"

namespace tool_fixtures {

namespace {
std::vector<u8> FromHex(const std::string& hex)
{
    std::vector<u8> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (hex[i] == '\n')
            break;
        bytes.push_back(u8(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string ToHex(const std::vector<u8>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (u8 b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}
}

std::vector<u8> PythonPack(const std::string& format, const std::vector<std::string>& values)
{
    // The values are pasted into the script as source, which is why expressions such as
    // float('nan') work. Python accepts the trailing comma, also when there are no values.
    std::string list;
    for (const std::string& v : values)
        list += v + ",";
    int status = 0;
    std::string out = RunPythonCode(
        "import struct, sys\nsys.stdout.write(struct.pack('" + format + "', " + list + ").hex())\n", {}, &status);
    return status == 0 ? FromHex(out) : std::vector<u8> {};
}

std::vector<std::string> PythonUnpack(const std::string& format, const std::vector<u8>& bytes)
{
    int status = 0;
    std::string out = RunPythonCode("import struct, sys\n"
                                    "for v in struct.unpack(sys.argv[1], bytes.fromhex(sys.argv[2])):\n"
                                    "    print(repr(v))\n",
        { format, ToHex(bytes) }, &status);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return status == 0 ? lines : std::vector<std::string> {};
}

std::vector<u8> StreamBytes(vCMemFile& stream)
{
    return std::vector<u8>(stream.block->data, stream.block->data + stream.GetLength());
}

void FillStream(vCMemFile& stream, const std::vector<u8>& bytes)
{
    stream.SeekToStart();
    if (!bytes.empty())
        stream.Write(bytes.data(), i32(bytes.size()));
    // Without this second seek a loader would start reading behind the last byte written.
    stream.SeekToStart();
}

}
