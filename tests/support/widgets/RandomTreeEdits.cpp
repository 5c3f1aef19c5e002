#include "support/widgets/RandomTreeEdits.h"

#include "Vorlik/Widgets/CWidget.h"

const char* ApplyRandomTreeEdit(CWidget* widget, int kind, std::mt19937& random)
{
    switch (kind) {
    // The draws stay inside the calls, as the tests first wrote them, so the
    // seeded sequences are the ones they always were.
    case 0:
        widget->MoveBy(i32(random() % 31) - 15, i32(random() % 21) - 10, 1);
        return "move";
    case 1:
        widget->SetSize(4 + i32(random() % 60), 4 + i32(random() % 40), 1);
        return "resize";
    case 2:
        widget->SetVisible(widget->IsVisible() ? 0 : 1, 1);
        return "show or hide";
    default:
        if (random() % 2)
            widget->BringToFront(1);
        else
            widget->SendToBack(1);
        return "reorder";
    }
}
