// The UI request thread ("Gui Ui Thread").
#include "bbclock.h"
#include "gui_context.h"
#include "gui_process.h"

void* GuiUiThread(void*)
{
    while (Gui().uiRun) Sleep(10);
    return nullptr;
}
