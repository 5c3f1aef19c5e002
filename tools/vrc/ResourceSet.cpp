#include "ResourceSet.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "ByteWriter.h"
#include "Utf.h"

namespace vrc {

std::string TypeName(uint32_t type)
{
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char((type >> shift) & 0xFF);
        name.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    return "'" + name + "'";
}

namespace {

// Bytes of a record after its size field: id, name line, payload.
uint64_t RecordBodySize(const ResourceRecord& record)
{
    return 4 + 2 * uint64_t(record.name.size()) + 4 + record.payload.size();
}

}

void ResourceSet::Check(Diagnostics& diagnostics) const
{
    CheckStrings(diagnostics);
    CheckRecords(diagnostics);
    CheckImages(diagnostics);
    CheckTextLists(diagnostics);
    CheckWidgets(diagnostics);
}

// A submenu is found by its list's record name; a list that names itself,
// directly or through its submenus, would make the menus that build a
// whole tree at once recurse without end.
void ResourceSet::CheckTextLists(Diagnostics& diagnostics) const
{
    std::map<std::u16string, const ResourceRecord*> lists;
    for (const ResourceRecord& record : records) {
        if (record.type == kTextListType)
            lists.emplace(record.name, &record);
    }
    for (const auto& [name, list] : lists) {
        for (const RecordReference& reference : list->references) {
            if (!lists.count(reference.name))
                diagnostics.Error(reference.where, "no text list is named \"" + Describe(reference.name) + "\"");
        }
    }
    // Depth-first from every list; a list met again on the path closes a
    // loop, reported once, at the list where the walk entered it.
    enum class Mark { kNew, kOnPath, kDone };
    std::map<std::u16string, Mark> marks;
    std::vector<std::u16string> path;
    std::function<void(const ResourceRecord&)> visit = [&](const ResourceRecord& list) {
        marks[list.name] = Mark::kOnPath;
        path.push_back(list.name);
        for (const RecordReference& reference : list.references) {
            auto next = lists.find(reference.name);
            if (next == lists.end())
                continue;
            Mark mark = marks[reference.name];
            if (mark == Mark::kOnPath) {
                std::string loop;
                auto from = std::find(path.begin(), path.end(), reference.name);
                for (auto at = from; at != path.end(); ++at)
                    loop += "\"" + Describe(*at) + "\" > ";
                loop += "\"" + Describe(reference.name) + "\"";
                diagnostics.Error(reference.where, "text list \"" + Describe(reference.name)
                        + "\" names itself through its submenus: " + loop);
            } else if (mark == Mark::kNew) {
                visit(*next->second);
            }
        }
        path.pop_back();
        marks[list.name] = Mark::kDone;
    };
    for (const auto& [name, list] : lists) {
        if (marks[name] == Mark::kNew)
            visit(*list);
    }
}

// The image pool holds images and image lists together and finds them by id
// or by name whatever their kind, and one control keeps an image list in the
// text-list pool; so those kinds never share an id. An image list whose
// entry is missing fails whole when loaded, so every entry must name an
// image.
void ResourceSet::CheckImages(Diagnostics& diagnostics) const
{
    std::map<uint32_t, const ResourceRecord*> pooledIds;
    std::map<uint32_t, const ResourceRecord*> textListIds;
    std::map<std::u16string, const ResourceRecord*> images;
    for (const ResourceRecord& record : records) {
        if (record.type == kTextListType)
            textListIds.emplace(record.id, &record);
        if (record.type == kImageType)
            images.emplace(record.name, &record);
    }
    for (const ResourceRecord& record : records) {
        bool isList = record.type == kImageListType || record.type == kImageList8Type;
        if (record.type != kImageType && !isList)
            continue;
        auto [at, added] = pooledIds.emplace(record.id, &record);
        if (!added && at->second->type != record.type) {
            diagnostics.Error(record.where, TypeName(record.type) + " " + std::to_string(record.id)
                    + " shares its id with " + TypeName(at->second->type) + " at " + FormatLocation(at->second->where)
                    + ": images and image lists share a pool");
        }
        if (!isList)
            continue;
        auto textList = textListIds.find(record.id);
        if (textList != textListIds.end()) {
            diagnostics.Error(record.where, TypeName(record.type) + " " + std::to_string(record.id)
                    + " shares its id with the text list at " + FormatLocation(textList->second->where));
        }
        for (const RecordReference& reference : record.references) {
            if (!images.count(reference.name))
                diagnostics.Error(reference.where, "no image is named \"" + Describe(reference.name) + "\"");
        }
    }
}

void ResourceSet::CheckStrings(Diagnostics& diagnostics) const
{
    std::map<uint32_t, const StringEntry*> byId;
    std::map<std::u16string, const StringEntry*> byName;
    for (const StringEntry& entry : strings) {
        auto [idAt, newId] = byId.emplace(entry.id, &entry);
        if (!newId) {
            diagnostics.Error(entry.where, "string " + std::to_string(entry.id) + " is already defined at "
                    + FormatLocation(idAt->second->where));
        }
        // A table that keeps names treats equal names as one entry, and all
        // empty names as equal, so every name must be present and unique.
        if (entry.name.empty()) {
            diagnostics.Error(entry.where, "string " + std::to_string(entry.id) + " needs a name");
            continue;
        }
        auto [nameAt, newName] = byName.emplace(entry.name, &entry);
        if (!newName) {
            diagnostics.Error(entry.where, "string name \"" + Describe(entry.name) + "\" is already used at "
                    + FormatLocation(nameAt->second->where));
        }
    }
}

void ResourceSet::CheckRecords(Diagnostics& diagnostics) const
{
    std::map<std::pair<uint32_t, uint32_t>, const ResourceRecord*> byTypeAndId;
    std::map<std::u16string, const ResourceRecord*> byName;
    // Widget records some child list names. The program finds these only
    // by id inside a tree it built (a button's caption), never in the file,
    // so children of one kind may share an id, as every button's caption
    // does; a record the program may load by id may not share it.
    std::set<std::u16string> childNames;
    for (const ResourceRecord& record : records) {
        for (const WidgetChild& child : record.children)
            childNames.insert(child.name);
    }
    auto isChild = [&](const ResourceRecord& record) { return record.isWidget && childNames.count(record.name) > 0; };
    bool hasTextList = false;
    for (const ResourceRecord& record : records) {
        if (record.type == kTextListType)
            hasTextList = true;
        auto [idAt, newId] = byTypeAndId.emplace(std::make_pair(record.type, record.id), &record);
        if (!newId && isChild(record) && isChild(*idAt->second))
            newId = true;
        if (!newId) {
            diagnostics.Error(record.where, TypeName(record.type) + " " + std::to_string(record.id)
                    + " is already defined at " + FormatLocation(idAt->second->where));
        }
        // Records are found by name whatever their type, and the first one of
        // a name wins, so names are unique across the whole file.
        if (record.name.empty()) {
            diagnostics.Error(record.where, TypeName(record.type) + " " + std::to_string(record.id) + " needs a name");
        } else {
            auto [nameAt, newName] = byName.emplace(record.name, &record);
            if (!newName) {
                diagnostics.Error(record.where, "record name \"" + Describe(record.name) + "\" is already used at "
                        + FormatLocation(nameAt->second->where));
            }
        }
        if (RecordBodySize(record) > uint64_t(std::numeric_limits<int32_t>::max()))
            diagnostics.Error(record.where, "record is larger than a resource file can hold");
    }
    if (hasTextList && (!hasVersion || version != kResourceFileVersion)) {
        diagnostics.Error("text lists carry ids only in version " + std::to_string(kResourceFileVersion)
                + " resource files: declare \"version " + std::to_string(kResourceFileVersion) + "\"");
    }
}

std::vector<uint8_t> ResourceSet::StringTableBytes() const
{
    ByteWriter out;
    for (const StringEntry& entry : strings) {
        out.U32(entry.id);
        out.U32(0); // read and ignored by the table
        out.Line(entry.name);
        out.Line(entry.value);
    }
    return out.Take();
}

std::vector<uint8_t> ResourceSet::ResourceFileBytes() const
{
    ByteWriter out;
    if (hasVersion) {
        // Exactly 12 bytes: the scan skips it by its size of 4.
        out.U32(kVersionType);
        out.U32(4);
        out.U32(version);
    }
    for (const ResourceRecord& record : records) {
        out.U32(record.type);
        out.U32(uint32_t(RecordBodySize(record)));
        out.U32(record.id);
        out.Line(record.name);
        out.Bytes(record.children.empty() ? record.payload : PayloadOf(record));
    }
    return out.Take();
}

}
