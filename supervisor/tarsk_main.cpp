// The supervisor program: everything lives in the supervisor library.
#include "app_core.h"

int main(int argc, char** argv) { return AppMain(argc, argv); }
