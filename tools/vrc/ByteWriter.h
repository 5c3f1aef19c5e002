#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vrc {

// Builds the bytes of a record. The toolkit reads its files in the host order
// of the machines it runs on, which is little-endian; the compiler writes that
// order explicitly so its output does not depend on the machine it runs on.
class ByteWriter {
public:
    void U32(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(uint8_t(value >> shift));
    }
    void I32(int32_t value) { U32(uint32_t(value)); }
    void F32(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        U32(bits);
    }
    void Unit(char16_t unit)
    {
        m_bytes.push_back(uint8_t(unit & 0xFF));
        m_bytes.push_back(uint8_t(unit >> 8));
    }
    void Units(const std::u16string& text)
    {
        for (char16_t unit : text)
            Unit(unit);
    }
    // A text read back by a file stream's line reader: the text and the
    // toolkit's own line end, LF then CR. The readers drop the one LF the line
    // reader leaves for it, and the CR keeps a following 0x000D from being
    // taken for the second half of the line end.
    void Line(const std::u16string& text)
    {
        Units(text);
        Unit(u'\n');
        Unit(u'\r');
    }
    // A text kept exactly as read: ended by a NUL unit, which the line reader
    // consumes and does not keep.
    void TerminatedText(const std::u16string& text)
    {
        Units(text);
        Unit(u'\0');
    }
    void Bytes(const std::vector<uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }

    const std::vector<uint8_t>& Data() const { return m_bytes; }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

}
