/*
 * A non-blocking eventfd carries the wake-up: signals add up in its counter and keep it readable
 * until Drain reads it back to zero.
 */
#include "wake_event.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

DriverWakeEvent::DriverWakeEvent() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

DriverWakeEvent::~DriverWakeEvent()
{
    if (fd_ >= 0) ::close(fd_);
}

void DriverWakeEvent::Signal()
{
    if (fd_ < 0) return;
    const uint64_t one = 1;
    if (::write(fd_, &one, sizeof one) < 0) {}
}

void DriverWakeEvent::Drain()
{
    uint64_t drained;
    while (fd_ >= 0 && ::read(fd_, &drained, sizeof drained) > 0) {}
}
