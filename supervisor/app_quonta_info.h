// The recorder information block QUONTA_INFO: built from the settings store,
// the drivers and the state before the recorder starts, goes out with every
// recorder command and comes back in the recorder's echoes.
#pragma once

#include "quonta_info.h"

// Builds the shared block: a copy is taken under the block's lock, filled
// and stored back under the lock, so that a command or an echo never meets
// a half-built block. init != 0 also stamps the clock into rtcTm; liveOnly
// > 0 lays out the live view of one camera (pipType 2).
void QuontaInfoBuild(int init, int liveOnly);
// The builder on a block of the caller's (no lock, no shared state written
// except the G-sensor event switch of the drivers and the status block's
// rear-camera resolutions).
void QuontaInfoFill(QUONTA_INFO* q, int init, int liveOnly);

// Rear-camera fields: cleared and filled from the drivers, or only cleared.
void QuontaInfoRearScan(QUONTA_INFO* q);
void QuontaInfoRearClear(QUONTA_INFO* q);
void QuontaInfoRearLog(const QUONTA_INFO* q, int level);
// Motion fields: from the settings when parking records on motion.
void QuontaInfoMotionLoad(QUONTA_INFO* q);
int AppGetRearTotal(void);

// Copies of the shared block and single fields, each under the lock.
QUONTA_INFO AppQuontaInfoCopy(void);
void AppQuontaInfoStore(const QUONTA_INFO& q);
// The recorder's echo: `length` bytes (at most 768) over the block.
void AppQuontaInfoEcho(const void* data, int length);
