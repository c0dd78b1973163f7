// quonta: entry, log, process-wide state, start-up with the defaults of the
// recorder information block, threads, timers and the shutdown order.
#include "record.h"
#include "module_log.h"
#include "record_net.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <mutex>
#include <string>
#include <unistd.h>

#include "bb_time.h"
#include "bbclock.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "record_ipc.h"
#include "record_isp.h"
#include "record_pzr.h"
#include "record_report.h"
#include "record_thread.h"
#include "system_msg.h"
#include "timer_service.h"
#include "trace.h"

namespace {

// The live information block. RecordInit clears it before filling it, and the fill functions
// depend on that: WriteDefaults leaves out fields that are to stay zero, and WriteOptions counts
// rearTotal up from zero.
QUONTA_INFO quontaInfo;
QUONTA_INFO pendingInfo;
uint8_t userData[RECORD_USERDATA_SIZE];
std::mutex userDataMutex;
uint8_t streamInfo[RECORD_STREAM_INFO_SIZE];
int32_t capErrContext[4];
uint8_t identity[RECORD_IDENTITY_SIZE];
// Recursive, so a thread that already holds a RecordInfoGuard can call RecordSendTarskInfo, which
// takes the guard again, without blocking itself.
std::recursive_mutex infoMutex;

struct timeval recordStartTime;
std::atomic<time_t> motionTime{0};
int pipelineInit = 0;

// Starts at 1 and is only ever cleared. A stop requested during start-up is therefore kept, and
// the main loop ends at its first check.
std::atomic<int> mainRun{1};
std::atomic<int> recordThreadRun{0};
std::atomic<int> ipcThreadRun{0};

ModuleLog recordLog("[RECORD] ", "BB_DEBUG_RECORD");

const char* const kDashes = "----------------------------------------";

void Usage()
{
    const char* lines[] = {kDashes,
                           "Usage: ./quonta [OPTION]",
                           kDashes,
                           "-h       : help",
                           "-r [0~2] : 0-drive,1-park,2-live",
                           "-c [0,1] : 0-front,1-front+rear,2-front+rear+rear",
                           "-t [0,1] : 0-motion,1-timelapse",
                           "-f [0,1] : 0-factory off,1-factory on"};
    for (const char* l : lines) printf("%s\n", l);
}

// Gives TimerInit a callback without a result; RecordTimerCallback returns an int that the timer
// has no use for.
void TimerTick(int id)
{
    RecordTimerCallback(id);
}

// Expects a cleared block. Channel 0 gets no frame rates here because the loop starts at 1; in
// option mode WriteOptions fills all four channels afterwards, overwriting several of these
// values.
void WriteDefaults(QUONTA_INFO* q, const int channels[4], int factory)
{
    snprintf(q->version, sizeof(q->version), "%d.%d%d", 0, 2, 0);
    // -1 marks a rear slot without a resolution; WriteOptions replaces it with 0 for the slots
    // that are connected.
    for (int i = 0; i < 3; ++i) q->rearResolution[i] = -1;
    for (int i = 1; i < 4; ++i) {
        q->fps.driveCapFPS[i] = q->fps.parkCapFPS[i] = 30;
        q->timelapse.timelapseDriveCapFPS[i] = q->timelapse.timelapseParkCapFPS[i] = 30;
        q->timelapse.timelapseDrivePlayFPS[i] = q->timelapse.timelapseParkPlayFPS[i] = 30;
        q->fps.driveEncFPS[i] = q->fps.parkEncFPS[i] = 1;
    }
    q->motion.frontMotionSense = 1;
    q->motion.frontMotionParam[0] = 6;
    q->motion.frontMotionParam[1] = 10;
    q->motion.rearMotionSense[0] = 1;
    q->motion.rearMotionParam[0][0] = 10;
    q->motion.rearMotionParam[0][1] = 10;
    q->bitrate.driveFrontBitrate = q->bitrate.parkFrontBitrate = 7000000;
    q->bitrate.driveRearBitrate = q->bitrate.parkRearBitrate = 5000000;
    const bool twoRears = channels[2] == 1;
    q->fixedSize.fixedDrv[0] = twoRears ? 189235200 : 103219200;
    q->fixedSize.fixedEvt[0] = q->fixedSize.fixedPark[0] = q->fixedSize.fixedUser[0] = twoRears ? 94617600 : 51609600;
    q->fixedSize.fixedJpeg[0] = 524288;
    // Messages per second: OptionStart turns 20 into a timer period of 1000 / 20 = 50.
    q->userDataRate = 20;
    q->fixedEnable = 1;
    // The four shares add up to 100: 60 + 20 + 20 + 0. A change to one has to be balanced in the
    // others to keep that sum.
    QUONTA_SD_RATIO& r = q->sdRatio[0];
    r.ratioDrive = 60;
    r.ratioPark = 20;
    r.ratioEvent = 20;
    r.ratioManual = 0;
    r.numManual = 10;
    r.infEnable = r.evtEnable = r.parkEnable = r.userEnable = 1;
    q->pip.pipPosition = 1;
    BBPipWindow(&q->pip.front, 0, 0, 480, 320, 1);
    // In factory mode the first rear window starts at 160 and the other two both at 320, so those
    // two coincide. Otherwise all three rear windows are the same, and all of them use 2 as the
    // last argument where the front window uses 1.
    for (int i = 0; i < 3; ++i) {
        if (factory > 0)
            BBPipWindow(&q->pip.rear[i], i == 0 ? 160 : 320, 0, 160, 100, 2);
        else
            BBPipWindow(&q->pip.rear[i], 240, 0, 240, 160, 2);
    }
    q->micVolume = 100;
    q->micMute = 0;
}

// Option mode: the block filled from the command line instead of the supervisor.
void WriteOptions(QUONTA_INFO* q, int recordMode, const int channels[4], int timelapse)
{
    q->rearConnect[0] = static_cast<uint8_t>(channels[0]);
    q->rearConnect[1] = static_cast<uint8_t>(channels[1]);
    q->rearConnect[2] = static_cast<uint8_t>(channels[2]);
    q->rearIndex[0] = static_cast<uint8_t>(channels[3]);
    // Mode 2 (live) is stored as 0, the drive mode. Live is told apart later by recordStatus 2,
    // which OptionStart sets, so recordMode alone does not reveal it.
    q->recordMode = recordMode <= 1 ? recordMode : 0;
    q->timelapse.timelapseDrive = 0;
    q->timelapse.timelapsePark = static_cast<uint8_t>(timelapse);
    for (int i = 0; i < 4; ++i) {
        // Capture and both encode sizes come from the same lookup. The zeros stand if the lookup
        // writes nothing for a channel.
        int w = 0, h = 0;
        RECORD_PZR_GetResolution(i, &w, &h);
        q->resolution.captureWidth[i] = w;
        q->resolution.captureHeight[i] = h;
        q->resolution.driveEncWidth[i] = q->resolution.parkEncWidth[i] = w;
        q->resolution.driveEncHeight[i] = q->resolution.parkEncHeight[i] = h;
        q->fps.driveCapFPS[i] = q->fps.parkCapFPS[i] = 30;
        q->fps.driveEncFPS[i] = q->fps.parkEncFPS[i] = 1;
        q->timelapse.timelapseDriveCapFPS[i] = q->timelapse.timelapseParkCapFPS[i] = 30;
        q->timelapse.timelapseDrivePlayFPS[i] = 0;
        q->timelapse.timelapseParkPlayFPS[i] = 15;
        q->timelapse.timelapseDriveGOP[i] = q->timelapse.timelapseParkGOP[i] = 0;
        q->timelapse.timelapseDrivePCnt[i] = q->timelapse.timelapseParkPCnt[i] = 0;
    }
    q->timelapse.timelapseDriveDuration = 0;
    q->timelapse.timelapseParkDuration = 100;
    // Only connected slots are counted: -c 2 sets slots 0 and 1, so rearTotal ends at 2 and
    // rearResolution becomes 0, 0, -1.
    for (int i = 0; i < 3; ++i) {
        if (!q->rearConnect[i]) continue;
        q->rearTotal++;
        q->rearResolution[i] = 0;  // the lookup yields no size above index 0
        if (i == 0) q->rearIndex[0] = 0;
    }
}

// Option mode, first start (the supervisor's start command does the same later).
int OptionStart(int recordMode)
{
    // The result of RecordPipelineInit decides the path: 0 is success, above 0 a signal or format
    // problem, below 0 a card or pipeline error. Only live mode with a negative result returns -1
    // and so aborts RecordInit; the other failures return 0, which keeps the process up with its
    // threads running and able to take further commands.
    QUONTA_INFO* q = &quontaInfo;
    int fileCount = 0;
    const int result = RecordPipelineInit(q->recordMode, RecordRearStatus(q), &fileCount);
    if (recordMode >= 2) {
        if (result > 0) RecordLog(-1, "Live Start Encoder Error. SD need format. ret(%d)\n", result);
        if (result < 0) {
            RecordLog(-1, "Live Start Encoder Error. SD Error. ret(%d)\n", result);
            return -1;
        }
        // Also reached with a positive result: in live mode that is only logged, and the preview
        // starts all the same.
        RECORD_PZR_PreviewStart();
        {
            // The guard covers just this write and is released before the message goes out;
            // RecordSendTarskInfo takes its own to read the block, so the supervisor sees status
            // 2.
            RecordInfoGuard guard;
            q->recordStatus = 2;
        }
        RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_LIVE_STARTED);
        return 0;
    }
    if (result > 0) {
        // The result is added to the base id, so each positive result has its own message: result
        // 2 sends the base id plus 2. The ids after the base must stay reserved for this.
        RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_SIGNAL_ERROR + result);
        return 0;
    }
    if (result < 0) {
        // No card or no pipeline: nothing records, so nothing is reported as started.
        ErrorReport(result);
        return 0;
    }
    // Sent before RecordStart, so the supervisor learns the file count even when the start then
    // fails and no started message follows.
    RecordSendTarskParam(IPC_MSG_ID_TARSK_ENCODING_FILECOUNT, fileCount);
    // Volume in the low byte, mute from bit 8 up: volume 100 unmuted gives 100, muted gives 100 +
    // 256 = 356.
    uint16_t audio = static_cast<uint16_t>(q->micVolume | (q->micMute << 8));
    if (!RecordStart(q->recordMode, q->timelapse, audio)) return 0;
    // The rate is tested before it is used as a divisor. With a rate of zero or less the feature
    // is switched off in the block itself, so the started message below reports it as disabled.
    if (q->userDataEnable && q->userDataRate > 0)
        StartTimer(RECORD_TIMER_ID_USERDATA, 1000 / q->userDataRate);
    else
        q->userDataEnable = 0;
    RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_STARTED);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Log.

