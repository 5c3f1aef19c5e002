/*
 * Checks that known result codes map to their message texts and that codes outside the table all
 * share one generic text.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Vorlik/Core/eResult.h"

TEST(Result, MessagesAndOutOfRangeCodes)
{
    EXPECT_STREQ(GetResultMessage(eSuccess), "Success!");
    EXPECT_STREQ(GetResultMessage(eOutOfMemory), "Not enough memory to perform action.");
    EXPECT_STREQ(GetResultMessage(eResNotFound), "A requested resource was not found.");
    EXPECT_NE(strchr(GetResultMessage(eBadTaste), '\n'), nullptr);
    EXPECT_EQ(strncmp(GetResultMessage(eKeyNotFound), "An action that required", 23), 0);
    EXPECT_STREQ(GetResultMessage(32), "Generic Failure.");
    EXPECT_STREQ(GetResultMessage(-1), "Generic Failure.");
    // Its low 32 bits are zero, so narrowing the code before the range check would turn it into
    // code 0.
    EXPECT_STREQ(GetResultMessage(i64(1) << 40), "Generic Failure.");
}
