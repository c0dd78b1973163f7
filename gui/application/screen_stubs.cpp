/*
 * Takes ownership of the passed window, which must come from new and must not be used by the
 * caller afterwards.
 */
#include "screen_stubs.h"

#include "gui_window.h"
#include "screen_base.h"

void ShowStartWindow(CWindowBase* window)
{
    DrawWindow(window);
    delete window;
}