void RecordLogInit(void)
{
    recordLog.Init();
}

void RecordLogDeinit(void)
{
    recordLog.Deinit();
}

void RecordLog(int level, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    recordLog.Write(level, fmt, ap);
    va_end(ap);
}

int RecordLogLevel(void)
{
    return recordLog.Level();
}
bool RecordLogReady(void)
{
    return recordLog.Ready();
}

// ---------------------------------------------------------------------------
// Accessors.

RecordInfoGuard::RecordInfoGuard()
{
    infoMutex.lock();
}
RecordInfoGuard::~RecordInfoGuard()
{
    infoMutex.unlock();
}

// Returns the block itself, not a copy. A caller that needs several fields to agree, or that
// changes them, holds a RecordInfoGuard meanwhile.
QUONTA_INFO* RecordGetInfo(void)
{
    return &quontaInfo;
}
QUONTA_INFO* RecordGetPendingInfo(void)
{
    return &pendingInfo;
}
uint8_t* RecordGetUserData(void)
{
    return userData;
}

// Takes a snapshot under the same lock RecordSetUserData writes under, so the result never mixes
// two updates. out must hold the full RECORD_USERDATA_SIZE bytes.
void RecordCopyUserData(uint8_t out[RECORD_USERDATA_SIZE])
{
    std::lock_guard<std::mutex> lock(userDataMutex);
    memcpy(out, userData, RECORD_USERDATA_SIZE);
}

