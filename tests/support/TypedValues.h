#pragma once

#include <ostream>
#include <string>

#include "Vorlik/Core/Types.h"

class vCStream;

// One value of each type a stream reads and writes by itself, in the order
// the helpers below take them: long, char, short, long long, unsigned char,
// unsigned short, unsigned long, unsigned long long, float, double, bool.
struct TypedValues {
    i32 l { 0 };
    char c { 0 };
    i16 s { 0 };
    i64 ll { 0 };
    u8 uc { 0 };
    u16 us { 0 };
    u32 ul { 0 };
    u64 ull { 0 };
    f32 f { 0 };
    f64 d { 0 };
    u32 b { 0 };

    bool operator==(const TypedValues&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TypedValues& values);

// Write or read the values one call each; "" when every call answered
// eSuccess, else the first call that did not and its result ("ReadShort 16").
std::string WriteTypedValues(vCStream& stream, const TypedValues& values);
std::string ReadTypedValues(vCStream& stream, TypedValues& values);
