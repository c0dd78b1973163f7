// RecordThread: the record messages that start and stop recording, and the
// start, stop and de-initialisation sequences behind them.
#include "record_thread.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/time.h>
#include <thread>

#include "bbclock.h"
#include "ipc_ids.h"
#include "named_thread.h"
#include "record.h"
#include "record_event.h"
#include "record_isp.h"
#include "record_net.h"
#include "record_pzr_file.h"
#include "record_pzr_mode.h"
#include "record_pzr_overlay.h"
#include "record_report.h"
#include "system_msg.h"
#include "timer_service.h"

namespace {

// Takes the record messages on one thread and turns them into pipeline starts, stops and switches,
// most of them followed by a report to the supervisor. RecordThread receives, RecordHandleMessage
// sorts by id, and the handlers lead to RecordStart, RecordStop or a transition. The handlers
// share the QUONTA_INFO of RecordGetInfo: a start copies the pending settings into it, and
// recordStatus says what runs (0 nothing, 1 recording, 2 live view). RecordPipelineInit has to
// succeed before the first RecordStart, and recordStatus is set after the pipeline call behind it
// has returned.
std::thread recordThread;

// Packs both microphone settings into one word, the volume in the low byte and the mute above it:
// volume 5 with mute 1 gives 0x105. RecordStart takes it apart again the same way.
uint16_t AudioWord(const QUONTA_INFO* q)
{
    return static_cast<uint16_t>(q->micVolume | (q->micMute << 8));
}

// Takes the pending settings, prepares pipeline and card, starts the recording and announces it. A
// failure returns early, so the supervisor hears of a start only when one took place or a
// recording was already running.
void StartMessage(int id)
{
    QUONTA_INFO* q = RecordGetInfo();
    uint8_t returnMute;
    int running;
    {
        RecordInfoGuard guard;
        // The recording status is ours: the sender's block does not change it.
        running = q->recordStatus;
        memcpy(q, RecordGetPendingInfo(), sizeof(*q));
        q->recordStatus = running;
        // Kept aside because this value decides further down which message announces the start,
        // after the field itself may have been cleared.
        returnMute = q->returnMute;
    }
    int fileCount = 0;
    RecordLog(0,
              "record msg : RECORD_MSG_ID_QUONTA_ENCODING_START(recordMode:%d,realParkMode:%d,timelapseDrive:%d,"
              "timelapsePark:%d,returnMute:%d)\n",
              q->recordMode, q->realParkMode, q->timelapse.timelapseDrive, q->timelapse.timelapsePark, returnMute);
    if (running == 1) {
        // A second start while recording: the recording goes on (the
        // pipeline refuses a start while it runs, which would be taken for
        // an encoder fault and reset the unit).
        RecordLog(-1, "Record Start skip. already recording.\n");
        RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_STARTED);
        return;
    }
    if (running == 2) LiveOff();  // the live view gives way to the recording
    RecordLogRearStatus(0);
    if (RecordLogReady() && RecordLogLevel() > 2) RecordInfoDump();

    // Above 0 a card needs formatting; below 0 there is no card or no pipeline. The first case
    // reports and leaves the recorder waiting for another message, the second ends it through
    // ErrorReport.
    const int result = RecordPipelineInit(q->recordMode, RecordRearStatus(q), &fileCount);
    if (result > 0) {
        RecordStop(1, q->recordMode, q->timelapse);
        RecordLog(-1, "Record Start Encoder Error. SD%d need format.\n", result);
        // The result is added to the base id, so result 2 sends SIGNAL_ERROR + 2 and the receiver
        // can tell which card is meant.
        RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_SIGNAL_ERROR + result);
        return;
    }
    if (result < 0) {
        // No card or no pipeline: report the failure instead of a start
        // that would record nothing.
        RecordLog(-1, "Record Start Encoder Error. %s(%d).\n",
                  result == RECORD_PIPELINE_ERROR ? "No pipeline" : "No SD", result);
        ErrorReport(result);
        return;
    }
    RecordSendTarskParam(IPC_MSG_ID_TARSK_ENCODING_FILECOUNT, fileCount);
    const int started = RecordStart(q->recordMode, q->timelapse, AudioWord(q));
    {
        RecordInfoGuard guard;
        // 16 marks a start that is announced as a restart after an error. A successful start uses
        // it up; a failed one leaves the value as it came.
        q->returnMute = returnMute == 16 && started ? 0 : returnMute;
    }
    if (!started) return;  // the pipeline reported its failure itself
    // Such a restart sends this one message and leaves out the stream information below.
    if (returnMute == 16) {
        RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_ERROR_RESTARTED);
        return;
    }
    if (id == RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_START)
        RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_DRIVE_STARTED);
    else if (id == RECORD_MSG_ID_QUONTA_ENCODING_PARK_START)
        RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_PARK_STARTED);
    else
        RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_STARTED);

    RECORD_PZR_StreamingGetInfo();
    uint8_t* s = RecordGetStreamInfo();
    int32_t port, video, width, height;
    // The block is plain bytes with fields at fixed offsets, so the numbers are copied out;
    // reading them through a cast pointer could break the alignment and aliasing rules.
    memcpy(&port, s + 32, 4);
    memcpy(&video, s + 272, 4);
    memcpy(&width, s + 308, 4);
    memcpy(&height, s + 312, 4);
    // The precisions stop the printing after 32 and 16 bytes, even where a text fills its field
    // without a closing zero.
    RecordLog(0, "ip:%.32s, port:%d, mount:%.16s, video:%d, width:%d, height:%d\n", reinterpret_cast<char*>(s), port,
              reinterpret_cast<char*>(s) + 52, video, width, height);
    RecordSendTarskData(IPC_MSG_ID_TARSK_NETWORK_STREAM_INFO, s, RECORD_STREAM_INFO_SIZE);
}

}  // namespace

