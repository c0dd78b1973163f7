// RecordThread: the record messages that start and stop recording, and the
// start, stop and de-initialisation sequences behind them.
#include "record_thread.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <sys/time.h>
#include <system_error>
#include <thread>

#include "bbclock.h"
#include "ipc_ids.h"
#include "record.h"
#include "record_report.h"
#include "record_standins.h"
#include "system_msg.h"
#include "timer_service.h"

namespace {

std::thread recordThread;

uint16_t AudioWord(const QUONTA_INFO* q) { return static_cast<uint16_t>(q->micVolume | (q->micMute << 8)); }

void StartMessage(int id) {
    QUONTA_INFO* q = RecordGetInfo();
    uint8_t returnMute;
    {
        RecordInfoGuard guard;
        memcpy(q, RecordGetPendingInfo(), sizeof(*q));
        returnMute = q->returnMute;
    }
    int fileCount = 0;
    RecordLog(0,
              "record msg : RECORD_MSG_ID_QUONTA_ENCODING_START(recordMode:%d,realParkMode:%d,timelapseDrive:%d,"
              "timelapsePark:%d,returnMute:%d)\n",
              q->recordMode, q->realParkMode, q->timelapse.timelapseDrive, q->timelapse.timelapsePark, returnMute);
    RecordLogRearStatus(0);
    if (RecordLogReady() && RecordLogLevel() > 2) RecordInfoDump();

    const int result = RecordPipelineInit(q->recordMode, RecordRearStatus(q), &fileCount);
    if (result > 0) {
        RecordStop(1, q->recordMode, q->timelapse);
        RecordLog(-1, "Record Start Encoder Error. SD%d need format.\n", result);
        RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_SIGNAL_ERROR + result);
        return;
    }
    if (result < 0) {
        // No card or no pipeline: report the failure instead of a start
        // that would record nothing.
        RecordLog(-1, "Record Start Encoder Error. %s(%d).\n", result == RECORD_PIPELINE_ERROR ? "No pipeline" : "No SD",
                  result);
        ErrorReport(result);
        return;
    }
    RecordSendTarskParam(IPC_MSG_ID_TARSK_ENCODING_FILECOUNT, fileCount);
    const int started = RecordStart(q->recordMode, q->timelapse, AudioWord(q));
    {
        RecordInfoGuard guard;
        q->returnMute = returnMute == 16 && started ? 0 : returnMute;
    }
    if (!started) return;   // the pipeline reported its failure itself
    if (returnMute == 16) {
        RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_ERROR_RESTARTED);
        return;
    }
    if (id == RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_START) RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_DRIVE_STARTED);
    else if (id == RECORD_MSG_ID_QUONTA_ENCODING_PARK_START) RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_PARK_STARTED);
    else RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_STARTED);

    uint8_t* s = RecordGetStreamInfo();
    RECORD_PZR_StreamingGetInfo(s);
    int32_t port, video, width, height;
    memcpy(&port, s + 32, 4);
    memcpy(&video, s + 272, 4);
    memcpy(&width, s + 308, 4);
    memcpy(&height, s + 312, 4);
    RecordLog(0, "ip:%.32s, port:%d, mount:%.16s, video:%d, width:%d, height:%d\n", reinterpret_cast<char*>(s), port,
              reinterpret_cast<char*>(s) + 52, video, width, height);
    RecordSendTarskData(IPC_MSG_ID_TARSK_NETWORK_STREAM_INFO, s, RECORD_STREAM_INFO_SIZE);
}

}  // namespace

void RecordLogRearStatus(int level) {
    const QUONTA_INFO* q = RecordGetInfo();
    for (int i = 0; i < 3; ++i)
        RecordLog(level, "rearConnect[%d]:%d,rearIndex[%d]:%d,rearResolution[%d]:%d\n", i, q->rearConnect[i], i,
                  q->rearIndex[i], i, q->rearResolution[i]);
}

