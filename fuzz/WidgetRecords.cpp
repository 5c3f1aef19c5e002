// libFuzzer target over the widget block readers (plain, colour, image and
// mask widgets) and the widget constructor:
// each input is a resource file from which widgets are built by name, by id
// and by a name whatever its type; every tree that loads is then laid out,
// rendered, routed through and deleted. Inputs are written to a file, since
// the readers accept only open file streams. Labels and edit fields are read
// too, with their fonts found in the input's own font records. Seeds: the
// records of fuzz/seeds/widgets.vrs, compiled by the target
// fuzz_WidgetRecords_seeds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCSystemHost.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Text/vFontLibrary.h"
#include "Vorlik/Widgets/CWidgetConstructor.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Kinds/CMaskWidget.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "ResourceFileHarness.h"
#include "WidgetHarness.h"

namespace {

// The application's resource file is the input, for the search by name.
class FileOnlyApp final : public fuzzing::QuietApp {
public:
    bool HasMainWindow() const override { return true; }
    vCStream* GetResourceFile() override { return file; }
    CResourcePool* GetResourcePool(i32 index) override
    {
        return index >= 0 && index < kResourcePoolCount ? &pools[index] : nullptr;
    }

    vCStream* file { nullptr };
    CResourcePool pools[kResourcePoolCount];
};

// What a loaded tree goes through in the program: layout against a window,
// a full render, a click, a heartbeat, and deletion.
void Exercise(CWidget* widget)
{
    if (!widget)
        return;
    CWidget root;
    root.visible = 1;
    root.eventMask = 0x1FF;
    root.SetSize(64, 48, 0);
    // A failing layout: an image widget that cannot have an image of its
    // size.
    if (!fuzzing::AdoptOrDelete(root, widget))
        return;
    CImage target(64, 48);
    CIntRect all(0, 0, 64, 48);
    root.PreRenderTree(all, &target, 255);
    root.RenderTree(all, &target, 255);
    CIntRect covered;
    root.RenderOpaque(all, &target, 255, covered);
    vHandled handled = 0;
    root.RouteLButtonDown(&handled, CIntPoint(10, 10));
    root.RouteHeartbeat();
    CWidget* found = nullptr;
    root.FindWidgetAt(found, CIntPoint(5, 5));
    // A resize makes image and mask widgets take images of their new size.
    widget->SetSize(17, 9, 0);
    root.RenderTree(all, &target, 255);
    CImage8 mask(20, 20);
    widget->RenderMask(&mask);
}

}

// A root widget read from the input: sized, drawn through its blit with its
// cursors, routed into and given a mask, then deleted with all it owns.
void ExerciseRoot(CBackdrop* root)
{
    if (!root)
        return;
    if (root->SetSize(64, 48, 0) == eSuccess) {
        root->EnableBlit();
        root->Blit();
        if (root->SetCursorByIndex(0) == eSuccess)
            root->Blit();
        vHandled handled = 0;
        root->RouteLButtonDown(&handled, CIntPoint(10, 10));
        root->RouteHeartbeat();
        root->GetPixel(CIntPoint(63, 47));
        CImage8 mask(20, 20);
        root->RenderMask(&mask);
    }
    delete root;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzing::SilentHost host;
    SetSystemHost(&host);
    static FileOnlyApp app;
    SetAppServices(&app);
    static const bool fonts = InitFontLibrary() == eSuccess;
    (void)fonts;
    fuzzing::WithInputFile(fuzzing::InputPath("/velmora-fuzz-widgets-", ".bin"), data, size, [](vCFile& file) {
        app.file = &file;
        vCString names[] = { vCString("A"), vCString("B"), vCString("D"), vCString("E"), vCString("L"), vCString("F"), vCString("R") };
        for (const vCString& name : names) {
            Exercise(CWidget::CreateFromRes(name, &file));
            Exercise(CCoWidget::CreateFromRes(name, &file));
            Exercise(CImWidget::CreateFromRes(name, &file));
            Exercise(CMaskWidget::CreateFromRes(name, &file));
            Exercise(CTxWidget::CreateFromRes(name, &file));
            Exercise(CTxEdWidget::CreateFromRes(name, &file));
            Exercise(CWidgetConstructor::CreateWidgetNamed(name));
            ExerciseRoot(CBackdrop::CreateFromRes(name, &file));
        }
        for (u32 id : { 1u, 2u, 4u, 5u, 6u }) {
            Exercise(CWidget::CreateFromRes(id, &file));
            Exercise(CCoWidget::CreateFromRes(id, &file));
            Exercise(CImWidget::CreateFromRes(id, &file));
            Exercise(CMaskWidget::CreateFromRes(id, &file));
            Exercise(CTxWidget::CreateFromRes(id, &file));
            Exercise(CTxEdWidget::CreateFromRes(id, &file));
            ExerciseRoot(CBackdrop::CreateFromRes(id, &file));
        }
        // Fonts were pooled from this input's records: the next input has its
        // own.
        app.pools[kFontPool].RemoveAll();
        app.file = nullptr;
    });
    return 0;
}
