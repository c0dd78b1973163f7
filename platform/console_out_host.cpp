#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "console_out.h"
#include "console_out_saved.h"

// In a sandbox the console is the standard output the process began with:
// the host's own console is never written.
int BBStdoutToConsole(void)
{
    const int saved = BBConsoleSavedStdout();
    if (saved < 0) return EBADF;
    std::fflush(stdout);
    return dup2(saved, STDOUT_FILENO) < 0 ? errno : 0;
}
