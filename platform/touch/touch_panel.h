// The touch panel, read through tslib's calls and types (<tslib.h>):
// ts_open, ts_config, ts_read, ts_read_raw, ts_fd, ts_close. The unit links
// Debian's libts; the host build has its own over the sandbox's panel:
//   - the device is `touch=` of sim/lcd (another name fails with ENOENT);
//     each open binds a datagram socket sim/touch/<pid>-<n>.sock and gets
//     every sample written to the panel (from this user only);
//   - a sample is raw 12-bit values with the pressure (0: a release) and the
//     unit's wall-clock time; ts_read_raw returns them as they are;
//   - ts_config reads the calibration (TSLIB_CALIBFILE, else
//     /mnt/userdata/pointercal): seven numbers a0..a6, and ts_read then
//     gives x' = (a2 + a0·x + a1·y) / a6, y' = (a5 + a3·x + a4·y) / a6, as
//     tslib's linear module does; without a file samples stay as they are;
//   - a blocking open waits in ts_read, a non-blocking one returns 0 without
//     a sample; ts_fd polls.
#pragma once
#include <tslib.h>

// Waits up to timeoutMs for the panel to have a sample and reads at most one
// with ts_read: 1 with a sample, 0 without, negative on an error.
int BBTouchReadWait(struct tsdev* ts, struct ts_sample* sample, int timeoutMs);