void RecordSetUserData(const void* data, int length)
{
    std::lock_guard<std::mutex> lock(userDataMutex);
    // Cleared first so that shorter data leaves no tail of the previous text. Null data or a
    // length of zero or less just clears the buffer, which is how RecordInit resets it; longer
    // data is cut to the buffer size.
    memset(userData, 0, sizeof(userData));
    if (data && length > 0) memcpy(userData, data, length < RECORD_USERDATA_SIZE ? length : RECORD_USERDATA_SIZE);
}

uint8_t* RecordGetStreamInfo(void)
{
    return streamInfo;
}
int32_t* RecordGetCapErrContext(void)
{
    return capErrContext;
}
uint8_t RecordGetOffReason(void)
{
    return quontaInfo.offReason;
}
void RecordSetUserDataRate(int rate)
{
    quontaInfo.userDataRate = rate;
}
int RecordIsDriveMode(void)
{
    return quontaInfo.recordMode == 0 ? 1 : 0;
}
// Any positive status counts, including the 2 that live mode sets.
int RecordIsRecording(void)
{
    return quontaInfo.recordStatus > 0 ? 1 : 0;
}

// Mode 0 looks at the drive setting; every other mode looks at the park setting.
int RecordIsTimelapse(void)
{
    return (quontaInfo.recordMode == 0 ? quontaInfo.timelapse.timelapseDrive : quontaInfo.timelapse.timelapsePark) ? 1
                                                                                                                   : 0;
}