int RecordPipelineInit(int recordMode, REAR_STATUS rearStatus, int* fileCount) {
    const QUONTA_INFO* q = RecordGetInfo();
    RecordLog(0, "Init Start(%d). ch:%d, record:%d, temp:%d\n", RecordIsPipelineInit(), rearStatus.rearTotal + 1,
              recordMode, q->tempOn);
    for (int i = 0; i < 3; ++i)
        RecordLog(0, "Init Start. rearIndex[%d]:%d,rearResolution[%d]:%d\n", i, rearStatus.rearIndex[i], i,
                  rearStatus.rearResolution[i]);
    RECORD_PZR_SetOverlayTemperature(q->tempOn);
    if (RecordIsPipelineInit()) {
        RECORD_PZR_SetDefaultParam();
        RECORD_PZR_SetTotalChannel(rearStatus);
        SetDisplay(0);
    } else if (RECORD_PZR_Init(rearStatus) < 0) {
        RecordLog(-1, "Init Error. No pipeline(%d)\n", RECORD_PIPELINE_ERROR);
        return RECORD_PIPELINE_ERROR;
    }
    const int result = RECORD_PZR_SD_Init(recordMode == 0 ? 1 : 4, q->rtcTm, fileCount);
    if (result > 0) RecordLog(-1, "Init Error. Need Format(%d)\n", result);
    else if (result < 0) RecordLog(-1, "Init Error. No disk(%d)\n", result);
    else {
        RecordLog(0, "Init End(fileCount:%d)\n", *fileCount);
        RecordSetPipelineInit(1);
    }
    return result;
}

