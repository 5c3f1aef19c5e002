#pragma once

#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCResourceObject.h"
#include "Vorlik/Core/vCString.h"

// One text from a 'text' record. Unlike every other reader, it keeps the
// line exactly as the line reader returns it: a text ended by NUL is stored
// without terminator, one ended by a line end keeps one line feed.
class CText : public vCResourceObject {
public:
    vCString text;

    CText();
    ~CText() override = default;

    virtual eResult GetFromRes(vResourceID id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    virtual eResult GetFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
    // Reads the payload into text; reports a failed read (code 23) and
    // answers the stream's code.
    eResult ReadData(vCStream* stream);

    static CText* CreateFromRes(vResourceID id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CText* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
};
