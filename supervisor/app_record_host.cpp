// In a sandbox the environment may shorten the recorder time-outs for a
// whole program (app_record.h).
#include <cstdio>
#include <cstdlib>

#include "app_log.h"
#include "app_record.h"

void AppRecordTimeoutsFromEnvironment(void)
{
    const char* v = std::getenv("BB_TEST_RECORD_TIMEOUTS");
    if (!v) return;
    int start = 0, heartbeat = 0, stop = 0;
    if (std::sscanf(v, "%d,%d,%d", &start, &heartbeat, &stop) != 3) {
        AppLog(-1, "BB_TEST_RECORD_TIMEOUTS(%s) ignored: start,heartbeat,stop in ms\n", v);
        return;
    }
    AppSetRecordTimeouts(start, heartbeat, stop);
    const AppRecordTimeouts t = AppGetRecordTimeouts();
    AppLog(0, "recorder time-outs: start %d ms, heartbeat %d ms, stop %d ms\n", t.startMs, t.heartbeatMs, t.stopMs);
}
