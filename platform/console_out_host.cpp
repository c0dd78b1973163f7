#include <cerrno>

#include "console_out.h"
#include "console_out_saved.h"

// In a sandbox the console is the standard output the process began with:
// the host's own console is never written.
int BBStdoutToConsole(void)
{
    const int saved = BBConsoleSavedStdout();
    return saved < 0 ? EBADF : BBStdoutOnto(saved);
}