// Index 0 is the front channel; 1 to 3 all receive the one rear bitrate, whether or not such a
// channel is connected. Both arrays need four entries.
int RecordGetBitrates(int32_t drive[4], int32_t park[4])
{
    drive[0] = quontaInfo.bitrate.driveFrontBitrate;
    park[0] = quontaInfo.bitrate.parkFrontBitrate;
    for (int i = 1; i < 4; ++i) {
        drive[i] = quontaInfo.bitrate.driveRearBitrate;
        park[i] = quontaInfo.bitrate.parkRearBitrate;
    }
    return 1;
}

int RecordGetBitrate(int rear, int park)
{
    if (!rear) return park ? quontaInfo.bitrate.parkFrontBitrate : quontaInfo.bitrate.driveFrontBitrate;
    return park ? quontaInfo.bitrate.parkRearBitrate : quontaInfo.bitrate.driveRearBitrate;
}

// Maps a status flag to a mode number. 32 shares mode 1 with status 2, and 64 shares mode 0 with
// status 1. A status not listed comes back unchanged, so 0 stays 0.
int RecordGetPipelineMode(int status)
{
    switch (status) {
        case 1:
            return 0;
        case 2:
            return 1;
        case 4:
            return 2;
        case 8:
            return 3;
        case 32:
            return 1;
        case 64:
            return 0;
        default:
            return status;
    }
}

int RecordCodecProfile(void)
{
    return 2;
}
const uint8_t* RecordGetIdentity(void)
{
    return identity;
}

struct timeval RecordGetStartTime(void)
{
    return recordStartTime;
}
void RecordSetStartTime(const struct timeval& tv)
{
    recordStartTime = tv;
}
time_t RecordGetMotionTime(void)
{
    return motionTime;
}
void RecordSetMotionTime(time_t t)
{
    motionTime = t;
}
int RecordIsPipelineInit(void)
{
    return pipelineInit;
}
void RecordSetPipelineInit(int on)
{
    pipelineInit = on;
}

int RecordMainRunning(void)
{
    return mainRun;
}
void RecordStopMain(void)
{
    mainRun = 0;
}
int RecordThreadRunning(void)
{
    return recordThreadRun;
}
void RecordSetThreadRun(int on)
{
    recordThreadRun = on;
}
int RecordIpcRunning(void)
{
    return ipcThreadRun;
}
void RecordSetIpcRun(int on)
{
    ipcThreadRun = on;
}

// ---------------------------------------------------------------------------
// Send wrappers.

