/*
 * Keeps the state shared between the supervisor's core and the drivers: one status block handed
 * out by address, and separate atomics behind get and set functions.
 */
#include "app_device.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>

#include "trace.h"

TARSK_INFO g_tarskInfo;

namespace {

std::atomic<int> g_gsensorEventEnable{1};
std::atomic<int> g_rearCamUse{0};
std::atomic<int> g_sleepMode{0};
std::atomic<int> g_sleepType{0};

// Read from the environment for each line logged; an unset or non-numeric value counts as 0.
int AppLevel()
{
    const char* v = std::getenv("BB_DEBUG_APP");
    return v ? std::atoi(v) : 0;
}

void DeviceLog(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void DeviceLog(int level, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    BBLogV(AppLevel(), level, "[APP] ", fmt, ap);
    va_end(ap);
}

}  // namespace

const char* AppGetModelName(void)
{
    return APP_MODEL_NAME;
}

TARSK_INFO* AppGetInfo(void)
{
    return &g_tarskInfo;
}

int AppIsGsensorEventEnable(void)
{
    return g_gsensorEventEnable.load() != 0 ? 1 : 0;
}

void AppSetGsensorEventEnable(int enable)
{
    g_gsensorEventEnable = enable;
}

int AppIsRearCamUse(void)
{
    return g_rearCamUse.load() != 0 ? 1 : 0;
}

void AppSetRearCamUse(int inUse)
{
    g_rearCamUse = inUse;
}

int AppSetSleepMode(int mode, int type)
{
    // Two separate stores, mode first: a reader on another thread may see the new mode with the
    // old type, so the pair is no snapshot.
    g_sleepMode = mode;
    g_sleepType = type;
    DeviceLog(0, "Set Sleep Mode:%d, Type:%d\n", mode, type);
    return mode;
}

int AppGetSleepMode(void)
{
    return g_sleepMode.load();
}

int AppGetSleepType(void)
{
    return g_sleepType.load();
}
