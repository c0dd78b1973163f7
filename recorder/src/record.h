// The recorder process quonta: its log, its process-wide state, start-up and
// shutdown, and the wrappers through which every recorder module sends IPC
// messages to the other programs and record messages to its own threads.
#pragma once
#include <cstdint>
#include <ctime>
#include <sys/time.h>

#include "bbclock.h"
#include "ipc_msg.h"
#include "quonta_info.h"
#include "record_msg.h"

#define RECORD_USERDATA_SIZE 74
#define RECORD_STREAM_INFO_SIZE 480
#define RECORD_FILE_RECORD_SIZE 136
#define RECORD_IDENTITY_SIZE 74

// ---------------------------------------------------------------------------
// Log: "[RECORD] " lines on standard output, level from BB_DEBUG_RECORD.
void RecordLogInit(void);
void RecordLogDeinit(void);
void RecordLog(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int RecordLogLevel(void);
bool RecordLogReady(void);

// ---------------------------------------------------------------------------
// State accessors.
// The information blocks are written by the record thread, the IPC thread and
// the pipeline's callbacks: whole-block copies and the status fields that
// more than one thread writes are made under this (recursive) lock. It is
// never held across a pipeline call, which may wait for a callback.
class RecordInfoGuard {
public:
    RecordInfoGuard();
    ~RecordInfoGuard();
    RecordInfoGuard(const RecordInfoGuard&) = delete;
    RecordInfoGuard& operator=(const RecordInfoGuard&) = delete;
};
QUONTA_INFO* RecordGetInfo(void);
QUONTA_INFO* RecordGetPendingInfo(void);
uint8_t* RecordGetUserData(void);
// Copies the user-data record whole, so a reader never sees half of two samples.
void RecordCopyUserData(uint8_t out[RECORD_USERDATA_SIZE]);
void RecordSetUserData(const void* data, int length);
uint8_t* RecordGetStreamInfo(void);
int32_t* RecordGetCapErrContext(void);
uint8_t RecordGetOffReason(void);
void RecordSetUserDataRate(int rate);
int RecordIsDriveMode(void);
int RecordIsRecording(void);
int RecordIsTimelapse(void);
int RecordGetBitrates(int32_t drive[4], int32_t park[4]);
int RecordGetBitrate(int rear, int park);
int RecordGetPipelineMode(int status);
int RecordCodecProfile(void);
const uint8_t* RecordGetIdentity(void);

// Record start time (record thread), motion detection time (record thread and
// the pipeline's motion callback), pipeline-initialised flag (record thread).
struct timeval RecordGetStartTime(void);
void RecordSetStartTime(const struct timeval& tv);
time_t RecordGetMotionTime(void);
void RecordSetMotionTime(time_t t);
int RecordIsPipelineInit(void);
void RecordSetPipelineInit(int on);

// Run flags.
int RecordMainRunning(void);
void RecordStopMain(void);  // also from the signal handler
int RecordThreadRunning(void);
void RecordSetThreadRun(int on);
int RecordIpcRunning(void);
void RecordSetIpcRun(int on);

// The loop of the record and IPC threads: while `running()`, each message of
// `type` that `receive` waits for goes to `handle`; an empty receive is tried
// again after 10 ms. "run NAME" and "stop NAME" are logged around it.
template <class Message, class Handle>
void RecordServe(const char* name, int (*running)(void), int (*receive)(Message*, int), int type, Handle handle)
{
    RecordLog(0, "run %s\n", name);
    while (running()) {
        Message msg;
        if (receive(&msg, type) < 1) {
            if (!running()) break;
            Sleep(10);
            continue;
        }
        handle(&msg);
    }
    RecordLog(0, "stop %s\n", name);
}

// ---------------------------------------------------------------------------
// Start-up and shutdown.
int RecordMain(int argc, char** argv);
int RecordInit(int waitMode, int recordMode, const int channels[4], int timelapse, int factory);
void RecordDestroy(void);
// Drains every waiting message of type 4000 without blocking.
void RecordIpcClear(void);
void RecordTestAudioDump(const char* name);
void RecordDumpAudioCallback(const char* name);  // the audio dump's completion: logs the name

// ---------------------------------------------------------------------------
// Send wrappers.
int RecordTimerCallback(int timerId);
void RecordSendTarskRtc(const struct tm* tm);
void RecordSendTarskInfo(int id);
void RecordSendIpc(int type, int id);
void RecordSendTarskParam(int id, int value);
void RecordSendTarskData(int id, const void* data, int len);
void RecordSendIpcData(int type, int id, int len, const void* data);
void RecordSendTarskParam2(int id, int a, int b);
void RecordSendTarskFile(int id, const char* name);
void RecordSendIpcBuffer(int type, int id, const void* data, int len);
void RecordPostSystem(int id);
void RecordPostSystemParam(int id, int param);
void RecordPost(int id);
void RecordFileRemoveCommand(int id, const void* record);
