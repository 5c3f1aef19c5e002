#pragma once

// Installs what the update library gives the application: the maker of its
// update client (CVLUTransferManager), which the application sets on the
// document controller. Called by main before the application starts.
void RegisterUpdate();
