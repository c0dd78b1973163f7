// How a reserve file (a recording's place kept for the next one) gets its
// size: on the unit its blocks are allocated, on the host only its size is
// kept, since the sandbox lives on the host's own disk.
#pragma once
#include <cstdint>
#include <string>

// Sizes a reserve file just created. 0, or -1 with errno set.
int FilemanSizeReserve(int fd, uint64_t size);
// A recording renamed into a reserve file (host path) takes the reserve's
// size. 0, or -1 with errno set.
int FilemanResizeRecycled(const std::string& hostPath, uint64_t size);
