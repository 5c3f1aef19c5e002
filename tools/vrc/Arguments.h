#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Diagnostics.h"
#include "Source.h"

namespace vrc {

// Reads the arguments of one statement by position, reporting what is wrong
// at the argument's own place in the source.
class Arguments {
public:
    Arguments(const Statement& statement, Diagnostics& diagnostics)
        : m_statement(statement)
        , m_diagnostics(diagnostics)
    {
    }

    // Checks the number of arguments; usage is the statement's form, shown
    // in the message ("string <id> <name> <text>").
    bool Expect(size_t count, const char* usage) const;

    // A 32-bit number: 0 to 4294967295, or -2147483648 to -1 for the same
    // bits; decimal or 0x hexadecimal.
    bool Word32(size_t index, uint32_t& out, const char* what) const;
    bool Integer(size_t index, int64_t minimum, int64_t maximum, int64_t& out, const char* what) const;
    // A record or entry name: a bare word or a quoted text.
    bool Name(size_t index, std::u16string& out) const;
    bool Text(size_t index, std::u16string& out, const char* what) const;

    const Token& At(size_t index) const { return m_statement.arguments[index]; }

private:
    const Statement& m_statement;
    Diagnostics& m_diagnostics;
};

// Parses a whole number the way the sources write it; false when it is not one
// or lies outside minimum..maximum.
bool ParseInteger(const std::string& spelling, int64_t minimum, int64_t maximum, int64_t& out);

}
