// The GUI program: everything lives in the GUI library.
#include "bbroot.h"
#include "gui_process.h"

int main(int argc, char** argv)
{
    BBRequireSandbox("velmo");
    return GuiMain(argc, argv);
}
