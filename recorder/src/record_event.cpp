// The recorder's rules for events (G-sensor, motion, manual), snapshots,
// time-lapse files and the ADAS switches, run by the record thread on its
// record messages. Event and snapshot status are also written by the
// pipeline's file-close reports on the pipeline's threads: every test and
// change of them is made under the information lock, and the lock is never
// held across a pipeline call.
#include "record_event.h"

#include <cstring>

#include "ipc_ids.h"
#include "record.h"
#include "record_pzr.h"
#include "record_pzr_mode.h"

namespace {

// Traces the message being dispatched, at level 1. Cases that need another level or an argument in
// the text call RecordLog themselves.
void LogMsg(const char* name)
{
    RecordLog(1, "record msg : %s\n", name);
}

// Reads recordMode and timelapsePark as a pair without locking, so the caller must hold
// RecordInfoGuard; otherwise a mode change could fall between the two reads.
bool InParkTimelapse(const QUONTA_INFO* q)
{
    return q->recordMode == 1 && q->timelapse.timelapsePark;
}

// One row per event type. RecordEventStart sends started once the pipeline has accepted the event
// and stopped when it has refused it.
struct EventKind {
    const char* name;      // of the log lines
    int started, stopped;  // reports to the supervisor
};

// The row is type - 1, so the table order must stay G-sensor, motion, manual: type 3 gives
// kinds[2], MANUAL. Any type outside 1 to 3 gives null.
const EventKind* KindOf(int type)
{
    static const EventKind kinds[] = {
        {"GSENSOR", IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STARTED, IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STOPPED},
        {"MOTION", IPC_MSG_ID_TARSK_ENCODING_MOTION_STARTED, IPC_MSG_ID_TARSK_ENCODING_MOTION_STOPPED},
        {"MANUAL", IPC_MSG_ID_TARSK_ENCODING_MANUAL_STARTED, IPC_MSG_ID_TARSK_ENCODING_MANUAL_STOPPED},
    };
    return type >= 1 && type <= 3 ? &kinds[type - 1] : nullptr;
}

// Checks an event start and, when it may go ahead, takes the event status for
// it in the same step, so that no other start or file close comes between.
bool ClaimEvent(int type, int force)
{
    RecordInfoGuard guard;
    QUONTA_INFO* q = RecordGetInfo();
    // Only status 1 admits an event; the ADAS switch below accepts every status above 0.
    if (q->recordStatus != 1) {
        RecordLog(0, "Event %d Start Error. Recording status is not record.(status:%d)\n", type, q->recordStatus);
        return false;
    }
    // Slot 0 is a filler so that the type itself is the index. The range check has to stay ahead
    // of the first use of kNames[type].
    static const char* const kNames[] = {nullptr, "Gsensor", "Motion", "Manual"};
    if (type < 1 || type > 3) {
        RecordLog(-1, "Event Start Error - %d\n", type);
        return false;
    }
    // Motion needs park mode without time-lapse, because there the pipeline's EventStart(2) means
    // the next time-lapse file instead.
    if (type == 2) {
        if (q->recordMode != 1) {
            RecordLog(0, "Event Motion Start Error. Recording status is not park. (mode:%d)\n", q->recordMode);
            return false;
        }
        if (q->timelapse.timelapsePark) {
            RecordLog(0, "Event Motion Start Error. Timelapse don't support motion(%d).\n", q->timelapse.timelapsePark);
            return false;
        }
    }
    // Unless forced, one event at a time.
    if (!force && q->eventStatus != 0) {
        RecordLog(0, "Event %s Start Error.(status:%d)\n", kNames[type], q->eventStatus);
        return false;
    }
    RecordLog(0, "Event Start - %s\n", kNames[type]);
    // The status is taken before the pipeline has started anything; RecordEventStart gives it back
    // if that start fails.
    q->eventStatus = type;
    return true;
}

// 232 and 233: a G-sensor or manual event that takes the place of whatever
// event runs.
void HighPriority(int type)
{
    // Indexed by the old event status; slot 0 is a filler, and the text is printed only after the
    // status is known to be 1 to 3.
    const char* running[] = {"", "Stop - Gsensor Event is not finished. Gsensor Event is Stopped.\n",
                             "Stop - Motion Event is not finished. Motion Event is Stopped.\n",
                             "Stop - Manual Event is not finished. Manual Event is Stopped.\n"};
    QUONTA_INFO* q = RecordGetInfo();
    int status, timelapse;
    {
        RecordInfoGuard guard;
        status = q->eventStatus;
        // Both answers are copied out under the lock because the pipeline calls that depend on
        // them come after it is released.
        timelapse = InParkTimelapse(q);
        RecordLog(1,
                  type == 1 ? "record msg : RECORD_MSG_ID_QUONTA_ENCODING_HIGH_PRIORITY_GSENSOR(%d)\n"
                            : "record msg : RECORD_MSG_ID_QUONTA_ENCODING_HIGH_PRIORITY_MANUAL(%d)\n",
                  status);
        if (status == type) {
            RecordLog(0, type == 1 ? "Gsensor Event Skip. Event status is Gsensor.\n"
                                   : "Manual Event Skip. Event status is Manual.\n");
            return;
        }
        // Cleared under the same lock as the test above. From here on, only the local copy tells
        // which event was running.
        q->eventStatus = 0;
    }
    // In park time-lapse the pipeline is stopped even when no event status was set.
    if (timelapse) EventStop();
    if (status >= 1 && status <= 3 && status != type) {
        RecordLog(0, "%s", running[status]);
        EventStop();
    }
    // Force is needed because the lock was free during the stop, so another status may have
    // appeared since. The recording-status test in ClaimEvent still applies.
    RecordEventStart(type, 1);
}

// Holds the number of the last step taken, 0 before the first one.
int autoEventCounter = 0;  // the record thread's own

// Each call takes one step of a cycle: G-sensor, motion, manual, snapshot, then G-sensor again.
// The counter moves on even when a step is refused, as motion is in drive mode, so one refusal
// cannot stall the cycle.
void AutoEvent()
{
    RecordLog(0, "++++++++++++++\n");
    RecordLog(0, "Auto Event(%d)\n", autoEventCounter);
    RecordLog(0, "++++++++++++++\n");
    switch (autoEventCounter) {
        case 1:
            RecordEventStart(2, 0);
            autoEventCounter = 2;
            break;
        case 2:
            RecordEventStart(3, 0);
            autoEventCounter = 3;
            break;
        case 3:
            RecordSnapshot();
            autoEventCounter = 4;
            break;
        // Reached with 0 on the first call and with 4 after the snapshot; both begin a new round.
        default:
            RecordEventStart(1, 0);
            autoEventCounter = 1;
            break;
    }
}

}  // namespace

