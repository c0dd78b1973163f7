// Inside the driver manager: the creation steps of DeviceDrvInit, the
// ready-wait used after a driver's creation.
#pragma once

#include <functional>

#include "driver_table.h"

// Builds one driver (and sets its typed reference). Steps whose driver class
// is not part of this program have none, and their entry stays empty.
using DriverFactory = CDriverBase* (*)(DriverId id, const char* name);

// Replaces the factory of the step that creates `id` (stand-in drivers in
// tests); null restores the built-in one. Only before DeviceDrvInit.
void DeviceDrvSetFactory(DriverId id, DriverFactory factory);

// The start-up wait for the rear camera's first channel to become ready
// (no caller: no detection thread runs in this system); 1 ready, 0 not.
int DeviceDrvRearCamWaitReady(void);

// The start-up wait for a driver to become ready: prints "[TAG] Wait Ready ...",
// polls `ready` every 100 ms and gives up when more than `timeoutMs` of wall
// time has passed ("[TAG] Wait Ready...time out."); a clock that went back
// keeps the wait going. Then prints "[TAG] Wait Ready Complete(%d).\n" with
// the result, unless `printComplete` is false (the temperature wait prints
// its own line with the temperature). Returns 1 when ready, 0 on the time-out.
int DeviceDrvWaitReady(const char* tag, const std::function<bool()>& ready, int timeoutMs = 9999,
                       bool printComplete = true);

// The start-up wait for the first temperature average (no caller): the
// temperature when it is above 10 C, else 0.
int DeviceDrvTempWaitReady(void);
