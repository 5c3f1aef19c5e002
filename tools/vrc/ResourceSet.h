#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Diagnostics.h"

namespace vrc {

constexpr uint32_t MakeType(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d));
}

constexpr uint32_t kVersionType = MakeType('v', 'e', 'r', 's');
constexpr uint32_t kTextListType = MakeType('t', 'x', 'l', 't');
constexpr uint32_t kTextType = MakeType('t', 'e', 'x', 't');
constexpr uint32_t kImageType = MakeType('i', 'm', 'a', 'g');
constexpr uint32_t kImageListType = MakeType('i', 'm', 'l', 't');
constexpr uint32_t kImageList8Type = MakeType('i', 'm', 'l', '8');
constexpr uint32_t kGradientType = MakeType('g', 'r', 'a', 'd');
constexpr uint32_t kWidgetType = MakeType('w', 'd', 'g', 't');
constexpr uint32_t kCoWidgetType = MakeType('c', 'o', 'w', 'g');
// The widget event bit that every widget has unless its block says otherwise.
constexpr uint32_t kMessageEventBit = 128;
constexpr uint32_t kSoundType = MakeType('a', 'u', 'd', 'i');

// The one layout of text lists this compiler writes: entries with ids.
constexpr uint32_t kResourceFileVersion = 2;

std::string TypeName(uint32_t type);

// One entry of the string table.
struct StringEntry {
    uint32_t id { 0 };
    std::u16string name;
    std::u16string value;
    SourceLocation where;
};

// A name by which one record refers to another, checked once all sources
// are read.
struct RecordReference {
    std::u16string name;
    SourceLocation where;
    // For a widget's image chunks: the record type the widget loads the name
    // as, and the list index it shows (-1 for none).
    uint32_t type { 0 };
    int64_t listIndex { -1 };
};

// A child a widget record lists by name; its type word, at typeOffset in the
// payload, is the child record's own type, filled in when the file is
// written.
struct WidgetChild {
    std::u16string name;
    SourceLocation where;
    size_t typeOffset { 0 };
};

// One record of the resource file; the payload is everything after the name.
struct ResourceRecord {
    uint32_t type { 0 };
    uint32_t id { 0 };
    std::u16string name;
    std::vector<uint8_t> payload;
    SourceLocation where;
    // Image records an image list names; text lists a text list names as
    // submenus.
    std::vector<RecordReference> references;
    // Widget records: the children, and the event bits the block leaves set.
    bool isWidget { false };
    std::vector<WidgetChild> children;
    uint32_t eventMask { kMessageEventBit };
    // Image and mask widgets: the image or list records they load.
    std::vector<RecordReference> loads;
    // Records a widget block names by type and name (a label's font and
    // text list), checked once all sources are read.
    std::vector<std::pair<uint32_t, RecordReference>> namedRecords;
};

// Everything the sources declare, in source order, and the rules that span
// records: unique ids and names, and the version the text lists need.
class ResourceSet {
public:
    std::vector<StringEntry> strings;
    std::vector<ResourceRecord> records;
    bool hasVersion { false };
    uint32_t version { 1 };
    SourceLocation versionWhere;

    void Check(Diagnostics& diagnostics) const;

    // system.vsf: records from offset 0 to the end, in source order.
    std::vector<uint8_t> StringTableBytes() const;
    // system.vrf: the version record first, then the records in source order.
    std::vector<uint8_t> ResourceFileBytes() const;

private:
    void CheckStrings(Diagnostics& diagnostics) const;
    void CheckRecords(Diagnostics& diagnostics) const;
    void CheckImages(Diagnostics& diagnostics) const;
    void CheckTextLists(Diagnostics& diagnostics) const;
    void CheckWidgets(Diagnostics& diagnostics) const;
    // The payload with every child's type word filled in.
    std::vector<uint8_t> PayloadOf(const ResourceRecord& record) const;
};

}
