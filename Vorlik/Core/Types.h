#pragma once

#include <cstddef>
#include <cstdint>

// Fixed-width names used throughout the toolkit. A "long" in the toolkit's
// file formats and interfaces is always 32 bits, even on a 64-bit build.
using i8 = int8_t;
using u8 = uint8_t;
using i16 = int16_t;
using u16 = uint16_t;
using i32 = int32_t;
using u32 = uint32_t;
using i64 = int64_t;
using u64 = uint64_t;
using f32 = float;
using f64 = double;

// A four-character code with the first character in the most significant byte.
using OSType = u32;
constexpr OSType kNoOSType = 0x3F3F3F3F; // '????'

constexpr OSType MakeOSType(char a, char b, char c, char d)
{
    return (OSType(u8(a)) << 24) | (OSType(u8(b)) << 16) | (OSType(u8(c)) << 8) | OSType(u8(d));
}
