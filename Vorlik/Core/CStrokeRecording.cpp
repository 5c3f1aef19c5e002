/*
 * Parses a recorded pen session from text into header fields and a list of timed events. Read cuts
 * the text into lines and gives each to ReadLine, which passes it to ReadHeader until the first
 * event word appears and to ReadEvent from then on. The members seen, inEvents, inStroke and downs
 * carry the state from line to line, so Read resets them before it starts. A false answer from a
 * line reader ends the read with the events dropped and the line number kept.
 */
#include "Vorlik/Core/CStrokeRecording.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
constexpr i32 kLongestLine = 255;
constexpr i32 kMostEvents = 1000000;
constexpr i32 kLargestCanvas = 16384;
// The header fields, each seen once, all before the first event.
const char* const kHeaderKeys[] = { "velmora-stroke", "tool", "size", "response", "colour", "zoom", "canvas", "grain",
    "strokes", "space" };
constexpr i32 kHeaderKeyCount = 10;
// A key's place in kHeaderKeys is also its bit in seen and its case in ReadHeader, so the three
// must change together: "strokes" is entry 8, hence bit 8. The cells mask below is 511, bits 0 to
// 8; "space", bit 9, stays optional.
constexpr u32 kFormatBit = 1u << 0;
constexpr u32 kStrokesBit = 1u << 8;
// A recording in cells names its tool and view in full; one in window
// pixels is played into a view the test has set up, so it needs only the
// format line and its stroke count.
constexpr u32 kCellsHeader = (1u << 9) - 1;
constexpr u32 kWindowHeader = kFormatBit | kStrokesBit;
// In the order of eStrokeEventKind, because ReadEvent stores the index found here as the event's
// kind.
const char* const kEventKinds[] = { "hover", "down", "move", "up" };

// The next blank-separated word of *cursor, or null at the line's end.
char* NextWord(char** cursor)
{
    char* s = *cursor;
    while (*s == ' ' || *s == '\t')
        ++s;
    if (!*s)
        return nullptr;
    char* start = s;
    while (*s && *s != ' ' && *s != '\t')
        ++s;
    // Ends the word inside the caller's buffer, and steps on only over a blank, so the cursor
    // never passes the line's terminator.
    if (*s)
        *s++ = 0;
    *cursor = s;
    return start;
}

bool ReadFloat(char** cursor, f32* out)
{
    char* word = NextWord(cursor);
    if (!word)
        return false;
    char* end = nullptr;
    // A word that is no number leaves end at its first character, so the *end test refuses it just
    // as it does "1.5x". The 3.0e38 limit lies below the largest f32, about 3.4e38, so the
    // narrowing cannot overflow.
    f64 value = strtod(word, &end);
    if (*end || !std::isfinite(value) || std::fabs(value) > 3.0e38)
        return false;
    *out = f32(value);
    return true;
}

bool ReadInt(char** cursor, i64 low, i64 high, i64* out, i32 base = 10)
{
    char* word = NextWord(cursor);
    if (!word)
        return false;
    char* end = nullptr;
    // On overflow strtoll answers the largest or smallest 64-bit value, which the range test
    // refuses because the callers' limits are far narrower.
    long long value = strtoll(word, &end, base);
    if (*end || end == word || value < low || value > high)
        return false;
    *out = value;
    return true;
}

bool AtEnd(char** cursor) { return NextWord(cursor) == nullptr; }

// Whether a line's first word names an event, without consuming it.
bool StartsWithEvent(const char* line)
{
    for (const char* kind : kEventKinds) {
        size_t n = strlen(kind);
        // The name must be the whole word: "down 5" matches, "downs 5" does not.
        if (strncmp(line, kind, n) == 0 && (line[n] == ' ' || line[n] == '\t' || !line[n]))
            return true;
    }
    return false;
}
}

eResult CStrokeRecording::Read(const char* text, i64 length)
{
    events.RemoveAll();
    seen = 0;
    inStroke = false;
    inEvents = false;
    downs = 0;
    errorLine = 0;
    space = kStrokeSpaceCells;
    char line[kLongestLine + 1];
    i32 number = 0;
    i64 at = 0;
    while (at < length) {
        ++number;
        i64 end = at;
        while (end < length && text[end] != '\n')
            ++end;
        i64 n = end - at;
        if (n > 0 && text[end - 1] == '\r')
            --n;
        // A zero byte would end the copied string early and hide the rest of the line, so it is
        // refused like a line over 255 bytes. The line ending does not count towards the length.
        bool fits = n <= kLongestLine && memchr(text + at, 0, size_t(n)) == nullptr;
        if (fits) {
            memcpy(line, text + at, size_t(n));
            line[n] = 0;
        }
        if (!fits || !ReadLine(line)) {
            errorLine = number;
            events.RemoveAll();
            return eInvalidFile;
        }
        at = end + 1;
    }
    if (!HeaderComplete() || inStroke || downs != strokeCount) {
        errorLine = number > 0 ? number : 1;
        events.RemoveAll();
        return eInvalidFile;
    }
    return eSuccess;
}

