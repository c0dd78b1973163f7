#include "gui_selftest.h"

#include "gui_context.h"

void ImageSelfTest(void)
{
    GuiLog(0, "ImageSelfTest: not built yet\n");
}

void PopupSelfTest(int capture)
{
    GuiLog(0, "PopupSelfTest(%d): not built yet\n", capture);
}
