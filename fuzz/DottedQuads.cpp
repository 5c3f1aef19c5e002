// Judges arbitrary texts as dotted quads and compares with the C library's
// inet_pton, which takes exactly four decimal parts of 0 to 255 without
// leading zeros.
#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Vorlik/Core/vCString.h"
#include "Vorlik/Network/Sockets/AddressText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 || memchr(data, 0, size))
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    vCString units;
    for (size_t i = 0; i < size; ++i)
        units += u16(data[i]);
    in_addr parsed {};
    bool valid = inet_pton(AF_INET, text.c_str(), &parsed) == 1;
    if (IsDottedQuad(units) != valid)
        abort();
    if (ParseDottedQuad(units) != (valid ? ntohl(parsed.s_addr) : 0u))
        abort();
    return 0;
}
