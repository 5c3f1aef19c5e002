/*
 * Checks the assertion message, a length byte followed by text in one static buffer that the next
 * call overwrites.
 */
#include <gtest/gtest.h>

#include <string>

#include "Vorlik/Core/DebugAssert.h"

namespace {

std::string PascalText(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

}

TEST(DebugAssert, FormatsALengthPrefixedMessage)
{
    unsigned char* text = DebugAssertMessage("Canvas.cpp", 412);
    EXPECT_EQ(PascalText(text), "Debug Assert: File:  Canvas.cpp   Line: 412\n");
    EXPECT_EQ(DebugAssertMessage("a", -1), text) << "one static buffer";
    EXPECT_EQ(PascalText(text), "Debug Assert: File:  a   Line: -1\n");
}

TEST(DebugAssert, ALongFileNameIsCutToWhatTheLengthByteCounts)
{
    // The text before the name takes 21 characters, so 234 of the 400 letters fit in 255 and the
    // line number is lost.
    std::string file(400, 'f');
    unsigned char* text = DebugAssertMessage(file.c_str(), 7);
    EXPECT_EQ(text[0], 255);
    EXPECT_EQ(PascalText(text), ("Debug Assert: File:  " + file).substr(0, 255));
}
