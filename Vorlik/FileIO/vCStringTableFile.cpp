// The string table's file loaders live with the file stream they open; the
// rest of the table is in Vorlik/Core.
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/FileIO/vCFRelative.h"
#include "Vorlik/FileIO/vCFile.h"

namespace {

// Opens path, relative to the application's contents folder, for reading.
eResult OpenTableFile(const vCString& path, vCFile& file)
{
    if (path.length == 0)
        return eBadParameter;
    vCFRelative relative(path, 0);
    return file.Open(&relative, 1);
}

}

eResult vCStringTable::LoadFile(const vCString& path, bool replace)
{
    vCFile file;
    eResult result = OpenTableFile(path, file);
    if (result != eSuccess || !file.IsOpen())
        return result;
    return Load(&file, replace);
}

eResult vCStringTable::LoadFile(const vCString& path)
{
    vCFile file;
    eResult result = OpenTableFile(path, file);
    if (result != eSuccess || !file.IsOpen())
        return result;
    RemoveAll();
    result = Load(&file, true);
    if (result != eSuccess)
        return result;
    return file.Close();
}
