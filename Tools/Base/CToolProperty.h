#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCBaseObject.h"

// How the tool controls show a property.
enum eToolPropertyKind : u32 {
    kToolPropertyValue = 0,  // a value 0..1
    kToolPropertySwitch = 2, // 0.0 or 1.0
    kToolPropertyReset = 3,  // the reset button that ends every list
    kToolPropertyChoice = 4, // one of a few named choices
};

constexpr u32 kPropertyPressureResponse = 3000000166u;
constexpr u32 kPropertyReset = 3000000180u;

// One setting of a tool as the tool controls list it, labelled and keyed by
// its string id.
class CToolProperty : public vCBaseObject {
public:
    CToolProperty(u32 id_, u32 kind_)
        : id(id_)
        , kind(kind_)
    {
    }
    virtual ~CToolProperty() = default;

    u32 id;
    u32 kind;
    // A choice property's number of choices, the text list naming them
    // (entry ids are the choices' ids) and the image list picturing them;
    // unused by the other kinds.
    u32 choiceCount { 0 };
    u32 choiceListID { 0 };
    u32 choiceImagesID { 0 };
};
