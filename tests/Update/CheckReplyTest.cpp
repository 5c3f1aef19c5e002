#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Update/CheckReply.h"
#include "Update/CVLUTransferManager.h"
#include "Update/UpdateMessages.h"
#include "support/Oracles.h"
#include "support/UpdateRig.h"

using namespace update_messages;

namespace {

using Results = std::vector<std::string>;

// Reads a body as the check reply parser does; the results, or one entry
// "fault N" for a refused body.
Results Read(const std::string& body)
{
    vCArray<vCString> results;
    eResult result = ReadCheckReply(reinterpret_cast<const u8*>(body.data()), i64(body.size()),
        CVLUTransferManager::kMaxReplyBytes, results);
    if (result != eSuccess)
        return { "fault " + std::to_string(result) };
    Results out;
    for (const vCString& entry : results)
        out.push_back(Text(entry));
    return out;
}

std::string LittleItem(const std::u16string& text)
{
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out + "%%";
}

const Results kFault = { "fault 16" };

}

// The sample of the service's documentation, the spellings of the keys and
// what the values keep.
TEST(CheckReply, ResultsTakeKeysInAnyCaseAndKeepValuesAsSent)
{
    struct Case {
        const char* body;
        Results expected;
    };
    const Case cases[] = {
        { "Results:[UPTODATE:YES,LATESTVER:2.5%%]News:[", { "2.5, YES", "" } },
        { "Results:[uptodate:No,LatestVer: 2.6 beta ,updateurl:https://a.test/d?x=1%%]News:[",
            { " 2.6 beta , No", "https://a.test/d?x=1" } },
        // Unknown keys are passed over, a later value replaces an earlier one,
        // and text before and between the sections is allowed.
        { "HTTP junk Results:[COLOUR:red,UPTODATE:no,UPTODATE:yes%%] News:[", { ", yes", "" } },
        // Only the first ":" separates; the value may hold more.
        { "Results:[UPTODATE:YES,UPDATEURL:http://h:8080/x%%]News:[", { ", YES", "http://h:8080/x" } },
        // Mac OS Roman bytes become their characters.
        { "Results:[UPTODATE:\x8A\x9F,LATESTVER:2\xA5%%]News:[", { "2\u2022, \u00E4\u00FC", "" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.body), c.expected) << c.body;
}

TEST(CheckReply, MalformedRepliesAreRefused)
{
    const char* const bodies[] = {
        "",
        "Results:[UPTODATE:YES]News:[",          // no "%%]"
        "Results:[UPTODATE:YES%%]",              // no "News:["
        "Results:[UPTODATE:,LATESTVER:2.5%%]News:[", // empty UPTODATE
        "Results:[LATESTVER:2.5%%]News:[",       // none at all
        "Results:[%%]News:[",                    // no item
        "UPTODATE:YES%%]News:[",                 // no "Results:["
    };
    for (const char* body : bodies)
        EXPECT_EQ(Read(body), kFault) << body;
    // The text ends at its first zero byte.
    EXPECT_EQ(Read(std::string("Results:[UPTODATE:YES\0%%]News:[", 31)), kFault);
    // Over 1,048,576 bytes, though well formed.
    const std::string results = "Results:[UPTODATE:YES%%]";
    const size_t padding = CVLUTransferManager::kMaxReplyBytes - results.size() - 6;
    EXPECT_EQ(Read(results + std::string(padding + 1, ' ') + "News:["), kFault);
    EXPECT_EQ(Read(results + std::string(padding, ' ') + "News:["), (Results { ", YES", "" }));
}

TEST(CheckReply, NewsItemsFollowTheirByteOrderMark)
{
    SKIP_IF_MISSING(MissingPython());
    const std::vector<std::string> news = { "Read {https://a.test/x}", "Gr\u00FC\u00DFe \u2713 \U0001F600", "" };
    Results expected = { "3.0, no", "" };
    expected.insert(expected.end(), news.begin(), news.end());
    EXPECT_EQ(Read(ReplyBody("UPTODATE:no,LATESTVER:3.0", news, false)), expected);
    // Bytes FE FF first: every unit of the item is byte-swapped.
    EXPECT_EQ(Read(ReplyBody("UPTODATE:no,LATESTVER:3.0", news, true)), expected);
    // Items of both orders in one section; without the closing "]" the
    // section ends with the body.
    std::string mixed = "Results:[UPTODATE:x%%]News:[" + LittleItem(u"one") + "\xFE\xFF" + std::string("\0t", 2)
        + "%%" + LittleItem(u"three");
    EXPECT_EQ(Read(mixed), (Results { ", x", "", "one", "t", "three" }));
    // What follows "]" is not read.
    EXPECT_EQ(Read("Results:[UPTODATE:x%%]News:[" + LittleItem(u"a") + "]garbage"), (Results { ", x", "", "a" }));
}

TEST(CheckReply, BrokenNewsItemsRefuseTheWholeReply)
{
    const std::string head = "Results:[UPTODATE:YES,LATESTVER:2.5%%]News:[";
    const std::string bodies[] = {
        head + "ab%%",                                  // no mark
        head + LittleItem(u"ok") + "xy" + "%%",         // the second item has no mark
        head + "\xFF\xFE" + std::string("a\0b\0", 4),  // cut before "%%"
        head + "\xFF\xFE" + std::string("a\0%", 3),     // half the end
        head + "\xFF",                                   // half a mark
        head + LittleItem(u"ok") + "\xFF",               // half the next mark
    };
    for (const std::string& body : bodies)
        EXPECT_EQ(Read(body), kFault) << body.size();
}

// The manager announces what the parser read and marks the reply read; a
// refused reply announces nothing.
TEST(CheckReply, ManagerAnnouncesResultsToTheApplication)
{
    RecordingView app;
    vCCmdTarget::SetAppTarget(&app);
    CVLUTransferManager manager;
    vCMemFile body;
    std::string text = "Results:[UPTODATE:YES,LATESTVER:2.5%%]News:[";
    body.Write(text.data(), i32(text.size()));
    EXPECT_EQ(manager.ParseCheckReply(body), 0u);
    EXPECT_EQ(manager.state, 5);
    ASSERT_EQ(app.Count(kResults), 1);
    EXPECT_EQ(app.Last(kResults).results, (Results { "2.5, YES", "" }));
    EXPECT_EQ(app.Last(kResults).isSet, 1u);

    vCMemFile broken;
    broken.Write("Results:[", 9);
    manager.state = 1;
    EXPECT_EQ(manager.ParseCheckReply(broken), u32(eFileIOError));
    EXPECT_EQ(app.messages.size(), 1u);
    vCCmdTarget::SetAppTarget(nullptr);
}
