/*
 * Starts a thread that names itself before running its body, and turns a failed start into an
 * error number.
 */
#include "named_thread.h"

#include <cerrno>
#include <pthread.h>
#include <string>
#include <system_error>
#include <utility>

int BBStartNamedThread(std::thread& thread, const char* name, std::function<void()> body)
{
    try {
        // The lambda owns its name and body, since the caller's may be gone when it runs.
        thread = std::thread([shown = std::string(name), body = std::move(body)] {
            pthread_setname_np(pthread_self(), shown.c_str());
            body();
        });
    } catch (const std::system_error& e) {
        errno = e.code().value();
        return errno;
    }
    return 0;
}
