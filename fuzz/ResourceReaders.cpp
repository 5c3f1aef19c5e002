// libFuzzer target over the readers of outside resource data: the resource
// directory builder, the record seeks, the text list and text payload
// readers, and the string table. Each input is written to a file, since the
// readers accept only open file streams.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Vorlik/Core/CText.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Core/vCResourceDirectory.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/Core/vCSystemHost.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"

namespace {

// Payload readers report failures in an alert; the fuzzer answers none.
class SilentHost final : public vCSystemHost {
public:
    void RunStandardAlert(const char*, const char*) override { }
};

const std::string& InputPath()
{
    static const std::string path = [] {
        const char* folder = getenv("TMPDIR");
        std::string name = std::string(folder && *folder ? folder : "/tmp") + "/velmora-fuzz-"
            + std::to_string(getpid()) + ".bin";
        atexit([] { unlink(InputPath().c_str()); });
        return name;
    }();
    return path;
}

bool WriteInput(const uint8_t* data, size_t size)
{
    FILE* file = fopen(InputPath().c_str(), "wb");
    if (!file)
        return false;
    bool ok = size == 0 || fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && ok;
}

void ExerciseResourceFile(vCFile& file)
{
    vCResourceDirectory directory;
    directory.Build(&file);
    vCString names[] = { vCString("A"), vCString(""), vCString("Colours") };
    const u32 ids[] = { 0, 1, 10, 0xFFFFFFFF };
    for (vCResourceDirectory* using_ : { &directory, static_cast<vCResourceDirectory*>(nullptr) }) {
        for (u32 id : ids) {
            CTextList list;
            list.GetFromRes(id, &file, using_);
            CText text;
            text.GetFromRes(id, &file, using_);
        }
        for (const vCString& name : names) {
            CTextList list;
            list.GetFromRes(name, &file, using_);
        }
    }
    // From wherever the last read left the stream.
    CText probe;
    probe.SeekResourceByID(MakeOSType('t', 'e', 'x', 't'), 1, &file);
}

void ExerciseStringTable(vCFile& file)
{
    for (u32 keepNames : { 0u, 1u }) {
        vCStringTable table;
        table.keepNames = keepNames;
        table.Load(&file, keepNames == 1);
        table.GetString(1, 1);
        table.GetStringByName(vCString("A"), 0);
    }
    vCStringTable::FindInFile(&file, 7, 2);
    vCStringTable::FindInFileByName(&file, vCString("A"), 1);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentHost host;
    SetSystemHost(&host);
    if (!WriteInput(data, size))
        abort();
    vCString path;
    path.SetFromUtf8(InputPath().c_str());
    vCFRef ref(path);
    vCFile file;
    if (file.Open(&ref, 1) != eSuccess)
        abort();
    ExerciseResourceFile(file);
    ExerciseStringTable(file);
    return 0;
}
