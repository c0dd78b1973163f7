// A thread started under a name of its own (as `top -H` and a debugger show it).
#pragma once
#include <functional>
#include <thread>

// Starts `body` on `thread` (which holds none), the thread named `name` (15
// characters show). 0, or the error number when no thread could be made:
// `thread` then stays empty and errno holds the number too.
int BBStartNamedThread(std::thread& thread, const char* name, std::function<void()> body);
