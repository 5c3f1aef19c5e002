// Feeds arbitrary bytes to the text conversions and readers of vCString:
// UTF-8 in and out (with bounded output), Mac OS Roman, the number readers,
// splitting and replacing. Checks the invariants that must hold for any input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Vorlik/Core/Geometry.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Core/vUtf8.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        abort();
}

void CheckInvariants(const vCString& s)
{
    if (!s.chars) {
        Check(s.capacity == 0 && s.length == 0);
        return;
    }
    Check(s.capacity % 16 == 0 && s.capacity >= s.length + 1 && s.chars[s.length] == 0);
}

void FuzzUtf8(const char* bytes, size_t size)
{
    vCString s;
    Check(s.SetFromUtf8(bytes, i64(size)) == eSuccess);
    CheckInvariants(s);
    // Valid UTF-16 comes out, so the round trip through UTF-8 is exact.
    u64 needed = s.ToUtf8(nullptr, 0);
    char* utf8 = s.NewUtf8();
    Check(utf8 && strlen(utf8) <= needed);
    vCString back;
    Check(back.SetFromUtf8(utf8, i64(needed)) == eSuccess);
    Check(back == s);
    char small[7];
    u64 again = s.ToUtf8(small, sizeof small);
    Check(again == needed && strlen(small) < sizeof small);
    MemHookFree(utf8);
}

void FuzzReaders(const vCString& s)
{
    s.ToLong();
    s.ToInt64();
    s.ToFloat();
    s.IsNumber();
    s.ToIntRect();
    s.ToFloatRect();
    s.GetCString();

    vCArray<vCString> parts;
    i32 count = s.Split(parts, u',');
    i32 separators = 0;
    bool innerZero = false;
    for (i32 i = 0; i < s.length; ++i) {
        separators += s.chars[i] == u',';
        innerZero |= s.chars[i] == 0;
    }
    Check(s.length == 0 || count == separators + 1);
    // Copies stop at an inner 0 unit, so the counts below hold without one.
    if (innerZero)
        return;

    vCString replaced(s);
    i32 n = replaced.Replace(vCString(","), vCString(";;"));
    Check(n == separators && replaced.length == s.length + n);
    CheckInvariants(replaced);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    FuzzUtf8(bytes, size);
    vCString roman;
    roman.SetFromText(bytes, i32(size));
    CheckInvariants(roman);
    FuzzReaders(roman);
    return 0;
}