bool CStrokeRecording::ReadLine(char* line)
{
    char* cursor = line;
    while (*cursor == ' ' || *cursor == '\t')
        ++cursor;
    // Blank lines and # lines are accepted anywhere, even ahead of the format line.
    if (!*cursor || *cursor == '#')
        return true;
    // The first line that says anything names the format.
    if (seen == 0 && strncmp(cursor, "velmora-stroke", 14) != 0)
        return false;
    if (!inEvents) {
        // The first event ends the header, which must be whole by then.
        if (!StartsWithEvent(cursor))
            return ReadHeader(cursor);
        if (!HeaderComplete())
            return false;
        // Stays set for the rest of the text; a header line met later goes to ReadEvent, which
        // refuses its key.
        inEvents = true;
    }
    return ReadEvent(cursor);
}

bool CStrokeRecording::HeaderComplete() const
{
    u32 needed = space == kStrokeSpaceWindow ? kWindowHeader : kCellsHeader;
    return (seen & needed) == needed;
}

bool CStrokeRecording::ReadHeader(char* line)
{
    // ReadLine hands over a line that starts on a word, so key is never null.
    char* cursor = line;
    char* key = NextWord(&cursor);
    i32 index = -1;
    for (i32 i = 0; i < kHeaderKeyCount; ++i)
        if (strcmp(key, kHeaderKeys[i]) == 0)
            index = i;
    if (index < 0 || (seen & (1u << index)))
        return false;
    seen |= 1u << index;
    i64 a = 0, b = 0;
    switch (index) {
    case 0:
        return ReadInt(&cursor, 1, 1, &a) && AtEnd(&cursor);
    case 1:
        if (!ReadInt(&cursor, 4900, 4915, &a))
            return false;
        toolID = i32(a);
        break;
    case 2:
        if (!ReadFloat(&cursor, &size))
            return false;
        break;
    case 3:
        if (!ReadFloat(&cursor, &pressureResponse))
            return false;
        break;
    case 4:
        // Read in base 16: "ff000000" becomes 0xFF000000.
        if (!ReadInt(&cursor, 0, 0xFFFFFFFFll, &a, 16))
            return false;
        colour = u32(a);
        break;
    case 5:
        if (!ReadFloat(&cursor, &zoom) || !(zoom > 0.0f))
            return false;
        break;
    case 6:
        if (!ReadInt(&cursor, 1, kLargestCanvas, &a) || !ReadInt(&cursor, 1, kLargestCanvas, &b))
            return false;
        width = i32(a);
        height = i32(b);
        break;
    case 7:
        if (!ReadInt(&cursor, -512, 512, &a) || !ReadInt(&cursor, 1, 0x1000000, &b))
            return false;
        grainDepth = i32(a);
        grainStep = i32(b);
        break;
    case 8:
        if (!ReadInt(&cursor, 0, kMostEvents, &a))
            return false;
        strokeCount = i32(a);
        break;
    default: {
        char* word = NextWord(&cursor);
        if (!word)
            return false;
        if (strcmp(word, "cells") == 0)
            space = kStrokeSpaceCells;
        else if (strcmp(word, "window") == 0)
            space = kStrokeSpaceWindow;
        else
            return false;
        break;
    }
    }
    return AtEnd(&cursor);
}

bool CStrokeRecording::ReadEvent(char* line)
{
    char* cursor = line;
    char* key = NextWord(&cursor);
    i32 kind = -1;
    for (i32 i = 0; i < 4; ++i)
        if (strcmp(key, kEventKinds[i]) == 0)
            kind = i;
    if (kind < 0 || events.count >= kMostEvents)
        return false;
    // Moves and the lift belong inside a stroke, hovers and touches outside.
    bool needsStroke = kind == kStrokeMove || kind == kStrokeUp;
    if (needsStroke != inStroke)
        return false;
    CStrokeEvent event;
    event.kind = u32(kind);
    i64 t = 0;
    if (!ReadInt(&cursor, 0, 0xFFFFFFFFll, &t))
        return false;
    event.timeMs = u32(t);
    // Equal times pass: after an event at 120, another at 120 is kept and one at 119 is refused.
    if (events.count > 0 && event.timeMs < events[events.count - 1].timeMs)
        return false;
    CStrokePoint& p = event.point;
    // Stays for hovers, whose lines carry no tilt, and for window recordings, whose two tilt
    // values go to tiltX and tiltY instead.
    p.tilt = 1.0f;
    if (!ReadFloat(&cursor, &p.position.x) || !ReadFloat(&cursor, &p.position.y))
        return false;
    if (kind != kStrokeHover) {
        i64 pen = 0;
        f32 first = 0.0f, second = 0.0f;
        if (!ReadFloat(&cursor, &p.pressure) || !ReadFloat(&cursor, &first) || !ReadFloat(&cursor, &second)
            || !ReadInt(&cursor, 0, 1, &pen))
            return false;
        p.penFlag = u32(pen);
        if (space == kStrokeSpaceWindow) {
            event.tiltX = first;
            event.tiltY = second;
        } else {
            p.tilt = first;
            p.tiltDirection = second;
        }
        // Only a pen has an eraser end to report.
        char* word = NextWord(&cursor);
        if (word) {
            if (strcmp(word, "eraser") != 0 || pen != 1)
                return false;
            event.eraser = 1;
        }
    }
    // AtEnd is asked first, so a line with words left over is never added.
    if (!AtEnd(&cursor) || events.Add(event) != eSuccess)
        return false;
    // The stroke state moves on only after the event is stored; Read compares downs with the
    // header's stroke count at the end.
    if (kind == kStrokeDown) {
        inStroke = true;
        ++downs;
    } else if (kind == kStrokeUp)
        inStroke = false;
    return true;
}