void RecordLogRearStatus(int level)
{
    const QUONTA_INFO* q = RecordGetInfo();
    for (int i = 0; i < 3; ++i)
        RecordLog(level, "rearConnect[%d]:%d,rearIndex[%d]:%d,rearResolution[%d]:%d\n", i, q->rearConnect[i], i,
                  q->rearIndex[i], i, q->rearResolution[i]);
}

// Returns 0 when pipeline and card are ready, a number above 0 when that card needs formatting,
// and one below 0 for no card or RECORD_PIPELINE_ERROR. StartMessage tells the cases apart by
// sign, so a new error value must keep to it. The callers use fileCount only after a result of 0.
int RecordPipelineInit(int recordMode, REAR_STATUS rearStatus, int* fileCount)
{
    const QUONTA_INFO* q = RecordGetInfo();
    RecordLog(0, "Init Start(%d). ch:%d, record:%d, temp:%d\n", RecordIsPipelineInit(), rearStatus.rearTotal + 1,
              recordMode, q->tempOn);
    for (int i = 0; i < 3; ++i)
        RecordLog(0, "Init Start. rearIndex[%d]:%d,rearResolution[%d]:%d\n", i, rearStatus.rearIndex[i], i,
                  rearStatus.rearResolution[i]);
    RECORD_PZR_SetOverlayTemperature(q->tempOn);
    // A pipeline that is already set up is reused: its parameters go back to the defaults and the
    // channels are set again for the given rear cameras. Otherwise it is built from the start.
    if (RecordIsPipelineInit()) {
        RECORD_PZR_SetDefaultParam();
        RECORD_PZR_SetTotalChannel(rearStatus);
        SetDisplay(0);
    } else if (RECORD_PZR_Init(rearStatus) < 0) {
        RecordLog(-1, "Init Error. No pipeline(%d)\n", RECORD_PIPELINE_ERROR);
        return RECORD_PIPELINE_ERROR;
    }
    // Driving is 1 and parking is 4 here, the same numbers RecordStart gives to RECORD_PZR_Start,
    // while recordMode itself uses 0 and 1.
    const int result = RECORD_PZR_SD_Init(recordMode == 0 ? 1 : 4, q->rtcTm, fileCount);
    if (result > 0)
        RecordLog(-1, "Init Error. Need Format(%d)\n", result);
    else if (result < 0)
        RecordLog(-1, "Init Error. No disk(%d)\n", result);
    else {
        RecordLog(0, "Init End(fileCount:%d)\n", *fileCount);
        // Set only when both pipeline and card are ready; the next call then takes the short way
        // above, and RecordDeInit knows there is something to release.
        RecordSetPipelineInit(1);
    }
    return result;
}