int RecordTimerCallback(int timerId)
{
    IPC_MSG msg;
    int32_t id = timerId;
    IPCMessageFill(&msg, IPC_MSG_TYPE_QUONTA, IPC_MSG_ID_QUONTA_TIMER, &id, sizeof(id));
    IPCMessageSend(&msg);
    RecordLog(4, "IPC_MSG_TYPE_QUONTA - IPC_MSG_ID_QUONTA_TIMER : %d\n", timerId);
    return 1;
}

void RecordSendTarskRtc(const struct tm* tm)
{
    // The time travels as BB_TM rather than as struct tm. The log line adds 1900 and 1 because
    // struct tm counts years from 1900 and months from 0.
    const BB_TM wire = BBTmFromTm(*tm);
    IPC_MSG msg;
    IPCMessageFill(&msg, IPC_MSG_TYPE_TARSK, IPC_MSG_ID_TARSK_ENCODING_RTC_UPDATE, &wire, sizeof(wire));
    IPCMessageSend(&msg);
    RecordLog(0, "IPC_MSG_TYPE_TARSK : IPC_MSG_ID_TARSK_ENCODING_RTC_UPDATE(%04d/%02d/%02d-%02d:%02d:%02d)\n",
              tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec);
}

void RecordSendTarskInfo(int id)
{
    IPC_MSG msg;
    {
        // The lock is held only while the message is filled, so the block goes out consistent and
        // a slow send does not keep other threads from it.
        RecordInfoGuard guard;
        IPCMessageFill(&msg, IPC_MSG_TYPE_TARSK, id, &quontaInfo, sizeof(quontaInfo));
    }
    IPCMessageSend(&msg);
    RecordLog(4, "IPC_MSG_TYPE_TARSK : %d\n", id);
}

void RecordSendIpc(int type, int id)
{
    IPC_MSG msg;
    IPCMessageFill(&msg, type, id, nullptr, 0);
    IPCMessageSend(&msg);
    RecordLog(4, "IPC_MSG_TYPE_TARSK : %d\n", id);
}

void RecordSendTarskParam(int id, int value)
{
    IPC_MSG msg;
    int32_t v = value;
    IPCMessageFill(&msg, IPC_MSG_TYPE_TARSK, id, &v, sizeof(v));
    IPCMessageSend(&msg);
    RecordLog(3, "IPC_MSG_TYPE_TARSK : command:%d, param:%d\n", id, value);
}

void RecordSendTarskData(int id, const void* data, int len)
{
    RecordSendIpcData(IPC_MSG_TYPE_TARSK, id, len, data);
}

void RecordSendIpcData(int type, int id, int len, const void* data)
{
    IPC_MSG msg;
    // Null data or a length of zero or less becomes an empty message. The length is not capped
    // here, unlike in RecordSendIpcBuffer, so the caller keeps it within the payload.
    IPCMessageFill(&msg, type, id, data, data && len > 0 ? len : 0);
    IPCMessageSend(&msg);
}

void RecordSendTarskParam2(int id, int a, int b)
{
    IPC_MSG msg;
    const int32_t v[2] = {a, b};
    IPCMessageFill(&msg, IPC_MSG_TYPE_TARSK, id, v, sizeof(v));
    IPCMessageSend(&msg);
    RecordLog(4, "IPC_MSG_TYPE_TARSK : command:%d, param1:%d, param2:%d\n", id, a, b);
}

void RecordSendTarskFile(int id, const char* name)
{
    IPC_MSG msg;
    int len = 0;
    if (name) {
        // strnlen never reads past the payload size, even when the name has no terminator within
        // it. The cap then leaves at least one payload byte free, so a longer name is cut. The
        // terminator is not counted in the length, and a null name sends an empty message.
        len = static_cast<int>(strnlen(name, IPC_MSG_PAYLOAD_SIZE));
        if (len > IPC_MSG_PAYLOAD_SIZE - 1) len = IPC_MSG_PAYLOAD_SIZE - 1;
    }
    IPCMessageFill(&msg, IPC_MSG_TYPE_TARSK, id, name, len);
    IPCMessageSend(&msg);
    RecordLog(-1, "IPC_MSG_TYPE_TARSK : RecDone:%d, filename:%s\n", id, name ? name : "");
}

