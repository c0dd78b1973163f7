#include "screen_stubs.h"

#include "gui_window.h"

void ShowStartWindow(CWindowBase* window)
{
    if (!window) return;
    window->DrawAll(0);
    window->UpdateArea();
    delete window;
}