// Starts a drive (type 0) or park (type 1) recording and returns 1, or returns 0 if nothing
// records. The audio argument is the word built by AudioWord.
int RecordStart(int type, QUONTA_TIMELAPSE timelapse, uint16_t audio)
{
    QUONTA_INFO* q = RecordGetInfo();
    {
        RecordInfoGuard guard;
        // Switched on before the pipeline starts, and off again below if the start fails.
        q->userDataEnable = 1;
    }
    int32_t drive[4], park[4];
    RecordGetBitrates(drive, park);
    // With 0 as the last motion time, the first motion of the new recording is not held back by
    // RecordMotionDetected.
    RecordSetMotionTime(0);
    RECORD_START_PARAM start;
    // Zeroed first, so that a field not set below does not carry leftover stack contents into the
    // pipeline.
    memset(&start, 0, sizeof(start));
    start.timelapse = timelapse;
    start.fmd = q->motion.frontMotionSense;
    start.rmd = q->motion.rearMotionSense;
    start.adas = q->adas;
    // The parameter block points into the two local arrays, so the pointers are valid only until
    // this function returns.
    start.driveBitrates = drive;
    start.parkBitrates = park;
    start.memory = q->memoryManage;
    start.volume = audio & 0xff;
    start.mute = (audio >> 8) & 0xff;
    const bool motion = q->motion.frontMotionSense || q->motion.rearMotionEnable;
    const QUONTA_MOTION& m = q->motion;
    // The motion thresholds go to the pipeline when motion is sensed at all.
    auto thresholds = [motion, &m](const char* mode) {
        if (!motion) {
            RecordLog(0, "Start - %s. Motion start skip. Motion is disable.\n", mode);
            return false;
        }
        RecordLog(0, "Start - %s. Motion Thresold Ch0:%d/%d, Ch1:%d/%d, Ch2:%d/%d\n", mode, m.frontMotionParam[0],
                  m.frontMotionParam[1], m.rearMotionParam[0][0], m.rearMotionParam[0][1], m.rearMotionParam[1][0],
                  m.rearMotionParam[1][1]);
        Set_MD_Param(m);
        // The park branch uses this answer to choose between MD_Start and MD_Stop.
        return true;
    };
    // Stays -1 for an unknown type, which sends that case down the failure path below.
    int ret = -1;
    if (type == 0) {
        RecordLog(0, "Start - Drive\n");
        ret = RECORD_PZR_Start(1, start);
        thresholds("Drive");
        // Driving hands over the thresholds as well, but the detector itself is stopped whatever
        // their answer was.
        MD_Stop();
    } else if (type == 1) {
        const bool lapse = timelapse.timelapsePark != 0;
        RecordLog(0, "Start - Park(%s)\n", lapse ? "TIMELAPSE" : "MOTION");
        ret = RECORD_PZR_Start(4, start);
        const bool sensed = thresholds("Park");
        // Time-lapse parking leaves the detector as it is. Motion parking starts it, or stops it
        // when motion is switched off.
        if (!lapse) {
            if (sensed)
                MD_Start();
            else
                MD_Stop();
        }
    } else {
        RecordLog(0, "Start Error(Record Type Error). Type:%d, timelapseDrive:%d, timelapsePark:%d\n", type,
                  timelapse.timelapseDrive, timelapse.timelapsePark);
        ErrorReport(-1);
    }
    if (ret != 0) {
        // Nothing records: the status stays "stopped" and no start is announced.
        RecordInfoGuard guard;
        q->userDataEnable = 0;
        return 0;
    }
    RecordSendIpc(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_RECORD_STARTED);
    {
        RecordInfoGuard guard;
        // From here on RecordMotionDetected may ask for events and a second start message is
        // turned away, so the status is set only once the pipeline has started.
        q->recordStatus = 1;
    }
    struct timeval now;
    gettimeofday(&now, nullptr);
    // RecordStop measures the length of the recording from this time.
    RecordSetStartTime(now);
    RecordLog(0, "Start End(%d.%03dsec)\n", static_cast<int>(now.tv_sec), static_cast<int>(now.tv_usec / 1000));
    const uint64_t mono = Clock_GetSystemElapseMSEC();
    RecordLog(-1, "[Elapse Record Start End] time: %d.%03dsec\n", static_cast<int>(mono / 1000),
              static_cast<int>(mono % 1000));
    return 1;
}

// With finish 0, the stop before a new start, it waits until the recording is about 5 seconds old;
// any other value stops without that wait. The wait blocks the calling thread. The type and
// timelapse arguments serve the log only.
int RecordStop(int finish, int type, QUONTA_TIMELAPSE timelapse)
{
    QUONTA_INFO* q = RecordGetInfo();
    struct timeval begin;
    gettimeofday(&begin, nullptr);
    if (finish != 0) {
        RecordLog(0, "Stop Start. finish:%d, RecType:%d, Timelapse:%d,%d\n", finish, type, timelapse.timelapseDrive,
                  timelapse.timelapsePark);
    } else {
        const struct timeval st = RecordGetStartTime();
        // Started at 10.900 and stopped at 13.100, this gives 3000 + (100000 - 900000) / 1000 =
        // 2200 ms, so secs is 2 and the wait is 3 seconds.
        long long ms = (begin.tv_sec - st.tv_sec) * 1000LL + (begin.tv_usec - st.tv_usec) / 1000;
        // The wall clock may have been set back since the start. Such a length counts as 0 and
        // leads to the full 5 seconds of waiting.
        if (ms < 0) ms = 0;
        RecordLog(0, "Stop Start(%d.%03dsec. Rec Time:%d.%03dsec). Type:%d, Timelapse:%d,%d\n",
                  static_cast<int>(begin.tv_sec), static_cast<int>(begin.tv_usec / 1000), static_cast<int>(ms / 1000),
                  static_cast<int>(ms % 1000), type, timelapse.timelapseDrive, timelapse.timelapsePark);
        const int secs = static_cast<int>(ms / 1000);
        if (secs <= 4) {
            RecordLog(-1, "Recording is not stable yet. Need more time. wait %d secs...\n", 5 - secs);
            Sleep((5 - secs) * 1000);
        }
    }
    {
        RecordInfoGuard guard;
        q->userDataEnable = 0;
    }
    KillTimer(RECORD_TIMER_ID_USERDATA);
    // The guard is not held during this call. RecordFileClose takes it on the pipeline's threads,
    // so holding it here would make those threads wait while their files close.
    Stop();
    RECORD_PZR_Sync();
    RecordSendIpc(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_RECORD_STOPPED);
    RecordLog(0, "Stop End\n");
    {
        RecordInfoGuard guard;
        // Both are cleared after the stop, so that a file closed during it still finds its event
        // status in RecordFileClose and is reported.
        q->recordStatus = 0;
        q->eventStatus = 0;
    }
    if (RecordLogLevel() > 2) {
        struct timeval end;
        gettimeofday(&end, nullptr);
        const long long d = (end.tv_sec - begin.tv_sec) * 1000LL + (end.tv_usec - begin.tv_usec) / 1000;
        RecordLog(3, "RecordStop time:%d.%03dsec(start:%d.%03dsec, end:%d.%03dsec)\n", static_cast<int>(d / 1000),
                  static_cast<int>(d % 1000), static_cast<int>(begin.tv_sec), static_cast<int>(begin.tv_usec / 1000),
                  static_cast<int>(end.tv_sec), static_cast<int>(end.tv_usec / 1000));
    }
    return 1;
}