void RecordSendIpcBuffer(int type, int id, const void* data, int len)
{
    IPC_MSG msg;
    // One byte of the payload is kept free, as in RecordSendTarskFile; longer data is cut without
    // notice to the caller.
    if (len > IPC_MSG_PAYLOAD_SIZE - 1) len = IPC_MSG_PAYLOAD_SIZE - 1;
    IPCMessageFill(&msg, type, id, data, data && len > 0 ? len : 0);
    IPCMessageSend(&msg);
}

// Reaches the loop in RecordMain, which acts on RECORD_MSG_ID_SYSTEM_EXIT alone. Posted from here
// its parameter is 0, so the loop ends directly.
void RecordPostSystem(int id)
{
    SYSTEM_MSG m{RECORD_MSG_TYPE_SYSTEM, id, 0, 0, nullptr};
    SystemMessageSend(&m);
    RecordLog(3, "RECORD_MSG_TYPE_SYSTEM : %d\n", id);
}

// With RECORD_MSG_ID_SYSTEM_EXIT, a param above 0 is the message id RecordMain sends to the
// supervisor before it idles and waits to be ended.
void RecordPostSystemParam(int id, int param)
{
    SYSTEM_MSG m{RECORD_MSG_TYPE_SYSTEM, id, param, 0, nullptr};
    SystemMessageSend(&m);
    RecordLog(3, "RECORD_MSG_TYPE_SYSTEM : %d, %d\n", id, param);
}

void RecordPost(int id)
{
    SYSTEM_MSG m{RECORD_MSG_TYPE_RECORD, id, 0, 0, nullptr};
    SystemMessageSend(&m);
    RecordLog(3, "RECORD_MSG_TYPE_RECORD : %d\n", id);
}

// Queues a private copy, so the caller may reuse its record at once. record must be readable for
// the full RECORD_FILE_RECORD_SIZE bytes. Without memory the command is dropped.
void RecordFileRemoveCommand(int id, const void* record)
{
    void* copy = bbMemAlloc(RECORD_FILE_RECORD_SIZE);
    if (!copy) return;
    memcpy(copy, record, RECORD_FILE_RECORD_SIZE);
    // The path starts at byte 8 of the record. The zero goes into the record's very last byte, so
    // the path is terminated even if it fills its field.
    char* path = static_cast<char*>(copy) + 8;
    path[RECORD_FILE_RECORD_SIZE - 8 - 1] = 0;
    RecordLog(3, "RecordFileRemoveCommand : %s\n", path);
    SYSTEM_MSG m{RECORD_MSG_TYPE_RECORD, id, 0, RECORD_FILE_RECORD_SIZE, copy};
    // Once the message is queued the copy belongs to the receiver; if the send fails nobody else
    // has it, so it is freed here.
    if (SystemMessageSend(&m) <= 0) bbMemFree(copy);
}

void RecordIpcClear(void)
{
    IPC_MSG msg;
    // Discards what is waiting for the recorder until a receive returns nothing, logging each
    // message so that a lost command can be traced.
    while (IPCMessageReceive(&msg, IPC_MSG_TYPE_QUONTA, 1) > 0)
        RecordLog(-1, "[IPC MSG Clear] type:%d, id:%d, size:%d\n", msg.type, msg.id, msg.length);
}

void RecordDumpAudioCallback(const char* name)
{
    RecordLog(0, "\33[33m%s (done: %s)\33[0m\n", "RecordDumpAudioCallback", name ? name : "");
}

void RecordTestAudioDump(const char* name)
{
    RECORD_PZR_AudioDump(name, RecordDumpAudioCallback);
}

// ---------------------------------------------------------------------------
// Start-up and shutdown.

