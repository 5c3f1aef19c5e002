/*
 * Reads a statement's arguments as numbers, names or texts and reports a wrong one where it stands
 * in the source. Expect has to succeed before an argument is read, because the readers index the
 * list without checking its length. The number readers go through ParseInteger, which only answers
 * true or false and leaves the message to them.
 */
#include "Arguments.h"

#include "Utf.h"

namespace vrc {

// Takes an optional sign, then decimal digits or 0x and hexadecimal digits, so "-0x10" gives -16.
// out is written only on success.
bool ParseInteger(const std::string& spelling, int64_t minimum, int64_t maximum, int64_t& out)
{
    size_t i = 0;
    bool negative = false;
    if (i < spelling.size() && (spelling[i] == '-' || spelling[i] == '+')) {
        negative = spelling[i] == '-';
        ++i;
    }
    unsigned base = 10;
    // Asks for at least one character after the prefix; a bare "0x" is read as decimal and refused
    // at the x.
    if (spelling.size() - i > 2 && spelling[i] == '0' && (spelling[i + 1] == 'x' || spelling[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Refuses an empty spelling and a sign with nothing after it.
    if (i >= spelling.size())
        return false;
    // Large enough for every 32-bit value and both signs, small enough that
    // the accumulation below cannot overflow.
    constexpr uint64_t kLimit = uint64_t(1) << 40;
    uint64_t magnitude = 0;
    for (; i < spelling.size(); ++i) {
        char c = spelling[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            return false;
        magnitude = magnitude * base + digit;
        // Tested after each digit, so the magnitude is at most 2^40 before the next step, and
        // sixteen times that plus 15 still fits easily in 64 bits.
        if (magnitude > kLimit)
            return false;
    }
    int64_t value = negative ? -int64_t(magnitude) : int64_t(magnitude);
    if (value < minimum || value > maximum)
        return false;
    out = value;
    return true;
}

bool Arguments::Expect(size_t count, const char* usage) const
{
    if (m_statement.arguments.size() == count)
        return true;
    m_diagnostics.Error(m_statement.where, std::string("expected: ") + usage);
    return false;
}

bool Arguments::Integer(size_t index, int64_t minimum, int64_t maximum, int64_t& out, const char* what) const
{
    const Token& token = m_statement.arguments[index];
    if (token.kind != TokenKind::Number || !ParseInteger(token.spelling, minimum, maximum, out)) {
        m_diagnostics.Error(token.where, std::string(what) + " must be a whole number from " + std::to_string(minimum)
                + " to " + std::to_string(maximum));
        return false;
    }
    return true;
}

bool Arguments::Word32(size_t index, uint32_t& out, const char* what) const
{
    const Token& token = m_statement.arguments[index];
    int64_t value = 0;
    if (token.kind != TokenKind::Number || !ParseInteger(token.spelling, -2147483648LL, 4294967295LL, value)) {
        m_diagnostics.Error(token.where, std::string(what) + " must be a 32-bit number");
        return false;
    }
    // The conversion wraps modulo 2^32, so -1 becomes 0xFFFFFFFF and -2147483648 becomes
    // 0x80000000.
    out = uint32_t(value);
    return true;
}

bool Arguments::Name(size_t index, std::u16string& out) const
{
    const Token& token = m_statement.arguments[index];
    // A word's spelling has to be widened to UTF-16, while a quoted text already holds its units
    // in text. A number is refused as a name.
    if (token.kind == TokenKind::Word) {
        out = AsciiToUtf16(token.spelling);
        return true;
    }
    if (token.kind == TokenKind::Text) {
        out = token.text;
        return true;
    }
    m_diagnostics.Error(token.where, "a name is a word or a quoted text");
    return false;
}

bool Arguments::Text(size_t index, std::u16string& out, const char* what) const
{
    const Token& token = m_statement.arguments[index];
    if (token.kind != TokenKind::Text) {
        m_diagnostics.Error(token.where, std::string(what) + " must be a quoted text");
        return false;
    }
    out = token.text;
    return true;
}

}
