// Host-only controls and figures of the playback engine, for tests, tools
// and benchmarks. None of this exists on the unit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zevplayer.h"

typedef struct ZEVPLAYER_HOST_STATS {
    int64_t framesShown;      // pictures shown since the engine was created
    int64_t positionMs;       // of the primary channel, -1 when nothing plays
    int64_t lastShownNs;      // CLOCK_MONOTONIC of the last picture shown
    int64_t seeks;            // seeks and jumps whose first picture was shown
    int64_t lastSeekNs;       // CLOCK_MONOTONIC of the last seek or jump call
    int64_t lastSeekShownNs;  // ... and of its first picture shown
    int32_t state;            // 0 stopped, 1 playing, 2 paused
    int32_t channels;
} ZEVPLAYER_HOST_STATS;

int ZEVPLAYER_HostGetStats(ZEVPLAYER_HANDLE handle, ZEVPLAYER_HOST_STATS* out);

// realtime 0: pictures follow one another as fast as they decode (the media
// clock runs ahead of the wall clock); for benchmarks. Applies to engines
// created afterwards in this process.
void ZEVPLAYER_HostSetRealtime(int realtime);

// Journal of the calls every engine of this process received, one line each
// ("SetDisplayDev 1 240 0 240 160 2 1 primary=1"), while enabled. Enabling
// clears it.
void ZEVPLAYER_HostJournal(bool enable);
std::vector<std::string> ZEVPLAYER_HostJournalLines();
