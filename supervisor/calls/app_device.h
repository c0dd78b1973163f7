// What the device drivers and the driver manager read and set in the
// supervisor: the model name, the status block and the few states the core
// pushes for them. With the posting wrappers (app_post.h) and the log
// (app_log.h) this is all a driver calls in the supervisor: the drivers
// library links these calls, never the supervisor's core, and the core uses
// the same functions.
#pragma once

#include "tarsk_info.h"

// The unit's model string: banner, settings store start, card volume label.
#define APP_MODEL_NAME "K47-R9M_1CH"
const char* AppGetModelName(void);

// The status block. The state machine's thread writes it; the drivers read
// it by address (its fields are single aligned words or bytes).
extern TARSK_INFO g_tarskInfo;
TARSK_INFO* AppGetInfo(void);

// Whether G-sensor events are recorded: the event-recording enable of the
// first card in the recorder information block. The core pushes that byte
// whenever it builds the block (1 until then).
int AppIsGsensorEventEnable(void);
void AppSetGsensorEventEnable(int enable);

// Whether a rear camera is in use in this mode (the status block's
// rearConnect): the battery driver's voltage correction depends on it. The
// core pushes it whenever it sets rearConnect (0 until then).
int AppIsRearCamUse(void);
void AppSetRearCamUse(int inUse);

// Sleep state: mode 0 or 1, type 0 none, 1 periodic wake, 2 woken by ACC,
// 3 woken by an event, 4 ACC interrupt without G-sensor interrupt (the driver
// manager's wake-up uses 7 for a card missing on wake). Logs
// "Set Sleep Mode:%d, Type:%d\n" at level 0 and returns the new mode.
int AppSetSleepMode(int mode, int type);
int AppGetSleepMode(void);
int AppGetSleepType(void);
