/*
 * Sends text out to an installed in-memory platform and reads it back, checking the bytes held in
 * between. Both clipboard functions reach the platform through the installed pointer, so copying
 * before Install returns eNotImplemented.
 */
#include <gtest/gtest.h>

#include <string>

#include "Vorlik/Core/vCString.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Widgets/Text/TextClipboard.h"

// 16-bit text to the platform's UTF-8 clipboard and back, with characters
// of two, three and four UTF-8 bytes (the last a surrogate pair).
TEST(TextClipboard, TextGoesThroughThePlatformAsUtf8)
{
    vCString text;
    EXPECT_EQ(CopyTextToPlatformClipboard(text), eNotImplemented) << "no platform is installed";
    vPlatformHeadless platform;
    vPlatform::Install(&platform);
    vCString empty;
    EXPECT_EQ(GetTextFromPlatformClipboard(empty), eSuccess);
    EXPECT_FALSE(empty.HasBuffer()) << "an empty clipboard gives no text";
    const std::string utf8 = "\xC3\xA9\xE2\x82\xAC\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xA8";
    const std::u16string units = u"\u00E9\u20AC\u65E5\u672C \U0001F3A8";
    // No length is passed, so the text must end with the zero that c_str supplies. The sample is
    // seven 16-bit units and sixteen UTF-8 bytes: 2 + 3 + 3 + 3 + 1 + 4.
    ASSERT_EQ(text.Set(reinterpret_cast<const u16*>(units.c_str())), eSuccess);
    ASSERT_EQ(CopyTextToPlatformClipboard(text), eSuccess);
    std::string held;
    ASSERT_TRUE(platform.GetClipboard().GetText(held));
    EXPECT_EQ(held, utf8);
    ASSERT_TRUE(platform.GetClipboard().SetText("pasted \xE6\x97\xA5"));
    vCString back;
    ASSERT_EQ(GetTextFromPlatformClipboard(back), eSuccess);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(back.chars), size_t(back.length)), u"pasted \u65E5");
    // The platform is a local, so the installed pointer must be cleared before it goes out of
    // scope.
    vPlatform::Install(nullptr);
}
