/*
 * Switches descriptor 1 to another open file with dup2, keeping one duplicate of the original
 * output for a later return.
 */
#include "console_out.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "bbroot.h"
#include "console_out_saved.h"

namespace {
std::once_flag g_saveOnce;
int g_saved = -1;
}  // namespace

int BBConsoleSavedStdout(void)
{
    std::call_once(g_saveOnce, [] { g_saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3); });
    return g_saved;
}

int BBStdoutOnto(int fd)
{
    // Buffered text belongs to the old target; unflushed, it would come out in the new one.
    std::fflush(stdout);
    return dup2(fd, STDOUT_FILENO) < 0 ? errno : 0;
}

int BBStdoutToFile(const std::string& unitPath)
{
    BBConsoleSavedStdout();
    const int fd = open(BBPath(unitPath).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    const int result = BBStdoutOnto(fd);
    close(fd);
    return result;
}
