// Reports that the pipeline's callbacks produce (on the pipeline's threads),
// and the automatic record-change test thread.
#include "record_report.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "bbclock.h"
#include "ipc_ids.h"
#include "named_thread.h"
#include "record.h"
#include "record_event.h"
#include "timer_service.h"

namespace {

// Turns what the pipeline's callbacks say into messages for the supervisor, and runs a thread that
// plays a list of test steps in a circle. The callbacks and the record thread share one
// QUONTA_INFO, whose status fields are changed under RecordInfoGuard. A finished event file or a
// motion is matched against those fields first, and they decide whether it is reported. The test
// steps have a lock of their own, testMutex, held while the list is read or replaced and released
// before a step runs.
std::mutex testMutex;
// The last test command as raw bytes: the count at byte 0, the index of the next step at byte 4,
// then entries of 12 bytes from byte 8.
uint8_t testSteps[IPC_MSG_PAYLOAD_SIZE];
std::thread testThread;

void TestThread()
{
    while (RecordThreadRunning()) {
        char name[9] = "";
        int32_t seconds = 0;
        {
            // The step list may be replaced by a later command at any time.
            std::lock_guard<std::mutex> lock(testMutex);
            int32_t count, index;
            memcpy(&count, testSteps, 4);
            memcpy(&index, testSteps + 4, 4);
            // Count and index come from the command, so both are checked before they form an
            // address: a count that cannot fit becomes 0, and an index outside the list starts
            // again at the first step.
            const int maxSteps = (IPC_MSG_PAYLOAD_SIZE - 8) / 12;
            if (count <= 0 || count > maxSteps) count = 0;
            if (index < 0 || index >= count) index = 0;
            if (count > 0) {
                const uint8_t* e = testSteps + 8 + index * 12;
                memcpy(name, e, 8);
                memcpy(&seconds, e + 8, 4);
                // With 3 steps and index 2, the entry at byte 8 + 2 * 12 = 32 is read and the
                // stored index goes back to 0.
                index = (index + 1) % count;
                memcpy(testSteps + 4, &index, 4);
            }
        }
        if (name[0]) {
            RecordLog(0, "AUTO-REC-CHANGE --------------\n");
            RecordLog(0, "AUTO-REC-CHANGE  %s : %d sec\n", name, seconds);
            RecordLog(0, "AUTO-REC-CHANGE --------------\n");
            RecordTestStepAction(name);
        }
        // An empty list leaves seconds at 0; waiting one second keeps the loop from spinning while
        // it looks for a new list.
        if (seconds <= 0) seconds = 1;
        // Slept in tenths of a second, so that a cleared run flag is noticed soon even in a long
        // step.
        for (int i = 0; i < seconds * 10 && RecordThreadRunning(); ++i) Sleep(100);
    }
}

}  // namespace

// Reports the error first, then posts the system exit and clears the run flag that the loops test.
// It returns to its caller, which must leave its own work by itself.
int ErrorReport(int type)
{
    RecordLog(0, "ErrorReport. type:%d\n", type);
    RecordSendTarskParam(IPC_MSG_ID_TARSK_ENCODING_ERROR_REPORT, type);
    RecordPostSystemParam(RECORD_MSG_ID_SYSTEM_EXIT, IPC_MSG_ID_TARSK_ENCODING_STOPPED);
    RecordSetThreadRun(0);
    return 0;
}

// An event's file is reported only if that event is the running one. The match also clears the
// status, so a second file of the same event is logged instead.
int RecordFileClose(int fileType, int channel, const char* name)
{
    QUONTA_INFO* q = RecordGetInfo();
    bool reported = false;
    RecordInfoGuard guard;  // the record thread changes the same status fields
    // The file of the running event `status` ends it; any other is logged.
    auto endEvent = [&](int status, int ipcId, const char* event, const char* kind) {
        if (q->eventStatus == status) {
            q->eventStatus = 0;
            RecordSendTarskFile(ipcId, name);
            reported = true;
        } else {
            RecordLog(-1, ">>>>> %s Event is finished. but event status is not %s. What?(status:%d) <<<<<\n", event,
                      kind, q->eventStatus);
        }
    };
    switch (fileType) {
        case 0:
            RecordLog(0, "Invalid File Close(%d)\n", fileType);
            return 1;
        case 1:
            RecordLog(3, "Infinite File Close(%d)\n", fileType);
            RecordSendTarskFile(IPC_MSG_ID_TARSK_ENCODING_INF_REC_DONE, name);
            reported = true;
            break;
        case 2:
        case 32:
            RecordLog(0,
                      fileType == 2 ? "GSensor Event File Close(%d, status:%d)\n"
                                    : "Park GSensor Event File Close(%d, status:%d)\n",
                      fileType, q->eventStatus);
            endEvent(1, IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STOPPED, fileType == 2 ? "GSensor" : "Park GSensor",
                     "gsensor");
            break;
        case 4:
            if (q->timelapse.timelapsePark) {
                RecordLog(0, "TimeLapse File Close(%d)\n", fileType);
                RecordSendTarskFile(IPC_MSG_ID_TARSK_ENCODING_PARK_TIMELAPSE_STOPPED, name);
                reported = true;
            } else {
                RecordLog(0, "Motion Event File Close(%d, status:%d)\n", fileType, q->eventStatus);
                endEvent(2, IPC_MSG_ID_TARSK_ENCODING_MOTION_STOPPED, "Motion", "motion");
            }
            break;
        case 8:
            RecordLog(0, "User Event File Close(%d, status:%d)\n", fileType, q->eventStatus);
            endEvent(3, IPC_MSG_ID_TARSK_ENCODING_MANUAL_STOPPED, "User", "user");
            break;
        case 16:
            RecordLog(0, "User Jpeg File Close(%d, channel:%d, status:%d, snap:%d)\n", fileType, channel,
                      q->eventStatus, q->snapshotStatus);
            // Channel 1 alone ends a snapshot; the picture of another channel leaves status 4
            // standing, so channel 1 can still finish it.
            if (q->snapshotStatus == 4 && channel == 1) {
                q->snapshotStatus = 0;
                RecordSendTarskFile(IPC_MSG_ID_TARSK_ENCODING_SNAPSHOT_STOPPED, name);
                reported = true;
            } else if (q->snapshotStatus == 4) {
                RecordLog(-1, ">>>>> Rear Cam[%d] User Jpeg is finished\n", channel);
            } else {
                RecordLog(
                    -1,
                    ">>>>> User Jpeg is finished. but jpeg status is not jpeg. What?(status:%d). Check 2Ch. <<<<<\n",
                    q->snapshotStatus);
            }
            break;
        default:
            return 1;
    }
    if (reported) RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_UPDATE);
    return 1;
}

