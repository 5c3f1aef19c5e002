// libFuzzer target over the readers of outside resource data: the resource
// directory builder, the record seeks, the text list and text payload
// readers, images and image lists (private and shared through a pool), and
// the string table. Each input is written to a file, since the
// readers accept only open file streams.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/CText.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Core/vCResourceDirectory.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/Core/vCSystemHost.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Codecs/ImageFileLimits.h"
#include "Vorlik/Imaging/Resources/vCImageList.h"
#include "Vorlik/Imaging/Resources/vCImageList8.h"
#include "ResourceFileHarness.h"

namespace {

// Sharing image lists need the application's image pool; this stand-in has
// one, emptied after every input.
class PoolOnlyApp final : public fuzzing::QuietApp {
public:
    CResourcePool* GetResourcePool(i32 index) override { return index == kImagePool ? &images : nullptr; }

    CResourcePool images;
};

template<typename Object, typename Key>
void DeleteCreated(const Key& key, vCFile& file, vCResourceDirectory* directory)
{
    delete Object::CreateFromRes(key, &file, directory);
}

void ExerciseImages(vCFile& file, vCResourceDirectory* directory)
{
    const u32 ids[] = { 1, 2 };
    for (u32 id : ids) {
        DeleteCreated<CImage>(id, file, directory);
        DeleteCreated<CImage8>(id, file, directory);
        DeleteCreated<vCImageList>(id, file, directory);
        DeleteCreated<vCImageList8>(id, file, directory);
        CImage::GetPooledFromRes(id, &file, directory);
    }
    vCString name("A");
    DeleteCreated<vCImageList>(name, file, directory);
    CImage8::GetPooledFromRes(name, &file, directory);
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
    for (vCResourceDirectory* using_ : { &directory, static_cast<vCResourceDirectory*>(nullptr) })
        ExerciseImages(file, using_);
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
    static fuzzing::SilentHost host;
    SetSystemHost(&host);
    static PoolOnlyApp app;
    SetAppServices(&app);
    SetImageFileMaxPixels(u64(1) << 18);
    fuzzing::WithInputFile(fuzzing::InputPath("/velmora-fuzz-", ".bin"), data, size, [](vCFile& file) {
        ExerciseResourceFile(file);
        ExerciseStringTable(file);
        app.images.RemoveAll();
    });
    return 0;
}
