/*
 * Keeps one list of unowned window pointers, without nulls or duplicates, which TakeDown walks.
 */
#include "Vorlik/Platform/vSplashWindows.h"

#include <algorithm>

#include "Vorlik/Platform/vWindowHost.h"

namespace vSplashWindows {

namespace {

std::vector<vWindowHost*>& Windows()
{
    static std::vector<vWindowHost*> windows;
    return windows;
}

}

void Add(vWindowHost* window)
{
    if (window && std::find(Windows().begin(), Windows().end(), window) == Windows().end())
        Windows().push_back(window);
}

void Remove(vWindowHost* window)
{
    std::erase(Windows(), window);
}

const std::vector<vWindowHost*>& List()
{
    return Windows();
}

void TakeDown()
{
    // Hidden windows stay listed until Remove. SetVisible must not reach Add or Remove, which
    // would upset this loop.
    for (vWindowHost* window : Windows())
        window->SetVisible(false);
}

}