// Asks for a motion event while a park recording runs with no event open, at most once per clock
// value: after a request at 1000, another motion at 1000 is skipped and one at 1001 asks again.
int RecordMotionDetected(int channel, int stat)
{
    if (stat == 0) return 1;
    const QUONTA_INFO* q = RecordGetInfo();
    RecordInfoGuard guard;
    if (q->recordStatus == 1 && q->recordMode == 1 && q->eventStatus == 0) {
        const time_t now = Clock_GetSystemTime();
        const time_t gen = RecordGetMotionTime();
        if (gen < now) {
            RecordLog(0, "\33[1m\33[33mMotion Detected - channel:%d, stat:%d(gen:%ld, curr:%ld)\n\33[0m", channel, stat,
                      static_cast<long>(gen), static_cast<long>(now));
            RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_MOTION_REQUEST);
            RecordSetMotionTime(now);
        } else if (now < gen) {
            // The clock was set back. Without taking over the new time, no motion would be
            // requested until the clock had passed the old one.
            RecordSetMotionTime(now);
            RecordLog(-1, "Motion detect interval time is reversed. reset detect time.\n");
        } else {
            RecordLog(4, "Motion Detected. Skip.(gen:%ld, curr:%ld)\n", static_cast<long>(gen), static_cast<long>(now));
        }
    } else {
        RecordLog(4, "Some event is not finished. Motion Event Skip - channel:%d, stat:%d\n", channel, stat);
    }
    return 1;
}

int RecordStopCallBack(int code, const char* text)
{
    RecordLog(-1, "=======================================\n");
    RecordLog(-1, "StopCallBack errno(%x) str(%s)\n", code, text ? text : "");
    RecordLog(-1, "=======================================\n\n");
    {
        RecordInfoGuard guard;
        // Only the low byte counts: code 0x169 gives 0x69, which is 105, so the reason is 0; any
        // other low byte gives 11.
        RecordGetInfo()->offReason = (code & 0xff) == 105 ? 0 : 11;
    }
    RecordSendTarskParam(IPC_MSG_ID_TARSK_ENCODING_CALLBACK_ERROR, code & 0xff);
    return 1;
}

void RecordStopOverwrite(void)
{
    RecordLog(-1, "RecordStopOverwrite\n");
}

void RecordVpmStart(void)
{
    RecordLog(0, "Start VPM.\n");
    StartTimer(RECORD_TIMER_ID_RUNNING, 10000);
}

void RecordVpmStop(void)
{
    RecordLog(0, "Stop VPM.\n");
    KillTimer(RECORD_TIMER_ID_RUNNING);
}

void RecordRunningReport(void)
{
    RecordLog(0, "Record run. it's not dead\n");
    RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_RUNNING);
}

void RecordNetReadyStatus(int status)
{
    RecordLog(0, "NET ready status (%d)\n", status);
    int32_t v = status;
    RecordSendIpcData(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_POSTSTATUS, sizeof(v), &v);
}

void RecordTestRecordSteps(const uint8_t* payload, int length)
{
    {
        std::lock_guard<std::mutex> lock(testMutex);
        // Clearing first means a short payload leaves no old steps behind, and a null or empty one
        // gives count 0, on which the thread idles.
        memset(testSteps, 0, sizeof(testSteps));
        if (payload && length > 0)
            memcpy(testSteps, payload, length < IPC_MSG_PAYLOAD_SIZE ? length : IPC_MSG_PAYLOAD_SIZE);
    }
    if (testThread.joinable()) return;  // created once; it reads the new list at its next step
    if (const int error = BBStartNamedThread(testThread, "RecordTest", TestThread))
        RecordLog(-1, "thread_pid_rec_test - create error:%d(%s)\n", error, strerror(error));
}

void RecordTestThreadJoin(void)
{
    // Waits until TestThread has ended, so the run flag must be cleared first. A thread that was
    // never created is not joinable and is passed over.
    if (testThread.joinable()) testThread.join();
}
