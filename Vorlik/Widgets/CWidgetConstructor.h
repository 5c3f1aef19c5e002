#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Widgets/WidgetTypes.h"

class CWidget;
class vCStream;
class vCString;

// Builds a widget of the class a type code names from a record of the
// resource file and, when asked, adds it to a parent. It knows one table of
// classes (CWidgetConstructor.cpp); a widget kind joins it with one row.
// Every refusal is reported through ReportError and answered with null. A
// null stream means the application's resource file.
class CWidgetConstructor {
public:
    static CWidget* CreateWidget(const vCString& name, u32 type, CWidget* parent, vCStream* stream);
    static CWidget* CreateWidgetByID(u32 id, u32 type, CWidget* parent, vCStream* stream);
    // The first record of the application's resource file with that name,
    // whatever its type, built by its type; null and no alert when no record
    // has the name.
    static CWidget* CreateWidgetNamed(const vCString& name);
};
