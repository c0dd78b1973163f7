// The link manager's log: "[WIFI] " lines on standard output, filtered by the
// level in BB_DEBUG_WIFI (0 when unset); level -1 marks errors.
#pragma once

void WifiLogInit(void);
void WifiLog(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// For tests and the end of the process: drops the buffer (logging stops).
void WifiLogDeinit(void);
