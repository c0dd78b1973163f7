// Stand-ins for recorder modules that come later (see record_standins.h). They
// are deliberately small: enough for the record state machine to drive the
// pipeline through its modes.
#include "record_standins.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bbclock.h"
#include "bbroot.h"
#include "board_io.h"
#include "record.h"
#include "record_pzr.h"
#include "record_report.h"

// Weak, so that the full implementation of any of these, once linked in,
// takes the place of its stand-in.
#define STANDIN __attribute__((weak))

namespace {

int overlayTemperature = 0;
int ispDebugMode = 0;

}  // namespace

// ---------------------------------------------------------------------------
// Text overlay: the title, the date and time and the camera for now.

STANDIN void RECORD_PZR_OverlayCallback(char* buffer, int size, int rear)
{
    if (!buffer || size <= 0) return;
    struct tm t;
    Clock_GetSystemTimeTM(&t);
    snprintf(buffer, static_cast<size_t>(size), " [ORBELIN %s V%d.%d%d] %04d/%02d/%02d %02d:%02d:%02d %c ",
             "K47-R9M_1CH", 1, 1, 2, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
             rear ? 'R' : 'F');
}

STANDIN void RECORD_PZR_SetOverlayTemperature(int flag)
{
    overlayTemperature = flag;
}
STANDIN void RECORD_PZR_DebugTextCallback(const char*, uint8_t*, int, int, int) {}
STANDIN void RECORD_PZR_DebugTextDoubleCallback(uint8_t*, const char*, int, int, int, int) {}
STANDIN void RECORD_PZR_MediaNopCallbackA(void) {}
STANDIN void RECORD_PZR_MediaNopCallbackB(void) {}

// ---------------------------------------------------------------------------
// ISP and codec debug configuration: all off.

STANDIN void RecordLoadIspDebugConfig(void) {}
STANDIN void RecordInfoDump(void) {}
STANDIN const char* RecordReadIspVersion(int)
{
    return "";
}
STANDIN void RecordSetIspDebugMode(int mode)
{
    ispDebugMode = mode;
}
STANDIN int RecordGetIspDebugMode(void)
{
    return ispDebugMode;
}
STANDIN const char* RecordGetOpdTestPath(void)
{
    return nullptr;
}
STANDIN int RecordIsCodecTrick(void)
{
    return 0;
}
STANDIN int RecordIsCodecClockSet(void)
{
    return 0;
}
STANDIN int RecordGetCodecClock(void)
{
    return 0;
}

// ---------------------------------------------------------------------------
// Network side.

STANDIN int RECORD_NET_StreamStart(void)
{
    return 0;
}
