/*
 * Leaves the waiting to poll, ahead of ts_read; a negative timeout counts as zero, an interrupted
 * poll as no sample.
 */
#include "touch_panel.h"

#include <cerrno>
#include <poll.h>

int BBTouchReadWait(struct tsdev* ts, struct ts_sample* sample, int timeoutMs)
{
    pollfd p{};
    p.fd = ts_fd(ts);
    p.events = POLLIN;
    const int ready = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    if (ready < 0) return errno == EINTR ? 0 : -1;
    if (ready == 0) return 0;
    return ts_read(ts, sample, 1);
}