int RecordStart(int type, QUONTA_TIMELAPSE timelapse, uint16_t audio) {
    QUONTA_INFO* q = RecordGetInfo();
    {
        RecordInfoGuard guard;
        q->userDataEnable = 1;
    }
    int32_t drive[4], park[4];
    RecordGetBitrates(drive, park);
    RecordSetMotionTime(0);
    RECORD_START_PARAM start;
    memset(&start, 0, sizeof(start));
    start.timelapse = timelapse;
    start.fmd = q->motion.frontMotionSense;
    start.rmd = q->motion.rearMotionSense;
    start.adas = q->adas;
    start.driveBitrates = drive;
    start.parkBitrates = park;
    start.memory = q->memoryManage;
    start.volume = audio & 0xff;
    start.mute = (audio >> 8) & 0xff;
    const bool motion = q->motion.frontMotionSense || q->motion.rearMotionEnable;
    const QUONTA_MOTION& m = q->motion;
    int ret = -1;
    if (type == 0) {
        RecordLog(0, "Start - Drive\n");
        ret = RECORD_PZR_Start(1, start);
        if (motion) {
            RecordLog(0, "Start - Drive. Motion Thresold Ch0:%d/%d, Ch1:%d/%d, Ch2:%d/%d\n", m.frontMotionParam[0],
                      m.frontMotionParam[1], m.rearMotionParam[0][0], m.rearMotionParam[0][1], m.rearMotionParam[1][0],
                      m.rearMotionParam[1][1]);
            Set_MD_Param(m);
        } else {
            RecordLog(0, "Start - Drive. Motion start skip. Motion is disable.\n");
        }
        MD_Stop();
    } else if (type == 1) {
        const bool lapse = timelapse.timelapsePark != 0;
        RecordLog(0, "Start - Park(%s)\n", lapse ? "TIMELAPSE" : "MOTION");
        ret = RECORD_PZR_Start(4, start);
        if (motion) {
            RecordLog(0, "Start - Park. Motion Thresold Ch0:%d/%d, Ch1:%d/%d, Ch2:%d/%d\n", m.frontMotionParam[0],
                      m.frontMotionParam[1], m.rearMotionParam[0][0], m.rearMotionParam[0][1], m.rearMotionParam[1][0],
                      m.rearMotionParam[1][1]);
            Set_MD_Param(m);
            if (!lapse) MD_Start();
        } else {
            RecordLog(0, "Start - Park. Motion start skip. Motion is disable.\n");
            if (!lapse) MD_Stop();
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
        q->recordStatus = 1;
    }
    struct timeval now;
    gettimeofday(&now, nullptr);
    RecordSetStartTime(now);
    RecordLog(0, "Start End(%d.%03dsec)\n", static_cast<int>(now.tv_sec), static_cast<int>(now.tv_usec / 1000));
    const uint64_t mono = Clock_GetSystemElapseMSEC();
    RecordLog(-1, "[Elapse Record Start End] time: %d.%03dsec\n", static_cast<int>(mono / 1000),
              static_cast<int>(mono % 1000));
    return 1;
}

int RecordStop(int finish, int type, QUONTA_TIMELAPSE timelapse) {
    QUONTA_INFO* q = RecordGetInfo();
    struct timeval begin;
    gettimeofday(&begin, nullptr);
    if (finish != 0) {
        RecordLog(0, "Stop Start. finish:%d, RecType:%d, Timelapse:%d,%d\n", finish, type, timelapse.timelapseDrive,
                  timelapse.timelapsePark);
    } else {
        const struct timeval st = RecordGetStartTime();
        long long ms = (begin.tv_sec - st.tv_sec) * 1000LL + (begin.tv_usec - st.tv_usec) / 1000;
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
    Stop();
    RECORD_PZR_Sync();
    RecordSendIpc(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_RECORD_STOPPED);
    RecordLog(0, "Stop End\n");
    {
        RecordInfoGuard guard;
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

int RecordPowerOffStop(int, QUONTA_TIMELAPSE) {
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

int LiveOff(void) {
    QUONTA_INFO* q = RecordGetInfo();
    RecordLog(0, "LiveOff\n");
    {
        RecordInfoGuard guard;
        q->userDataEnable = 0;
    }
    KillTimer(RECORD_TIMER_ID_USERDATA);
    Stop();
    RecordInfoGuard guard;
    q->recordStatus = 0;
    return 1;
}

int RecordDeInit(void) {
    QUONTA_INFO* q = RecordGetInfo();
    RecordLog(0, "DeInit Start(%d).record status:%d\n", RecordIsPipelineInit(), q->recordStatus);
    if (RecordIsPipelineInit()) {
        if (q->recordStatus == 1) RecordStop(1, q->recordMode, q->timelapse);
        else if (q->recordStatus == 2) LiveOff();
        RECORD_PZR_DeInit();
        RecordLog(0, "DeInit End\n");
    } else {
        RecordLog(-1, "Record already de-initialized. DeInit skip.\n");
        RecordLog(0, "DeInit End\n");
    }
    RecordSetPipelineInit(0);
    return 1;
}

void RecordHandleMessage(const SYSTEM_MSG* msg) {
    QUONTA_INFO* q = RecordGetInfo();
    switch (msg->id) {
        case RECORD_MSG_ID_QUONTA_ENCODING_START:
        case RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_START:
        case RECORD_MSG_ID_QUONTA_ENCODING_PARK_START:
            StartMessage(msg->id);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_STOP:
            RecordLog(0, "record msg : RECORD_MSG_ID_QUONTA_ENCODING_STOP(recordMode:%d,timelapseDrive:%d,timelapsePark:%d)\n",
                      q->recordMode, q->timelapse.timelapseDrive, q->timelapse.timelapsePark);
            RecordStop(1, q->recordMode, q->timelapse);
            RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_STOPPED);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_SLEEP_STOP:
            printf("\33[33m RecordStop(2, ..) begin !\33[0m\n");
            RecordStop(2, q->recordMode, q->timelapse);
            printf("\33[33m RecordStop(2, ..) done !\33[0m\n");
            printf("\33[33m Sending sleep IPC to tarsk...\33[0m\n");
            RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_STOPPED);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_POWEROFF_STOP:
            RecordLog(-1, "\33[33mrecord recv : RECORD_MSG_ID_QUONTA_ENCODING_POWEROFF_STOP\33[0m\n");
            RecordPowerOffStop(q->recordMode, q->timelapse);
            RecordPostSystemParam(RECORD_MSG_ID_SYSTEM_EXIT, IPC_MSG_ID_TARSK_ENCODING_STOPPED);
            RecordSetThreadRun(0);
            break;
        case -1:
            RecordSetThreadRun(0);
            break;
        default:
            RecordLog(-1, "Ui msg : Unknown msg : %ld\n", static_cast<long>(msg->id));
            break;
    }
}

void* RecordThread(void*) {
    RecordLog(0, "run Record Ui Thread\n");
    while (RecordThreadRunning()) {
        SYSTEM_MSG msg;
        if (SystemMessageReceiveBlocked(&msg, RECORD_MSG_TYPE_RECORD) <= 0) {
            if (!RecordThreadRunning()) break;
            Sleep(10);
            continue;
        }
        RecordHandleMessage(&msg);
        if (msg.data) bbMemFree(msg.data);
    }
    RecordLog(0, "stop Record Ui Thread\n");
    return nullptr;
}

bool RecordThreadCreate(void) {
    try {
        recordThread = std::thread([] {
            pthread_setname_np(pthread_self(), "RecordThread");
            RecordThread(nullptr);
        });
    } catch (const std::system_error& e) {
        errno = e.code().value();
        return false;
    }
    return true;
}

bool RecordThreadExists(void) { return recordThread.joinable(); }

void RecordThreadJoin(void) {
    if (recordThread.joinable()) recordThread.join();
}