// Unlike RecordStop it does not wait for a minimum length and sends nothing to the HTTP side. Both
// arguments are ignored. The status fields are cleared last, under a guard held to the end of the
// function.
int RecordPowerOffStop(int, QUONTA_TIMELAPSE)
{
    QUONTA_INFO* q = RecordGetInfo();
    RECORD_PZR_FastStop(1);
    RECORD_PZR_Sync();
    RecordLog(-1, "RecordPowerOffStop (%d) DONE\n", 1);
    KillTimer(RECORD_TIMER_ID_USERDATA);
    RecordInfoGuard guard;
    q->userDataEnable = 0;
    q->recordStatus = 0;
    q->eventStatus = 0;
    return 1;
}

// Ends the live view and leaves recordStatus at 0, from where a recording can start. Unlike
// RecordStop it has no wait, no sync and no HTTP message, and it does not touch the event status.
int LiveOff(void)
{
    QUONTA_INFO* q = RecordGetInfo();
    RecordLog(0, "LiveOff\n");
    {
        RecordInfoGuard guard;
        q->userDataEnable = 0;
    }
    KillTimer(RECORD_TIMER_ID_USERDATA);
    Stop();
    // Taken a second time instead of being held across Stop, since the pipeline's callbacks need
    // the same guard.
    RecordInfoGuard guard;
    q->recordStatus = 0;
    return 1;
}

// Stops whatever runs, a recording or the live view, before the pipeline is released. With no
// pipeline set up it only logs, so it can be called twice.
int RecordDeInit(void)
{
    QUONTA_INFO* q = RecordGetInfo();
    RecordLog(0, "DeInit Start(%d).record status:%d\n", RecordIsPipelineInit(), q->recordStatus);
    if (RecordIsPipelineInit()) {
        if (q->recordStatus == 1)
            RecordStop(1, q->recordMode, q->timelapse);
        else if (q->recordStatus == 2)
            LiveOff();
        RECORD_PZR_DeInit();
        RecordLog(0, "DeInit End\n");
    } else {
        RecordLog(-1, "Record already de-initialized. DeInit skip.\n");
        RecordLog(0, "DeInit End\n");
    }
    // Without this the next RecordPipelineInit would try to reuse a pipeline that has been
    // released.
    RecordSetPipelineInit(0);
    return 1;
}

namespace {

// The transition parameter: night vision, its option and WDR in one word.
int TransitionParam(const QUONTA_INFO* q)
{
    // The parts sit at bits 0, 8 and 16: night vision 1, option 2 and WDR 1 give 1 + 512 + 65536 =
    // 66049.
    return q->nightVision | (q->nightVisionOption << 8) | (q->wdr << 16);
}

void LogMsg(const char* name)
{
    RecordLog(1, "record msg : %s\n", name);
}

// 207: stopped (at least 5 s after its start) and started again as it was.
void Restart()
{
    QUONTA_INFO* q = RecordGetInfo();
    RecordLog(0,
              "record msg : RECORD_MSG_ID_QUONTA_ENCODING_RESTART(recordMode:%d,realParkMode:%d,timelapseDrive:%d,"
              "timelapsePark:%d)\n",
              q->recordMode, q->realParkMode, q->timelapse.timelapseDrive, q->timelapse.timelapsePark);
    // The 0 asks for the minimum recording time in RecordStop. The pending settings are not read
    // here, so the same mode and time-lapse values go into the new start.
    RecordStop(0, q->recordMode, q->timelapse);
    RecordStart(q->recordMode, q->timelapse, AudioWord(q));
    RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_RESTARTED);
}

// 213 and 214: stop, pause, take the new configuration, start.
void ModeRestart(bool drive)
{
    QUONTA_INFO* q = RecordGetInfo();
    const char* name = drive ? "DRIVE_RESTART" : "PARK_RESTART";
    // Reads the settings at each call, so the stop line shows the old ones and the start line the
    // new ones.
    auto line = [&](const char* phase) {
        RecordLog(0,
                  "record msg : RECORD_MSG_ID_QUONTA_ENCODING_%s %s(recordMode:%d,realParkMode:%d,timelapseDrive:%d,"
                  "timelapsePark:%d)\n",
                  name, phase, q->recordMode, q->realParkMode, q->timelapse.timelapseDrive, q->timelapse.timelapsePark);
    };
    line("stop");
    // Has to come before the copy below, so that the settings do not change under a running
    // recording.
    RecordStop(0, q->recordMode, q->timelapse);
    Sleep(drive ? 2000 : 1000);
    {
        RecordInfoGuard guard;
        memcpy(q, RecordGetPendingInfo(), sizeof(*q));
    }
    RecordLogRearStatus(0);
    line("start");
    // The pipeline stays set up through this restart, so the new rear camera state is handed over
    // directly and RecordPipelineInit is not called.
    RECORD_PZR_SetTotalChannel(RecordRearStatus(q));
    RecordStart(q->recordMode, q->timelapse, AudioWord(q));
    RecordSendTarskInfo(drive ? IPC_MSG_ID_TARSK_ENCODING_DRIVE_RESTARTED : IPC_MSG_ID_TARSK_ENCODING_PARK_RESTARTED);
}

