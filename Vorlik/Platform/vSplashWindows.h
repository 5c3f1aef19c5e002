#pragma once

#include <vector>

class vWindowHost;

// The splash windows that stand now. A splash is kept above every other
// window while the program starts, so an alert or a dialog that came up
// meanwhile would be hidden under it, and the program would look hung: each
// of them takes the splashes down first.
namespace vSplashWindows {

// A window of either backend made with the splash style, from its creation
// until it goes.
void Add(vWindowHost* window);
void Remove(vWindowHost* window);
const std::vector<vWindowHost*>& List();

// Hides every splash window; a splash taken down stays down.
void TakeDown();

}
