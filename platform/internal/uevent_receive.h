// The seam's own receive behind BBUeventReceive (uevent.cpp): one message
// into buf (at most size - 1 bytes, size at least 2, buf zeroed), its length,
// 0 (buf zeroed again) when its sender is not the kernel, or -1 with errno.
#pragma once
#include <cstddef>

int BBUeventReceiveChecked(int fd, char* buf, size_t size);