// Shows the live view without recording. It prepares the pipeline as a recording does, but card
// trouble does not hold it back: of the failures, only RECORD_PIPELINE_ERROR ends it here.
void LiveStart()
{
    QUONTA_INFO* q = RecordGetInfo();
    int fileCount = 0;
    RecordLog(0, "record msg : RECORD_MSG_ID_QUONTA_ENCODING_LIVE_START\n");
    {
        RecordInfoGuard guard;
        memcpy(q, RecordGetPendingInfo(), sizeof(*q));
    }
    if (RecordLogReady() && RecordLogLevel() > 2) RecordInfoDump();
    RecordLogRearStatus(0);
    const int result = RecordPipelineInit(q->recordMode, RecordRearStatus(q), &fileCount);
    if (result > 0) RecordLog(-1, "Live Start Encoder Error. SD%d need format.\n", result);
    if (result == RECORD_PIPELINE_ERROR) {
        // No pipeline to show: reported, nothing claims to run.
        ErrorReport(result);
        return;
    }
    RECORD_PZR_PreviewStart();
    {
        RecordInfoGuard guard;
        // Status 2 tells StartMessage and RecordDeInit that LiveOff has to come first.
        q->recordStatus = 2;
    }
    RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_LIVE_STARTED);
}

// Takes only the pip fields from the pending settings, so that other pending changes do not slip
// in with this message.
void PipChange(int id)
{
    QUONTA_INFO* q = RecordGetInfo();
    {
        RecordInfoGuard guard;
        const QUONTA_INFO* p = RecordGetPendingInfo();
        q->pip.pipType = p->pip.pipType;
        q->pip.pipPosition = p->pip.pipPosition;
        q->pip.front = p->pip.front;
        for (int i = 0; i < 3; ++i) q->pip.rear[i] = p->pip.rear[i];
    }
    RecordLog(0, "record msg : RECORD_MSG_ID_QUONTA_ENCODING_%s(pipType:%d,pipPosition:%d)\n",
              id == RECORD_MSG_ID_QUONTA_ENCODING_PIP_TYPE_CHANGE ? "PIP_TYPE_CHANGE" : "PIP_POSITION_CHANGE",
              q->pip.pipType, q->pip.pipPosition);
    // With nothing running this logs an error and leaves the display alone, but the new values
    // stay in the shared settings.
    RecordSetDisplay();
}

// Here param2 is the number of bytes at msg->data. They are copied into a record of fixed size:
// short data is filled up with zeros and long data is cut. The message keeps its buffer, which
// RecordThread frees later.
void FileRemove(const SYSTEM_MSG* msg)
{
    if (msg->param2 <= 0 || !msg->data) return;
    uint8_t record[RECORD_FILE_RECORD_SIZE];
    memset(record, 0, sizeof(record));
    memcpy(record, msg->data, msg->param2 < RECORD_FILE_RECORD_SIZE ? msg->param2 : RECORD_FILE_RECORD_SIZE);
    // The text from byte 8 on is printed as a string; a zero in the last byte makes sure it ends
    // inside the record.
    record[RECORD_FILE_RECORD_SIZE - 1] = 0;
    RecordLog(1, "record msg : RECORD_MSG_ID_QUONTA_ENCODING_FILE_REMOVE:%s\n", reinterpret_cast<char*>(record) + 8);
    RECORD_PZR_RecRemove(record);
}

}  // namespace

namespace {

// A drive/park pipeline switch (step), then the mode it reached, recording,
// no event or snapshot running.
int Transition(int (*step)(int mode), int recordMode)
{
    QUONTA_INFO* q = RecordGetInfo();
    RecordSetMotionTime(0);
    // Called without the guard, so the callbacks can still reach the status fields while the
    // pipeline switches.
    step(TransitionParam(q));
    SetBitrate(recordMode);
    RecordInfoGuard guard;
    // The four fields change together under one guard, so RecordMotionDetected cannot see the new
    // mode with the old event status.
    q->recordMode = recordMode;
    q->recordStatus = 1;
    q->eventStatus = 0;
    q->snapshotStatus = 0;
    return 1;
}

}  // namespace

// Both kinds of parking are recordMode 1; only timelapse.timelapsePark tells them apart
// afterwards.
int RecordDriveToMotion(void)
{
    return Transition(DriveToMotion, 1);
}

int RecordDriveToTimelapse(void)
{
    return Transition(DriveToTimelapse, 1);
}

// Goes back to recordMode 0 from motion parking. ParkDriveMessage picks this or
// RecordTimelapseToDrive by the kind of parking being left.
int RecordMotionToDrive(void)
{
    return Transition(MotionToDrive, 0);
}

int RecordTimelapseToDrive(void)
{
    return Transition(TimelapseToDrive, 0);
}

// Flag 1 stops the display and flag 0 starts it again, as RecordHandleMessage passes them. It
// works for a recording and for the live view alike; with status 0 it changes nothing and returns
// 0.
int LiveDisplayStop(int flag)
{
    const QUONTA_INFO* q = RecordGetInfo();
    if (q->recordStatus != 0) {
        RECORD_PZR_DisplayOnOff(flag);
        return 1;
    }
    RecordLog(-1, "LiveDisplayStop Error. Recording status is not record.(status:%d)\n", q->recordStatus);
    return 0;
}