int RecordInit(int waitMode, int recordMode, const int channels[4], int timelapse, int factory)
{
    memset(identity, 0, sizeof(identity));
    // Three text fields at fixed offsets: 32 bytes at 0, 10 bytes at 32 and 32 bytes at 42, which
    // needs 74 bytes in all. Readers of RecordGetIdentity depend on these offsets.
    snprintf(reinterpret_cast<char*>(identity), 32, "%s", "K47-R9M_1CH");
    snprintf(reinterpret_cast<char*>(identity) + 32, 10, "%01d.%01d%01d", 1, 1, 2);
    snprintf(reinterpret_cast<char*>(identity) + 42, 32, "%s", "WQ&");
    RecordLog(0, "BBInfo %s, %s, %s\n", reinterpret_cast<char*>(identity) + 42, reinterpret_cast<char*>(identity),
              reinterpret_cast<char*>(identity) + 32);

    RECORD_PZR_LogInit();
    RecordLoadIspDebugConfig();
    KillTimer(RECORD_TIMER_ID_USERDATA);
    KillTimer(RECORD_TIMER_ID_RUNNING);

    RecordLog(0, "RecordInit. recordWaitMode:%d,recordMode:%d,timelapse:%d,factory:%d sizeof:%d\n", waitMode,
              recordMode, timelapse, factory, static_cast<int>(sizeof(QUONTA_INFO)));
    RecordLog(0, "RecordInit. rear[%d]:%d\n", 1, channels[1]);
    RecordLog(0, "RecordInit. rear[%d]:%d\n", 2, channels[2]);

    memset(&recordStartTime, 0, sizeof(recordStartTime));
    // Both blocks must be zero before WriteDefaults runs. WriteOptions comes later still, since it
    // overrides some of the defaults.
    memset(&quontaInfo, 0, sizeof(quontaInfo));
    memset(&pendingInfo, 0, sizeof(pendingInfo));
    RecordSetUserData(nullptr, 0);
    WriteDefaults(&quontaInfo, channels, factory);

    StartTimer(RECORD_TIMER_ID_ALIVE, 1000);
    struct tm now;
    Clock_GetSystemTimeTM(&now);
    quontaInfo.rtcTm = BBTmFromTm(now);

    // In wait mode the defaults stay as they are and nothing starts; the supervisor's start
    // command does that later. Otherwise the first start happens here, before the threads exist,
    // so no command can interfere with it.
    if (!waitMode) {
        WriteOptions(&quontaInfo, recordMode, channels, timelapse);
        if (RecordLogReady() && RecordLogLevel() > 2) RecordInfoDump();
        // Leaving here means neither thread is created; RecordMain then skips its loop and goes
        // straight to the shutdown.
        if (OptionStart(recordMode) < 0) return -1;
    }

    // The run flag is set before the thread is created; the other way round, a fast thread could
    // read 0 and end at once. The IPC flag below follows the same order. A failed creation is
    // logged but does not fail the start.
    RecordSetThreadRun(1);
    if (!RecordThreadCreate()) {
        RecordLog(-1, "RecordThread - create error:%d(%s)\n", errno, strerror(errno));
    }
    RecordSetIpcRun(1);
    if (!RecordIpcThreadCreate()) {
        RecordLog(-1, "IPCRecordInterfaceThread - create error:%d(%s)\n", errno, strerror(errno));
    }
    return 0;
}

void RecordDestroy(void)
{
    // The timers stop first, so that no new ticks are queued while the threads wind down.
    KillTimer(RECORD_TIMER_ID_USERDATA);
    KillTimer(RECORD_TIMER_ID_ALIVE);
    // The threads end before the pipeline is taken down, so that no command
    // of theirs runs against a pipeline being released.
    if (RecordThreadExists()) {
        // The flag has to drop before the join, or the join would wait for a loop that has no
        // reason to end.
        RecordSetThreadRun(0);
        RecordThreadJoin();
        RecordLog(0, "RecordDestroy\n");
    }
    // Tested because a start that failed early never created the thread.
    if (RecordIpcThreadExists()) {
        RecordSetIpcRun(0);
        RecordIpcThreadJoin();
        RecordLog(0, "IPC Record Destroy\n");
    }
    RecordTestThreadJoin();
    RECORD_NET_HttpStop();
    RecordDeInit();
    // Closed after the pipeline is released, so the release can still log.
    RECORD_PZR_LogDeinit();
}

