// The supervisor-core functions that the device drivers and the driver
// manager call. They are defined here, once, so that the drivers link without
// the rest of the core; the core uses the same functions.
#pragma once

// The unit's model string: banner, settings store start, card volume label.
#define APP_MODEL_NAME "K47-R9M_1CH"
const char* AppGetModelName(void);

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