// Has the same condition as LiveDisplayStop: status 0 gives an error line and the result 0.
// PipChange relies on it to bring its new values to the display.
int RecordSetDisplay(void)
{
    const QUONTA_INFO* q = RecordGetInfo();
    if (q->recordStatus != 0) {
        RecordLog(3, "SetDisplay\n");
        SetDisplay(1);
        return 1;
    }
    RecordLog(-1, "SetDisplay Error. Recording status is not record.(status:%d)\n", q->recordStatus);
    return 0;
}

// Volume and mute are split only for the log; the encoder gets the packed word of AudioWord.
int RecordSetAudioEncoder(uint16_t audio)
{
    RecordLog(0, "SetAudioEncoder. volume:%d, mute:%d\n", audio & 0xff, (audio >> 8) & 0xff);
    SetAudioEncoder(audio & 0xffff);
    return 1;
}

namespace {

// The messages of RecordHandleMessage by kind.

// A stop: of the recording, for sleep, or for the power going off.
void StopMessage(int id, QUONTA_INFO* q)
{
    if (id == RECORD_MSG_ID_QUONTA_ENCODING_STOP) {
        RecordLog(0,
                  "record msg : RECORD_MSG_ID_QUONTA_ENCODING_STOP(recordMode:%d,timelapseDrive:%d,timelapsePark:%d)\n",
                  q->recordMode, q->timelapse.timelapseDrive, q->timelapse.timelapsePark);
        RecordStop(1, q->recordMode, q->timelapse);
        RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_STOPPED);
    } else if (id == RECORD_MSG_ID_QUONTA_ENCODING_SLEEP_STOP) {
        printf("\33[33m RecordStop(2, ..) begin !\33[0m\n");
        // For RecordStop 2 means the same as 1, a stop without the wait; only its log shows the
        // difference. The supervisor gets the same message as for an ordinary stop.
        RecordStop(2, q->recordMode, q->timelapse);
        printf("\33[33m RecordStop(2, ..) done !\33[0m\n");
        printf("\33[33m Sending sleep IPC to tarsk...\33[0m\n");
        RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_STOPPED);
    } else {
        RecordLog(-1, "\33[33mrecord recv : RECORD_MSG_ID_QUONTA_ENCODING_POWEROFF_STOP\33[0m\n");
        RecordPowerOffStop(q->recordMode, q->timelapse);
        RecordPostSystemParam(RECORD_MSG_ID_SYSTEM_EXIT, IPC_MSG_ID_TARSK_ENCODING_STOPPED);
        // Clears the run condition of the message loop. The exit is posted before it, in the same
        // order as in ErrorReport.
        RecordSetThreadRun(0);
    }
}

// Between driving and parking (motion or time-lapse parking), and the park
// recording kept.
void ParkDriveMessage(int id, QUONTA_INFO* q)
{
    const QUONTA_TIMELAPSE& t = q->timelapse;
    const char* name = id == RECORD_MSG_ID_QUONTA_ENCODING_PARK_TO_DRIVE   ? "PARK_TO_DRIVE"
                       : id == RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_TO_PARK ? "DRIVE_TO_PARK"
                                                                           : "PARK_SAVE_START";
    RecordLog(0, "record msg : RECORD_MSG_ID_QUONTA_ENCODING_%s(timelapseDrive:%d,timelapsePark:%d)\n", name,
              t.timelapseDrive, t.timelapsePark);
    if (id == RECORD_MSG_ID_QUONTA_ENCODING_PARK_TO_DRIVE) {
        // This setting says which kind of parking is being left, so it must still be the one under
        // which the parking began.
        if (t.timelapsePark)
            RecordTimelapseToDrive();
        else
            RecordMotionToDrive();
        RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_PARK_TO_DRIVE_DONE);
    } else if (id == RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_TO_PARK) {
        if (t.timelapsePark)
            RecordDriveToTimelapse();
        else
            RecordDriveToMotion();
        RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_DRIVE_TO_PARK_DONE);
    } else if (t.timelapsePark) {
        // Reached for PARK_SAVE_START alone. In motion parking that message does nothing beyond
        // its log line, and no report is sent in either case.
        RECORD_PZR_SetSeamless();
    }
}

// The drive recording held ready or recording again.
void DriveReadyMessage(int id, QUONTA_INFO* q)
{
    if (id == RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_RECORD_TO_READY) {
        LogMsg("RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_RECORD_TO_READY");
        Drive_Stop();
    } else {
        LogMsg("RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_READY_TO_RECORD");
        Drive_Start();
    }
    RecordInfoGuard guard;
    q->recordMode = 0;
    // Kept when going to ready, so that an event file closing later can still be matched in
    // RecordFileClose. Recording again begins with no event open.
    if (id == RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_READY_TO_RECORD) q->eventStatus = 0;
    q->snapshotStatus = 0;
    // Ready counts as recording too: a start message is then answered without a new start, and
    // RecordDeInit still calls RecordStop.
    q->recordStatus = 1;
}

