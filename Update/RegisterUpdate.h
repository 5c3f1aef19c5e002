#pragma once

// Installs what the update library gives the application: the maker of its
// update client (CVLUTransferManager), which the application sets on the
// document controller, and the maker of the update pane (CVL2Update), which
// the main root widget asks the first time the user checks for updates.
// Called by main before the application starts.
void RegisterUpdate();
