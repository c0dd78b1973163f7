#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "console_out.h"

int BBStdoutToConsole(void)
{
    const int fd = open("/dev/console", O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    std::fflush(stdout);
    int result = 0;
    if (dup2(fd, STDOUT_FILENO) < 0) result = errno;
    close(fd);
    return result;
}
