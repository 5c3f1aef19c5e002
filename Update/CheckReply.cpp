/*
 * Turns the body of a check reply into a list of strings, in a single pass from ReadCheckReply.
 * ReadResults takes the key and value items from the 8-bit part, and ReadNews then reads the
 * 16-bit items that follow the news heading. The first two results are fixed, and news items come
 * after them. Each helper reports its own failure, but the caller sees a full list or an empty
 * one.
 */
#include "Update/CheckReply.h"

#include <cstring>

namespace {

// Both marks are values of a unit read low byte first: bytes FF FE give 0xFEFF, bytes FE FF give
// 0xFFFE.
constexpr u16 kLittleEndianMark = 0xFEFF;
constexpr u16 kBigEndianMark = 0xFFFE;
constexpr u8 kItemEnd = '%';
constexpr u8 kSectionEnd = ']';

struct Values {
    vCString upToDate;
    vCString latestVersion;
    vCString updateURL;
};

// Where `what` first occurs in bytes[from, end), or -1.
i64 FindBytes(const u8* bytes, i64 from, i64 end, const char* what)
{
    size_t size = strlen(what);
    // Also keeps the size_t conversion below from turning a negative range into a huge one.
    if (from < 0 || end - from < i64(size))
        return -1;
    const void* at = memmem(bytes + from, size_t(end - from), what, size);
    return at ? static_cast<const u8*>(at) - bytes : -1;
}

void UpperAscii(vCString& text)
{
    for (i32 i = 0; i < text.length; ++i) {
        if (text.chars[i] >= 'a' && text.chars[i] <= 'z')
            text.chars[i] = u16(text.chars[i] - 32);
    }
}

// One "key:value" item of the results section.
void TakeItem(const vCString& item, Values& values)
{
    vCString key, value;
    // An item for which SplitAt answers 1 is passed over without failing the reply.
    if (item.SplitAt(key, value, vCString(":")) == 1)
        return;
    // Only the key is raised; the value keeps its case. If a key comes twice, the later value
    // stands.
    UpperAscii(key);
    if (key == "UPTODATE")
        values.upToDate = value;
    else if (key == "LATESTVER")
        values.latestVersion = value;
    else if (key == "UPDATEURL")
        values.updateURL = value;
}

eResult ReadResults(const u8* bytes, i64 textEnd, Values& values)
{
    i64 open = FindBytes(bytes, 0, textEnd, "Results:[");
    if (open < 0)
        return eFileIOError;
    // "Results:[" is 9 bytes long, so the section starts at open + 9.
    i64 first = open + 9;
    i64 close = FindBytes(bytes, first, textEnd, "%%]");
    if (close < 0 || close == first)
        return eFileIOError;
    vCString section;
    if (section.SetFromText(reinterpret_cast<const char*>(bytes + first), i32(close - first)) != eSuccess)
        return eOutOfMemory;
    vCArray<vCString> items;
    // Commas separate items, so a value cannot contain one.
    section.Split(items, u16(','));
    for (const vCString& item : items)
        TakeItem(item, values);
    // Only UPTODATE is required; a missing version or address stays empty in the results.
    return values.upToDate.IsEmpty() ? eFileIOError : eSuccess;
}

// The item that starts at `at` (its mark) into `item`; `at` moves past the
// item's end.
eResult ReadNewsItem(const u8* bytes, i64 length, i64& at, vCString& item)
{
    if (length - at < 2)
        return eFileIOError;
    u16 mark = u16(bytes[at] | (bytes[at + 1] << 8));
    if (mark != kLittleEndianMark && mark != kBigEndianMark)
        return eFileIOError;
    i64 start = at + 2;
    i64 end = start;
    // Moves by whole units from the item's start, so two "%" bytes end the item only when they
    // form one unit. In 41 25 25 00 they belong to two units and the item goes on.
    while (end + 1 < length && !(bytes[end] == kItemEnd && bytes[end + 1] == kItemEnd))
        end += 2;
    if (end + 1 >= length)
        return eFileIOError;
    i64 units = (end - start) / 2;
    // The limit keeps units + 1 within i32.
    if (units >= INT32_MAX || item.SetBufferSize(i32(units + 1)) != eSuccess)
        return eOutOfMemory;
    bool swapped = mark == kBigEndianMark;
    for (i64 i = 0; i < units; ++i) {
        u8 low = bytes[start + 2 * i], high = bytes[start + 2 * i + 1];
        // low is simply the byte that comes first. After the mark FE FF, bytes 00 41 therefore
        // become 0x0041.
        item.chars[i] = swapped ? u16((low << 8) | high) : u16(low | (high << 8));
    }
    at = end + 2;
    return eSuccess;
}

eResult ReadNews(const u8* bytes, i64 length, i64 at, vCArray<vCString>& results)
{
    while (at < length) {
        // The list grows first and the item is read straight into its new last place; if that
        // fails, ReadCheckReply empties the whole list.
        eResult result = results.SetSize(results.count + 1);
        if (result == eSuccess)
            result = ReadNewsItem(bytes, length, at, results[results.count - 1]);
        if (result != eSuccess)
            return result;
        // A "]" straight after an item ends the news, and whatever follows is not read. Running
        // out of bytes after a whole item is accepted too.
        if (at < length && bytes[at] == kSectionEnd)
            return eSuccess;
    }
    return eSuccess;
}

}

eResult ReadCheckReply(const u8* bytes, i64 length, i64 maxBytes, vCArray<vCString>& results)
{
    results.RemoveAll();
    if (!bytes || length <= 0 || length > maxBytes)
        return eFileIOError;
    const void* zero = memchr(bytes, 0, size_t(length));
    // Both headings are searched for only before the first zero byte, but ReadNews gets the full
    // length because 16-bit items usually contain zeros.
    i64 textEnd = zero ? static_cast<const u8*>(zero) - bytes : length;
    Values values;
    eResult result = ReadResults(bytes, textEnd, values);
    i64 news = result == eSuccess ? FindBytes(bytes, 0, textEnd, "News:[") : -1;
    if (result == eSuccess && news < 0)
        result = eFileIOError;
    if (result == eSuccess)
        result = results.SetSize(2);
    if (result == eSuccess) {
        // Version "2.1" with an up-to-date value of "no" gives "2.1, no".
        results[0] = values.latestVersion;
        result = results[0] += vCString(", ");
        if (result == eSuccess)
            result = results[0] += values.upToDate;
        results[1] = values.updateURL;
    }
    // "News:[" is 6 bytes long, so the first item's mark is expected at news + 6.
    if (result == eSuccess)
        result = ReadNews(bytes, length, news + 6, results);
    if (result != eSuccess) {
        results.RemoveAll();
        return result == eOutOfMemory ? eOutOfMemory : eFileIOError;
    }
    return eSuccess;
}
