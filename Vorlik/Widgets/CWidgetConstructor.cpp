/*
 * Turns a type code and a resource name or id into a widget, through a table that pairs each code
 * with two creator functions and a failure text. The name and id entry points differ mainly in
 * which creator they call; one shared step does the lookup, creation, failure reports and optional
 * attachment to a parent. A third entry point knows only a name, so it first walks the
 * application's resource file record by record to learn the type, then takes the name path with no
 * parent.
 */
#include "Vorlik/Widgets/CWidgetConstructor.h"

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCResourceObject.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Kinds/CMaskWidget.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "Vorlik/Widgets/Shapes/CFrameWidget.h"
#include "Vorlik/Widgets/Shapes/CRoRectWidget.h"
#include "Vorlik/Widgets/Shapes/CShadWidget.h"

namespace {

struct WidgetClass {
    eWidgetType type;
    CWidget* (*byName)(const vCString& name, vCStream* stream);
    CWidget* (*byID)(u32 id, vCStream* stream);
    // Reported when the row's creator returns null, so the message tells which class failed.
    const char* failText;
};

// Wraps the class's CreateFromRes in a plain function with the same signature for every class, so
// that a table row can hold its address.
template<typename Widget>
CWidget* MakeByName(const vCString& name, vCStream* stream)
{
    return Widget::CreateFromRes(name, stream, nullptr);
}

template<typename Widget>
CWidget* MakeByID(u32 id, vCStream* stream)
{
    return Widget::CreateFromRes(id, stream, nullptr);
}

// The classes a child list may name. The image, mask, frame, rounded
// rectangle, shadow and text widgets each add their row as they arrive.
const WidgetClass kWidgetClasses[] = {
    { kWidgetType, MakeByName<CWidget>, MakeByID<CWidget>, "Widget Constructor widget create failed." },
    { kCoWidgetType, MakeByName<CCoWidget>, MakeByID<CCoWidget>, "Widget Constructor cowidget create failed." },
    { kImWidgetType, MakeByName<CImWidget>, MakeByID<CImWidget>, "Widget Constructor imwidget create failed." },
    { kMaskWidgetType, MakeByName<CMaskWidget>, MakeByID<CMaskWidget>, "Widget Constructor maskwidget create failed." },
    { kTxWidgetType, MakeByName<CTxWidget>, MakeByID<CTxWidget>, "Widget Constructor txwidget create failed." },
    { kTxEdWidgetType, MakeByName<CTxEdWidget>, MakeByID<CTxEdWidget>, "Widget Constructor txedwidget create failed." },
    { kFrameWidgetType, MakeByName<CFrameWidget>, MakeByID<CFrameWidget>, "Widget Constructor frame widget create failed." },
    { kRoRectWidgetType, MakeByName<CRoRectWidget>, MakeByID<CRoRectWidget>,
        "Widget Constructor rounded rectangle widget create failed." },
    { kShadWidgetType, MakeByName<CShadWidget>, MakeByID<CShadWidget>, "Widget Constructor shadow widget create failed." },
    { kBackdropType, MakeByName<CBackdrop>, MakeByID<CBackdrop>, "Widget Constructor backdrop create failed." },
};

// The result points into the static table, so callers must not free it; null means that no row has
// the code.
const WidgetClass* FindClass(u32 type)
{
    for (const WidgetClass& c : kWidgetClasses) {
        if (c.type == type)
            return &c;
    }
    return nullptr;
}

// make receives the matching row and calls its byName or byID, so both entry points share the
// failure handling. With a null parent the widget is returned unattached.
template<typename Make>
CWidget* Build(u32 type, CWidget* parent, Make make)
{
    const WidgetClass* widgetClass = FindClass(type);
    if (!widgetClass) {
        ReportError(eCreateFailed, "Unrecognised type in widget constructor.");
        return nullptr;
    }
    CWidget* widget = make(*widgetClass);
    if (!widget) {
        ReportError(eCreateFailed, widgetClass->failText);
        return nullptr;
    }
    if (parent) {
        eResult result = parent->AddChild(widget, 0);
        if (result != eSuccess) {
            ReportError(i32(result), "Widget Constructor parent add failed.");
            // AddChild may have placed it before failing further on.
            i32 index = parent->GetChildIndex(widget);
            // A negative index means the widget never reached the list. Otherwise its entry goes
            // before the delete, so that the parent keeps no pointer to a freed widget.
            if (index >= 0)
                parent->children.RemoveAt(index, 1);
            delete widget;
            return nullptr;
        }
    }
    return widget;
}

}

CWidget* CWidgetConstructor::CreateWidget(const vCString& name, u32 type, CWidget* parent, vCStream* stream)
{
    if (name.IsEmpty()) {
        ReportError(eBadParameter, "No res name in widget constructor.");
        return nullptr;
    }
    return Build(type, parent, [&](const WidgetClass& c) { return c.byName(name, stream); });
}

CWidget* CWidgetConstructor::CreateWidgetByID(u32 id, u32 type, CWidget* parent, vCStream* stream)
{
    return Build(type, parent, [&](const WidgetClass& c) { return c.byID(id, stream); });
}

CWidget* CWidgetConstructor::CreateWidgetNamed(const vCString& name)
{
    vCAppServices* app = GetAppServices();
    vCStream* file = app ? app->GetResourceFile() : nullptr;
    if (!file || file->SeekToStart() != eSuccess)
        return nullptr;
    if (name.IsEmpty()) {
        ReportError(eBadParameter, "No res name in widget constructor.");
        return nullptr;
    }
    vResourceType found = 0;
    for (;;) {
        // Running out of records is the ordinary not-found answer, so it raises no alert.
        if (file->GetPosition() >= file->GetLength())
            return nullptr;
        vResourceRecordHeader header;
        eResult result = ReadResourceRecordHeader(file, header);
        // Version records are passed over without reading an identity; result is still success, so
        // control falls through to the seek.
        if (result == eSuccess && header.type != kVersionResourceType) {
            u32 id = 0;
            vCString recordName;
            result = ReadResourceRecordIdentity(file, header, id, recordName);
            if (result == eSuccess && recordName == name) {
                found = header.type;
                break;
            }
        }
        // Catches a failed header read and a failed identity read alike; either one ends the scan.
        if (result != eSuccess) {
            ReportError(i32(result), "Widget construct input error");
            return nullptr;
        }
        if (file->Seek(header.end) != eSuccess)
            return nullptr;
    }
    // The scan stops inside the matching record, so the file is rewound before the same stream
    // goes to the creation by name.
    if (file->SeekToStart() != eSuccess)
        return nullptr;
    // The record's type serves as the type code, so a name found first on a record that is no
    // widget ends in the unrecognised type report.
    return CreateWidget(name, found, nullptr, file);
}
