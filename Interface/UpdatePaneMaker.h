#pragma once

class CVL2Pane;

// The update pane (CVL2Update) belongs to the update library, which sits
// above the interface; the main root widget only asks for one the first
// time the user checks for updates. The update library installs its maker
// before the application starts (RegisterUpdate).
using UpdatePaneMaker = CVL2Pane* (*)();

void SetUpdatePaneMaker(UpdatePaneMaker maker);
UpdatePaneMaker GetUpdatePaneMaker();

// A new pane from the installed maker, owned by the caller; null without a
// maker or when memory runs out.
CVL2Pane* MakeUpdatePane();
