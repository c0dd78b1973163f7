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
// Mode switching: one status change of the pipeline each (seamless), with
// the ISP of the new mode.

namespace {

// The transition parameter: byte 0 night vision, byte 2 WDR.
int Isp(int base, int mode) { return RECORD_PZR_SetIsp(base + ((mode & 0xff) ? 2 : 0), ((mode >> 16) & 0xff) != 0); }

int Status(int bits) { return ZEVBB_SetStatus(RECORD_PZR_Handle(), bits); }

}  // namespace

STANDIN int Drive_Start(void) {
    RECORD_PZR_Log(3, "Drive_Start - Start\n");
    ZEVBB_SetSeamless(RECORD_PZR_Handle(), 1);
    const int ret = Status(ZEVBB_STATUS_DRIVE);
    if (ret != 0) RECORD_PZR_Log(-1, "RECORD_PZR_Drive_Start failed ret(%d)\n", ret);
    RECORD_PZR_Log(3, "Drive_Start - End(%d)\n", ret);
    return ret;
}
STANDIN int Drive_Stop(void) {
    RECORD_PZR_Log(3, "Drive_Stop - Start\n");
    ZEVBB_SetSeamless(RECORD_PZR_Handle(), 1);
    const int ret = Status(ZEVBB_STATUS_READY);
    if (ret != 0) RECORD_PZR_Log(-1, "RECORD_PZR_Drive_Stop failed ret(%d)\n", ret);
    RECORD_PZR_Log(3, "Drive_Stop - End(%d)\n", ret);
    return ret;
}
STANDIN int DriveToMotion(int mode) {
    RECORD_PZR_Log(3, "DriveToMotion - Start\n");
    ZEVBB_SetSeamless(RECORD_PZR_Handle(), 1);
    const int ret = Status(ZEVBB_STATUS_READY);
    MD_Start();
    Isp(0, mode);
    RECORD_PZR_Log(3, "DriveToMotion - End(%d)\n", ret);
    return ret;
}
STANDIN int DriveToTimelapse(int mode) {
    RECORD_PZR_Log(3, "DriveToTimelapse - Start\n");
    ZEVBB_SetSeamless(RECORD_PZR_Handle(), 1);
    const int ret = Status(ZEVBB_STATUS_PARK);
    Isp(1, mode);
    RECORD_PZR_Log(3, "DriveToTimelapse - End(%d)\n", ret);
    return ret;
}
STANDIN int MotionToDrive(int mode) {
    RECORD_PZR_Log(3, "MotionToDrive - Start\n");
    ZEVBB_SetSeamless(RECORD_PZR_Handle(), 1);
    MD_Stop();
    Isp(0, mode);
    const int ret = Status(ZEVBB_STATUS_DRIVE);
    RECORD_PZR_Log(3, "MotionToDrive - End(%d)\n", ret);
    return ret;
}
STANDIN int TimelapseToDrive(int mode) {
    RECORD_PZR_Log(3, "TimelapseToDrive - Start\n");
    ZEVBB_SetSeamless(RECORD_PZR_Handle(), 1);
    MD_Stop();
    Isp(0, mode);
    const int ret = Status(ZEVBB_STATUS_DRIVE);
    RECORD_PZR_Log(3, "TimelapseToDrive - End(%d)\n", ret);
    return ret;
}
STANDIN int RECORD_PZR_SetSeamless(void) {
    ZEVBB_SetSeamless(RECORD_PZR_Handle(), 1);
    return 1;
}
STANDIN int RECORD_PZR_SetClock(int) { return 1; }
STANDIN int RECORD_PZR_LiveChannelChange(int channel) {
    uint8_t command[ZEVBB_STREAM_COMMAND_SIZE];
    memset(command, 0, sizeof(command));
    const int32_t three = 3, ch = channel - 1;
    memcpy(command, &three, 4);
    memcpy(command + 32, &ch, 4);
    return ZEVBB_StreamingControl(RECORD_PZR_Handle(), command);
}

// ---------------------------------------------------------------------------
// Events and the rest of the record messages: not handled yet.

STANDIN void RecordEventMessage(const SYSTEM_MSG* msg) {
    RecordLog(-1, "Ui msg : Unknown msg : %ld\n", static_cast<long>(msg->id));
}

// ---------------------------------------------------------------------------
// Text overlay: the title, the date and time and the camera for now.

STANDIN void RECORD_PZR_OverlayCallback(char* buffer, int size, int rear) {
    if (!buffer || size <= 0) return;
    struct tm t;
    Clock_GetSystemTimeTM(&t);
    snprintf(buffer, static_cast<size_t>(size), " [ORBELIN %s V%d.%d%d] %04d/%02d/%02d %02d:%02d:%02d %c ",
             "K47-R9M_1CH", 1, 1, 2, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
             rear ? 'R' : 'F');
}

STANDIN void RECORD_PZR_SetOverlayTemperature(int flag) { overlayTemperature = flag; }
STANDIN void RECORD_PZR_DebugTextCallback(const char*, uint8_t*, int, int, int) {}
STANDIN void RECORD_PZR_DebugTextDoubleCallback(uint8_t*, const char*, int, int, int, int) {}
STANDIN void RECORD_PZR_MediaNopCallbackA(void) {}
STANDIN void RECORD_PZR_MediaNopCallbackB(void) {}

// ---------------------------------------------------------------------------
// ISP and codec debug configuration: all off.

STANDIN void RecordLoadIspDebugConfig(void) {}
STANDIN void RecordInfoDump(void) {}
STANDIN const char* RecordReadIspVersion(int) { return ""; }
STANDIN void RecordSetIspDebugMode(int mode) { ispDebugMode = mode; }
STANDIN int RecordGetIspDebugMode(void) { return ispDebugMode; }
STANDIN const char* RecordGetOpdTestPath(void) { return nullptr; }
STANDIN int RecordIsCodecTrick(void) { return 0; }
STANDIN int RecordIsCodecClockSet(void) { return 0; }
STANDIN int RecordGetCodecClock(void) { return 0; }

// ---------------------------------------------------------------------------
// Network side.

STANDIN int RECORD_NET_HttpStart(int, const char*, int) { return 0; }
STANDIN int RECORD_NET_StreamStart(void) { return 0; }
STANDIN int RECORD_PZR_StreamingGetInfo(uint8_t*) {
    uint8_t info[16];
    return ZEVBB_StreamingGetInfo(RECORD_PZR_Handle(), info);
}

STANDIN void RecordTestStepAction(const char* name) { RecordLog(0, "AUTO-REC-CHANGE step %s: no action yet\n", name); }