// The microphone's volume and mute, taken from the pending settings.
void AudioEncoderMessage(QUONTA_INFO* q)
{
    uint16_t audio;
    {
        RecordInfoGuard guard;
        const QUONTA_INFO* p = RecordGetPendingInfo();
        q->micVolume = p->micVolume;
        q->micMute = p->micMute;
        // Built while the guard is held, so that volume and mute belong together; the encoder is
        // called after its release.
        audio = AudioWord(q);
    }
    RecordLog(1, "record msg : RECORD_MSG_ID_QUONTA_ENCODING_AUDIO_ENCODER_SET(volume:%d,mute:%d)\n", audio & 0xff,
              audio >> 8);
    RecordSetAudioEncoder(audio);
}

// The channel the phone's live view shows.
void WifiLiveChange(void)
{
    int32_t video;
    // Byte 272 of the stream block is the same video field that StartMessage logs.
    memcpy(&video, RecordGetStreamInfo() + 272, 4);
    RecordLog(1, "record msg : RECORD_MSG_ID_QUONTA_WIFI_LIVE_CHANGE ch(%d)\n", video);
    RECORD_PZR_LiveChannelChange(video);
}

// Messages only noted in the log; null for any other.
const char* LoggedOnly(int id)
{
    // The texts are literals, so the pointer stays valid after the return. The null result sends
    // the caller on to its next test.
    switch (id) {
        case RECORD_MSG_ID_QUONTA_ENCODING_PARK_TIMELAPSE_LOOP_RECORDING_STOP:
            return "RECORD_MSG_ID_QUONTA_ENCODING_PARK_TIMELAPSE_LOOP_RECORDING_STOP";
        case RECORD_MSG_ID_QUONTA_ENCODING_MOTION_RECORD_TO_READY:
            return "RECORD_MSG_ID_QUONTA_ENCODING_MOTION_RECORD_TO_READY";
        case RECORD_MSG_ID_QUONTA_ENCODING_MOTION_READY_TO_RECORD:
            return "RECORD_MSG_ID_QUONTA_ENCODING_MOTION_READY_TO_RECORD";
        case RECORD_MSG_ID_QUONTA_ENCODING_TIMELAPSE_RECORD_TO_READY:
            return "RECORD_MSG_ID_QUONTA_ENCODING_TIMELAPSE_RECORD_TO_READY";
        case RECORD_MSG_ID_QUONTA_ENCODING_TIMELAPSE_READY_TO_RECORD:
            return "RECORD_MSG_ID_QUONTA_ENCODING_TIMELAPSE_READY_TO_RECORD";
        case RECORD_MSG_ID_QUONTA_ENCODING_PREVIEW_ON:
            return "RECORD_MSG_ID_QUONTA_ENCODING_PREVIEW_ON";
        case RECORD_MSG_ID_QUONTA_ENCODING_PREVIEW_OFF:
            return "RECORD_MSG_ID_QUONTA_ENCODING_PREVIEW_OFF";
        case RECORD_MSG_ID_QUONTA_ADAS_REAR_REGION:
            return "RECORD_MSG_ID_QUONTA_ADAS_REAR_REGION";
        default:
            return nullptr;
    }
}

