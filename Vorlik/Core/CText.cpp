/*
 * Loads one text from a resource record. Both loaders first locate the record and, only when that
 * succeeds, pass the stream they were given back to ReadData, which alone fills text. The static
 * creators hand a new object and the unchanged key to LoadNewResource.
 */
#include "Vorlik/Core/CText.h"

#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCStream.h"

namespace {

template<typename Key>
CText* CreateText(const Key& key, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CText, key, stream, directory);
}

}

CText::CText()
{
    type = kTextResourceType;
}

eResult CText::GetFromRes(vResourceID id, vCStream* stream, vCResourceDirectory* directory)
{
    Source source;
    eResult result = LocateByID(id, stream, directory, source);
    return result == eSuccess ? ReadData(source.stream) : result;
}

eResult CText::GetFromRes(const vCString& wanted, vCStream* stream, vCResourceDirectory* directory)
{
    Source source;
    eResult result = LocateByName(wanted, stream, directory, source);
    return result == eSuccess ? ReadData(source.stream) : result;
}

eResult CText::ReadData(vCStream* stream)
{
    vCString line;
    // A null stream becomes eBadParameter here, so it is reported and answered just like a failed
    // read.
    eResult result = stream ? stream->ReadString(line) : eBadParameter;
    if (result != eSuccess) {
        ReportError(eResReadError, "Error reading CText string.");
        return result;
    }
    text = line;
    // Assignment gives no result code; a length that differs from the line's is how a failed copy
    // shows.
    if (text.length != line.length)
        return eOutOfMemory;
    return eSuccess;
}

CText* CText::CreateFromRes(vResourceID id, vCStream* stream, vCResourceDirectory* directory)
{
    return CreateText(id, stream, directory);
}

CText* CText::CreateFromRes(const vCString& name, vCStream* stream, vCResourceDirectory* directory)
{
    return CreateText(name, stream, directory);
}