// Claims the status, starts the pipeline with the lock released, then reports to the supervisor.
// Returns 1 only if the event started. A refused claim is logged but sends no report; a pipeline
// failure sends the stopped report.
int RecordEventStart(int type, int force)
{
    if (!ClaimEvent(type, force)) return 0;
    // Cannot be null here, since ClaimEvent lets only types 1 to 3 through.
    const EventKind* k = KindOf(type);
    if (EventStart(type) != 0) {
        {
            RecordInfoGuard guard;
            QUONTA_INFO* q = RecordGetInfo();
            // The lock was free during EventStart, so another thread may have changed the status.
            // It is cleared only while it still holds this claim.
            if (q->eventStatus == type) q->eventStatus = 0;
        }
        RecordLog(-1, "Event End - (%s) Fail\n", k->name);
        // No file name: the supervisor only clears its event state.
        RecordSendTarskFile(k->stopped, nullptr);
        return 0;
    }
    RecordSendTarskInfo(k->started);
    // Marks the end of the start sequence, not of the event, which is running now.
    RecordLog(0, "Event End\n");
    return 1;
}

// Returns 0 only when no recording runs. A capture that fails is logged and still gives 1, so the
// result does not tell whether a picture was made.
int RecordSnapshot(void)
{
    QUONTA_INFO* q = RecordGetInfo();
    int eventStatus;
    {
        RecordInfoGuard guard;
        if (q->recordStatus != 1) {
            RecordLog(0, "Snapshot Start Error. Recording status is not record.(status:%d)\n", q->recordStatus);
            return 0;
        }
        RecordLog(0, "Snapshot - Start\n");
        // Set before the capture is requested: the pipeline's threads write this field too, and
        // setting it afterwards could overwrite their report.
        q->snapshotStatus = 4;
        eventStatus = q->eventStatus;
    }
    RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_SNAPSHOT_STARTED);
    // Outside an event the picture is the user's own snapshot.
    const int type = eventStatus != 0 ? eventStatus : 3;
    if (RECORD_PZR_Jpeg_Capture(type) != 0) {
        {
            // Only a failed request resets the status here. After an accepted one it is still the
            // pipeline's to change.
            RecordInfoGuard guard;
            q->snapshotStatus = 0;
        }
        RecordLog(-1, "Snapshot - RECORD_PZR_Jpeg_Capture(%d) Error\n", type);
    }
    // Sent after success and failure alike, so each started report is followed by a stopped one.
    RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_SNAPSHOT_STOPPED);
    RecordLog(0, "Snapshot - End\n");
    return 1;
}

