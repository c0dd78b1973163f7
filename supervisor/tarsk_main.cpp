// The supervisor program: everything lives in the supervisor library.
#include "app_core.h"
#include "bbroot.h"

int main(int argc, char** argv)
{
    BBRequireSandbox("tarsk");
    return AppMain(argc, argv);
}