// The event group's messages, which RecordEventMessage handles.
bool IsEventMessage(int id)
{
    // An id listed here does not reach the switch in RecordHandleMessage. A new event message has
    // to be added here, or it ends up there as unknown.
    switch (id) {
        case RECORD_MSG_ID_QUONTA_ENCODING_GSENSOR:
        case RECORD_MSG_ID_QUONTA_ENCODING_MANUAL:
        case RECORD_MSG_ID_QUONTA_ENCODING_MOTION:
        case RECORD_MSG_ID_QUONTA_ENCODING_SNAPSHOT:
        case RECORD_MSG_ID_QUONTA_ENCODING_HIGH_PRIORITY_GSENSOR:
        case RECORD_MSG_ID_QUONTA_ENCODING_HIGH_PRIORITY_MANUAL:
        case RECORD_MSG_ID_QUONTA_ENCODING_TIMELAPSE_NEXT_FILE:
        case RECORD_MSG_ID_QUONTA_ENCODING_EVENT_STOP:
        case RECORD_MSG_ID_QUONTA_ENCODING_PARKEVTAI:
        case RECORD_MSG_ID_QUONTA_AUTO_START_STOP:
        case RECORD_MSG_ID_QUONTA_AUTO_EVENT:
        case RECORD_MSG_ID_QUONTA_AUTO_DRIVE_PARK:
        case RECORD_MSG_ID_QUONTA_ENCODING_LDWS_SCALE:
        case RECORD_MSG_ID_QUONTA_ENCODING_STOPNGO_SCALE:
        case RECORD_MSG_ID_QUONTA_ENCODING_LDWS_START:
        case RECORD_MSG_ID_QUONTA_ENCODING_LDWS_STOP:
        case RECORD_MSG_ID_QUONTA_ENCODING_STOPNGO_START:
        case RECORD_MSG_ID_QUONTA_ENCODING_STOPNGO_STOP:
        case RECORD_MSG_ID_QUONTA_ENCODING_ADAS_STOP:
        case RECORD_MSG_ID_QUONTA_SD_INDEX_FULL:
        case RECORD_MSG_ID_QUONTA_ENCODING_JPEG_CAPTURE:
        case RECORD_MSG_ID_QUONTA_ADAS_FRONT_REGION:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Sorts in three steps, and the first match wins: ids that are only logged, ids for
// RecordEventMessage, then the switch. It returns when the handler is done, including the wait in
// RecordStop, so later messages are held up that long. The data of the message still belongs to
// the caller.
void RecordHandleMessage(const SYSTEM_MSG* msg)
{
    QUONTA_INFO* q = RecordGetInfo();
    const int id = int(msg->id);
    if (const char* name = LoggedOnly(id)) {
        LogMsg(name);
        return;
    }
    if (IsEventMessage(id)) {
        RecordEventMessage(msg);
        return;
    }
    switch (id) {
        case RECORD_MSG_ID_QUONTA_ENCODING_START:
        case RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_START:
        case RECORD_MSG_ID_QUONTA_ENCODING_PARK_START:
            StartMessage(id);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_STOP:
        case RECORD_MSG_ID_QUONTA_ENCODING_SLEEP_STOP:
        case RECORD_MSG_ID_QUONTA_ENCODING_POWEROFF_STOP:
            StopMessage(id, q);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_RESTART:
            Restart();
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_LIVE_START:
            LiveStart();
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_LIVE_STOP:
            RecordLog(0, "record msg : RECORD_MSG_ID_QUONTA_ENCODING_LIVE_STOP\n");
            LiveOff();
            RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_LIVE_STOPPED);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_PARK_TO_DRIVE:
        case RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_TO_PARK:
        case RECORD_MSG_ID_QUONTA_ENCODING_PARK_SAVE_START:
            ParkDriveMessage(id, q);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_RESTART:
            ModeRestart(true);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_PARK_RESTART:
            ModeRestart(false);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_CLOCK_UP:
            LogMsg("RECORD_MSG_ID_QUONTA_ENCODING_CLOCK_UP");
            RECORD_PZR_SetClock(1);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_CLOCK_DOWN:
            LogMsg("RECORD_MSG_ID_QUONTA_ENCODING_CLOCK_DOWN");
            RECORD_PZR_SetClock(0);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_RECORD_TO_READY:
        case RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_READY_TO_RECORD:
            DriveReadyMessage(id, q);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_BITRATE_MODE_ON:
            RECORD_PZR_SetBitrateMode(1);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_BITRATE_MODE_OFF:
            RECORD_PZR_SetBitrateMode(0);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_PIP_TYPE_CHANGE:
        case RECORD_MSG_ID_QUONTA_ENCODING_PIP_POSITION_CHANGE:
            PipChange(id);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_LIVE_DISPLAY_STOP:
            LogMsg("RECORD_MSG_ID_QUONTA_ENCODING_LIVE_DISPLAY_STOP");
            LiveDisplayStop(1);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_LIVE_DISPLAY_START:
            LogMsg("RECORD_MSG_ID_QUONTA_ENCODING_LIVE_DISPLAY_START");
            LiveDisplayStop(0);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_AUDIO_ENCODER_SET:
            AudioEncoderMessage(q);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_FILE_REMOVE:
            FileRemove(msg);
            break;
        case RECORD_MSG_ID_QUONTA_ENTER_SLEEP:
            // The two sleep messages are only noted here; the recording is stopped by SLEEP_STOP,
            // a message of its own.
            RecordLog(-1, "record msg : RECORD_MSG_ID_QUONTA_ENTER_SLEEP\n");
            break;
        case RECORD_MSG_ID_QUONTA_EXIT_SLEEP:
            RecordLog(-1, "record msg : RECORD_MSG_ID_QUONTA_EXIT_SLEEP\n");
            break;
        case RECORD_MSG_ID_QUONTA_WIFI_LIVE_CHANGE:
            WifiLiveChange();
            break;
        case RECORD_MSG_ID_QUONTA_NETWORK_SESSION_RESET:
            LogMsg("RECORD_MSG_ID_QUONTA_NETWORK_SESSION_RESET");
            RECORD_NET_HttpSessionReset();
            break;
        case -1:
            // An id of -1 clears the flag that RecordServe is given as its run condition.
            RecordSetThreadRun(0);
            break;
        default:
            RecordLog(-1, "Ui msg : Unknown msg : %ld\n", static_cast<long>(msg->id));
            break;
    }
}

// Hands RecordServe the run condition, the receiving call and the message type, and supplies the
// handling of a single message as the lambda.
void* RecordThread(void*)
{
    RecordServe("Record Ui Thread", RecordThreadRunning, SystemMessageReceiveBlocked, RECORD_MSG_TYPE_RECORD,
                [](SYSTEM_MSG* msg) {
                    RecordHandleMessage(msg);
                    // The data is freed here once, after the handler has returned, so a handler
                    // must neither free it nor keep a pointer to it. Messages without data skip
                    // this.
                    if (msg->data) bbMemFree(msg->data);
                });
    return nullptr;
}

// Returns true if the thread was created. The lambda only adapts RecordThread, whose pointer
// argument and result are not used.
bool RecordThreadCreate(void)
{
    return BBStartNamedThread(recordThread, "RecordThread", [] { RecordThread(nullptr); }) == 0;
}

bool RecordThreadExists(void)
{
    // Stays true after the loop has ended, until RecordThreadJoin has been called.
    return recordThread.joinable();
}

// Waits for the loop to end, so the run flag must be cleared first, and the call must come from
// another thread. With no thread created, or when called again later, it returns at once.
void RecordThreadJoin(void)
{
    if (recordThread.joinable()) recordThread.join();
}