int RecordFileOpen(const char* name)
{
    // A null name is replaced, so the open report does not carry a null pointer.
    RecordSendTarskFile(IPC_MSG_ID_TARSK_ENCODING_FILE_OPEN, name ? name : "");
    return 1;
}

// Only queues the request. The switch is made later, when the record thread takes the message and
// runs RecordTimelapseNextFile; the 1 returned says nothing about its outcome.
int RecordTimelapseNextFileRequest(void)
{
    RecordPost(RECORD_MSG_ID_QUONTA_ENCODING_TIMELAPSE_NEXT_FILE);
    return 1;
}

// Requires a running recording in park time-lapse. It goes straight to the pipeline because
// ClaimEvent refuses type 2 in this mode, and eventStatus stays as it was.
int RecordTimelapseNextFile(void)
{
    {
        RecordInfoGuard guard;
        const QUONTA_INFO* q = RecordGetInfo();
        if (q->recordStatus != 1) {
            RecordLog(0, "Timelapse Next File Error. Recording status is not record.(status:%d)\n", q->recordStatus);
            return 0;
        }
        if (q->recordMode != 1) {
            RecordLog(0, "Timelapse Next File Error. Recording status is not park. (mode:%d)\n", q->recordMode);
            return 0;
        }
        if (!q->timelapse.timelapsePark) {
            RecordLog(0, "Timelapse Next File Error. Recording mote is not timelapse. (timelapsePark:%d)\n",
                      q->timelapse.timelapsePark);
            return 0;
        }
    }
    RecordLog(0, "Timelapse Next File\n");
    EventStart(2);
    return 1;
}

int RecordSetAdasScale(int id)
{
    const QUONTA_INFO* q = RecordGetInfo();
    if (q->recordStatus > 0 && q->recordMode == 0)
        RecordLog(4, id == RECORD_MSG_ID_QUONTA_ENCODING_LDWS_SCALE ? "RecordSetAdasScale : LDWS\n"
                                                                    : "RecordSetAdasScale : Stop&Go\n");
    else
        RecordLog(-1, "RecordSetAdasScale : To change ADAS scaler size is possible in DRIVE mode.\n");
    return 1;
}

// Returns 1 on each path, also for a refused or unknown id, so only the log shows whether the
// pipeline was called.
int RecordSetAdasStartStop(int id)
{
    const QUONTA_INFO* q = RecordGetInfo();
    if (!(q->recordStatus > 0 && q->recordMode == 0)) {
        RecordLog(-1, "RecordSetAdasStartStop : To change ADAS start/stop is possible in DRIVE mode. type:%d\n", id);
        return 1;
    }
    // The record message, what it is logged as, and the pipeline's ADAS control type.
    static const struct {
        int id;
        const char* what;
        int type;
    } kControls[] = {
        {RECORD_MSG_ID_QUONTA_ENCODING_LDWS_START, "LDWS start", 1},
        {RECORD_MSG_ID_QUONTA_ENCODING_LDWS_STOP, "LDWS stop", 2},
        {RECORD_MSG_ID_QUONTA_ENCODING_STOPNGO_START, "Stop&Go start", 3},
        {RECORD_MSG_ID_QUONTA_ENCODING_STOPNGO_STOP, "Stop&Go stop", 4},
        {RECORD_MSG_ID_QUONTA_ENCODING_ADAS_STOP, "adas stop", 0},
    };
    // The control type is looked up rather than computed from the id, since the numbering is not
    // regular: Stop&Go start gives 3, but the general ADAS stop gives 0.
    for (const auto& c : kControls) {
        if (c.id != id) continue;
        RecordLog(4, "RecordSetAdasStartStop : %s\n", c.what);
        RECORD_PZR_SetAdasStartStop(c.type);
        return 1;
    }
    RecordLog(-1, "RecordSetAdasStartStop : type error:%d\n", id);
    return 1;
}