int RecordMain(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);  // log lines reach a redirected log file at once
    RecordLogInit();

    printf("%s\n", kDashes);
    printf(" Zurirevo Recorder Info\n");
    printf("%s\n", kDashes);
    printf(" Build   - %s, %s\n", __DATE__, __TIME__);
    printf(" Version - %d.%d%d\n", 0, 2, 0);
    printf("%s\n", kDashes);

    // Any argument at all leaves wait mode: even -f 1 alone starts recording at once, in drive
    // mode with no channel slots set.
    int waitMode = argc <= 1 ? 1 : 0;
    int recordMode = 0, timelapse = 0, factory = 0;
    int channels[4] = {0, 0, 0, 0};
    optind = 1;
    int opt;
    while ((opt = getopt(argc, argv, "hr:c:t:f:")) != -1) {
        switch (opt) {
            case 'r':
                recordMode = atoi(optarg);
                RecordLog(0, "record mode - %d\n", recordMode);
                break;
            case 'c': {
                const int n = atoi(optarg);
                // Switches on the first n slots: 2 gives 1, 1, 0, 0. A value outside 1 to 4, or
                // text that atoi reads as 0, leaves all four off.
                for (int i = 0; i < 4; ++i) channels[i] = (n >= 1 && n <= 4 && i < n) ? 1 : 0;
                RecordLog(0, "record ch - %d\n", n);
                break;
            }
            case 't':
                timelapse = atoi(optarg);
                RecordLog(0, "record timelapse - %d\n", timelapse);
                break;
            case 'f':
                factory = atoi(optarg) > 0 ? 1 : 0;
                break;
            case 'h':
                Usage();
                // Help leaves before the queues and timers are set up, so the log is all there is
                // to close.
                RecordLogDeinit();
                return 0;
            default:
                break;  // unknown options are ignored
        }
    }
    if (waitMode) printf("record wait mode.\n");

    struct sigaction sa;
    // The flags stay zero, so SA_RESTART is off and a blocking system call interrupted by a signal
    // can return instead of resuming.
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = RecordSignalHandler;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGKILL, SIGINT, SIGTERM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(s, &sa, nullptr);
    // Writing to a connection the other side has closed then fails with EPIPE instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);

    // The queues and the timer service come before RecordInit, which already starts timers and, in
    // option mode, sends messages.
    IPCMessageInit(0, "quonta");
    SystemMessageInit(RECORD_SYSTEM_MSG_KEY, "quonta");
    TimerInit("Record", RECORD_TIMER_COUNT, TimerTick);
    KillAllTimer();

    if (RecordInit(waitMode, recordMode, channels, timelapse, factory) == 0) {
        while (RecordMainRunning()) {
            SYSTEM_MSG m;
            if (SystemMessageReceiveBlocked(&m, RECORD_MSG_TYPE_SYSTEM) <= 0) {
                // Keeps a failing receive from spinning and returns to the loop condition, where a
                // stop request is noticed.
                Sleep(10);
                continue;
            }
            // Freed before the id is looked at, so ignored messages do not leak their data. The id
            // and param1 are in the message itself and remain valid.
            if (m.data) bbMemFree(m.data);
            if (m.id != RECORD_MSG_ID_SYSTEM_EXIT) continue;
            printf("record control msg : RECORD_MSG_ID_SYSTEM_EXIT(%d)\n", m.param1);
            if (m.param1 > 0) {
                // param1 doubles as the id of the message that tells the supervisor.
                RecordSendTarskParam(m.param1, 0);
                // Idle until the supervisor ends the process; its kill (a
                // signal) still takes the orderly way out below.
                while (RecordMainRunning()) Sleep(100);
            } else {
                RecordStopMain();
            }
        }
        IPC_MSG wake;
        // Sent to the recorder's own type so that a receive blocked on it returns and its thread
        // can see that it should end. Not needed after a failed RecordInit, which leaves no
        // threads.
        IPCMessageFill(&wake, IPC_MSG_TYPE_QUONTA, IPC_MSG_ID_QUONTA_WAKEUP, nullptr, 0);
        IPCMessageSend(&wake);
    }

    RecordProcessExit(0, 0);
    printf("%s\n", kDashes);
    printf("            record stoppped             \n");
    printf("%s\n", kDashes);
    // From here on a late signal no longer cuts into the last steps; the log closes after that.
    RecordIgnoreSignals();
    RecordLogDeinit();
    return 0;
}