// Dispatches one record message. Cases that touch event status or copy the whole block take the
// lock for that step only and release it before calling the pipeline or a handler.
void RecordEventMessage(const SYSTEM_MSG* msg)
{
    QUONTA_INFO* q = RecordGetInfo();
    switch (msg->id) {
        case RECORD_MSG_ID_QUONTA_ENCODING_GSENSOR:
        case RECORD_MSG_ID_QUONTA_ENCODING_MANUAL: {
            const bool g = msg->id == RECORD_MSG_ID_QUONTA_ENCODING_GSENSOR;
            LogMsg(g ? "RECORD_MSG_ID_QUONTA_ENCODING_GSENSOR" : "RECORD_MSG_ID_QUONTA_ENCODING_MANUAL");
            int timelapse;
            {
                RecordInfoGuard guard;
                timelapse = InParkTimelapse(q);
            }
            // Time-lapse has to be stopped in the pipeline before the event can start. The start
            // is not forced, so an event already running still blocks it.
            if (timelapse) EventStop();
            RecordEventStart(g ? 1 : 3, 0);
            break;
        }
        case RECORD_MSG_ID_QUONTA_ENCODING_MOTION:
            LogMsg("RECORD_MSG_ID_QUONTA_ENCODING_MOTION");
            RecordEventStart(2, 0);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_SNAPSHOT:
            LogMsg("RECORD_MSG_ID_QUONTA_ENCODING_SNAPSHOT");
            RecordSnapshot();
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_HIGH_PRIORITY_GSENSOR:
            HighPriority(1);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_HIGH_PRIORITY_MANUAL:
            HighPriority(3);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_TIMELAPSE_NEXT_FILE:
            LogMsg("RECORD_MSG_ID_QUONTA_ENCODING_TIMELAPSE_NEXT_FILE");
            RecordTimelapseNextFile();
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_EVENT_STOP: {
            LogMsg("RECORD_MSG_ID_QUONTA_ENCODING_EVENT_STOP");
            int status;
            {
                RecordInfoGuard guard;
                status = q->eventStatus;
                // Reading and clearing under one lock means that a second stop finds 0 and leaves
                // the pipeline alone.
                q->eventStatus = 0;
            }
            if (status != 0) EventStop();
            break;
        }
        case RECORD_MSG_ID_QUONTA_ENCODING_PARKEVTAI:
            LogMsg("RECORD_MSG_ID_QUONTA_ENCODING_PARKEVTAI");
            if (q->recordMode == 1) RECORD_PZR_ParkEventAi();
            break;
        case RECORD_MSG_ID_QUONTA_AUTO_START_STOP: {
            LogMsg("RECORD_MSG_ID_QUONTA_AUTO_START_STOP");
            int status;
            {
                RecordInfoGuard guard;
                QUONTA_INFO* pending = RecordGetPendingInfo();
                // The pending block starts as a copy of the active settings, then gets recordMode
                // 0, so it describes a drive recording whatever mode is active now.
                memcpy(pending, q, sizeof(*pending));
                pending->recordMode = 0;
                status = q->recordStatus;
            }
            RecordLog(0, "+++++++++++++++\n");
            RecordLog(0, "Auto Start/Stop\n");
            RecordLog(0, "+++++++++++++++\n");
            // Posted rather than run here, so the change goes through the normal start and stop
            // messages. Status 0 starts; every other status stops.
            RecordPost(status == 0 ? RECORD_MSG_ID_QUONTA_ENCODING_START : RECORD_MSG_ID_QUONTA_ENCODING_STOP);
            break;
        }
        case RECORD_MSG_ID_QUONTA_AUTO_EVENT:
            LogMsg("RECORD_MSG_ID_QUONTA_AUTO_EVENT");
            AutoEvent();
            break;
        case RECORD_MSG_ID_QUONTA_AUTO_DRIVE_PARK:
            LogMsg("RECORD_MSG_ID_QUONTA_AUTO_DRIVE_PARK");
            RecordLog(0, "+++++++++++++++\n");
            RecordLog(0, "Auto Drive/Park\n");
            RecordLog(0, "+++++++++++++++\n");
            // Mode 0 asks for park; every other mode asks for drive.
            RecordPost(q->recordMode == 0 ? RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_TO_PARK
                                          : RECORD_MSG_ID_QUONTA_ENCODING_PARK_TO_DRIVE);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_LDWS_SCALE:
            LogMsg("RECORD_MSG_ID_QUONTA_ENCODING_LDWS_SCALE");
            RecordSetAdasScale(msg->id);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_STOPNGO_SCALE:
            LogMsg("RECORD_MSG_ID_QUONTA_ENCODING_STOPNGO_SCALE");
            RecordSetAdasScale(msg->id);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_LDWS_START:
        case RECORD_MSG_ID_QUONTA_ENCODING_LDWS_STOP:
        case RECORD_MSG_ID_QUONTA_ENCODING_STOPNGO_START:
        case RECORD_MSG_ID_QUONTA_ENCODING_STOPNGO_STOP:
        case RECORD_MSG_ID_QUONTA_ENCODING_ADAS_STOP: {
            static const char* names[] = {
                "RECORD_MSG_ID_QUONTA_ENCODING_LDWS_START", "RECORD_MSG_ID_QUONTA_ENCODING_LDWS_STOP",
                "RECORD_MSG_ID_QUONTA_ENCODING_STOPNGO_START", "RECORD_MSG_ID_QUONTA_ENCODING_STOPNGO_STOP",
                "RECORD_MSG_ID_QUONTA_ENCODING_ADAS_STOP"};
            // The five ids must be consecutive and in the order of this table: the id two above
            // LDWS_START picks names[2]. Renumbering them would give a wrong name or an index
            // outside the table.
            LogMsg(names[msg->id - RECORD_MSG_ID_QUONTA_ENCODING_LDWS_START]);
            RecordSetAdasStartStop(msg->id);
            break;
        }
        case RECORD_MSG_ID_QUONTA_SD_INDEX_FULL:
            RecordLog(0, "record msg : RECORD_MSG_ID_QUONTA_SD_INDEX_FULL\n");
            RecordSendTarskInfo(IPC_MSG_ID_TARSK_SD_FILE_INDEX_FULL);
            break;
        case RECORD_MSG_ID_QUONTA_ENCODING_JPEG_CAPTURE:
            RecordLog(2, "record msg : RECORD_MSG_ID_QUONTA_ENCODING_JPEG_CAPTURE\n");
            break;
        case RECORD_MSG_ID_QUONTA_ADAS_FRONT_REGION:
            LogMsg("RECORD_MSG_ID_QUONTA_ADAS_FRONT_REGION");
            // Gets the active block itself. The IPC thread has stored the new region in it before
            // posting this message.
            RECORD_PZR_AdasFrontRegion(q);
            break;
        default:
            RecordLog(-1, "Ui msg : Unknown msg : %ld\n", static_cast<long>(msg->id));
            break;
    }
}

// The name must not be null. One that matches no step does nothing and is not logged.
void RecordTestStepAction(const char* name)
{
    // Calls the pipeline directly: the test changes no status field.
    if (!strcmp(name, "INF"))
        Drive_Start();
    else if (!strcmp(name, "EVT"))
        EventStart(1);
    else if (!strcmp(name, "MAN"))
        EventStart(3);
    else if (!strcmp(name, "PRK"))
        Drive_Stop();
    else if (!strcmp(name, "MOT"))
        EventStart(2);
}
