// IPCRecordInterfaceThread: the supervisor's commands (type 4000) become
// record messages for the record thread; payloads are stored first, so the
// record thread sees them when it acts on the message.
#include "record_ipc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "bbclock.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "named_thread.h"
#include "network_info.h"
#include "record.h"
#include "record_isp.h"
#include "record_pzr.h"
#include "record_report.h"

namespace {

// Builds the id and its log text from one name, so the two cannot drift apart. The record id is
// given separately because names may differ: ENCODING_STRM_TYPE_CHANGE posts WIFI_LIVE_CHANGE.
#define R(name, level, prefix, payload, rec)                         \
    {                                                                \
        IPC_MSG_ID_QUONTA_##name, #name, level, prefix, payload, rec \
    }

// One row per command: log level, log prefix, how the payload is treated, and the record message
// to post. A record id of 0 means the IPC thread completes the command without a plain post. Ids
// must be unique, since the lookup takes the first match. A new command needs a row, and a new
// payload kind also needs a case in HandlePayload.
const RECORD_IPC_ROUTE kRoutes[] = {
    R(ENCODING_START, 2, 0, RECORD_IPC_CONFIG, RECORD_MSG_ID_QUONTA_ENCODING_START),
    R(ENCODING_STOP, 1, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_STOP),
    R(ENCODING_SLEEP_STOP, 1, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_SLEEP_STOP),
    R(ENCODING_DRIVE_START, 1, 0, RECORD_IPC_CONFIG, RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_START),
    R(ENCODING_PARK_START, 1, 0, RECORD_IPC_CONFIG, RECORD_MSG_ID_QUONTA_ENCODING_PARK_START),
    R(ENCODING_POWEROFF_STOP, 1, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_POWEROFF_STOP),
    R(ENCODING_RESTART, 1, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_RESTART),
    R(ENCODING_LIVE_START, 2, 0, RECORD_IPC_CONFIG, RECORD_MSG_ID_QUONTA_ENCODING_LIVE_START),
    R(ENCODING_LIVE_STOP, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_LIVE_STOP),
    R(ENCODING_PARK_TO_DRIVE, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_PARK_TO_DRIVE),
    R(ENCODING_DRIVE_TO_PARK, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_TO_PARK),
    R(ENCODING_DRIVE_TO_PARK_SAVE_START, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_PARK_SAVE_START),
    R(ENCODING_DRIVE_RESTART, 2, 0, RECORD_IPC_CONFIG_RAW, RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_RESTART),
    R(ENCODING_PARK_RESTART, 2, 0, RECORD_IPC_CONFIG_RAW, RECORD_MSG_ID_QUONTA_ENCODING_PARK_RESTART),
    R(ENCODING_CLOCK_UP, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_CLOCK_UP),
    R(ENCODING_CLOCK_DOWN, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_CLOCK_DOWN),
    R(ENCODING_PARK_TIMELAPSE_LOOP_RECORDING_STOP, 2, 0, RECORD_IPC_NONE,
      RECORD_MSG_ID_QUONTA_ENCODING_PARK_TIMELAPSE_LOOP_RECORDING_STOP),
    R(ENCODING_DRIVE_RECORD_TO_READY, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_RECORD_TO_READY),
    R(ENCODING_DRIVE_READY_TO_RECORD, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_DRIVE_READY_TO_RECORD),
    R(ENCODING_MOTION_RECORD_TO_READY, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_MOTION_RECORD_TO_READY),
    R(ENCODING_MOTION_READY_TO_RECORD, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_MOTION_READY_TO_RECORD),
    R(ENCODING_TIMELAPSE_RECORD_TO_READY, 2, 0, RECORD_IPC_NONE,
      RECORD_MSG_ID_QUONTA_ENCODING_TIMELAPSE_RECORD_TO_READY),
    R(ENCODING_TIMELAPSE_READY_TO_RECORD, 2, 0, RECORD_IPC_NONE,
      RECORD_MSG_ID_QUONTA_ENCODING_TIMELAPSE_READY_TO_RECORD),
    R(NO_ENCODING_LIVE_START, 2, 0, RECORD_IPC_CONFIG_RAW, RECORD_MSG_ID_QUONTA_NO_ENCODING_LIVE_START),
    R(NO_ENCODING_LIVE_STOP, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_NO_ENCODING_LIVE_STOP),
    R(ENCODING_BITRATE_MODE_ON, RECORD_IPC_NO_LOG, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_BITRATE_MODE_ON),
    R(ENCODING_BITRATE_MODE_OFF, RECORD_IPC_NO_LOG, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_BITRATE_MODE_OFF),
    R(ENCODING_GSENSOR, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_GSENSOR),
    R(ENCODING_MANUAL, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_MANUAL),
    R(ENCODING_MOTION, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_MOTION),
    R(ENCODING_SNAPSHOT, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_SNAPSHOT),
    R(ENCODING_HIGH_PRIORITY_GSENSOR, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_HIGH_PRIORITY_GSENSOR),
    R(ENCODING_HIGH_PRIORITY_MANUAL, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_HIGH_PRIORITY_MANUAL),
    R(ENCODING_EVENT_STOP, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_EVENT_STOP),
    R(ENCODING_PARKEVTAI, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_PARKEVTAI),
    R(ENCODING_PIP_TYPE_CHANGE, 2, 0, RECORD_IPC_PIP, RECORD_MSG_ID_QUONTA_ENCODING_PIP_TYPE_CHANGE),
    R(ENCODING_PIP_POSITION_CHANGE, 2, 0, RECORD_IPC_PIP, RECORD_MSG_ID_QUONTA_ENCODING_PIP_POSITION_CHANGE),
    R(ENCODING_LIVE_DISPLAY_STOP, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_LIVE_DISPLAY_STOP),
    R(ENCODING_LIVE_DISPLAY_START, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_LIVE_DISPLAY_START),
    R(ENCODING_AUDIO_ENCODER_SET, 2, 0, RECORD_IPC_AUDIO, RECORD_MSG_ID_QUONTA_ENCODING_AUDIO_ENCODER_SET),
    R(ENCODING_PREVIEW_ON, RECORD_IPC_NO_LOG, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_PREVIEW_ON),
    R(ENCODING_PREVIEW_OFF, RECORD_IPC_NO_LOG, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_PREVIEW_OFF),
    R(ENCODING_USERDATA_UPDATE, 4, 0, RECORD_IPC_USERDATA, 0),
    R(ENCODING_OFFREASON_UPDATE, 2, 0, RECORD_IPC_OFFREASON, 0),
    R(ENCODING_LDWS_SCALE, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_LDWS_SCALE),
    R(ENCODING_STOPNGO_SCALE, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_STOPNGO_SCALE),
    R(ENCODING_LDWS_START, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_LDWS_START),
    R(ENCODING_LDWS_STOP, RECORD_IPC_NO_LOG, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_LDWS_STOP),
    R(ENCODING_STOPNGO_START, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_STOPNGO_START),
    R(ENCODING_STOPNGO_STOP, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_STOPNGO_STOP),
    R(ENCODING_ADAS_STOP, 2, 0, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENCODING_ADAS_STOP),
    R(ENCODING_ISP_UPDATED, 2, 0, RECORD_IPC_ISP_UPDATED, 0),
    R(ENCODING_FILE_REMOVE, 0, 1, RECORD_IPC_FILE_REMOVE, RECORD_MSG_ID_QUONTA_ENCODING_FILE_REMOVE),
    R(ENCODING_STRM_TYPE_CHANGE, 2, 0, RECORD_IPC_STREAM_CHANGE, RECORD_MSG_ID_QUONTA_WIFI_LIVE_CHANGE),
    R(NETWORK_STREAM_INFO, 0, 1, RECORD_IPC_STREAM_INFO, 0),
    R(NETWORK_VOD_START, 0, 1, RECORD_IPC_VOD_START, 0),
    R(NETWORK_VOD_CHANGEVTRACK, 0, 1, RECORD_IPC_VOD_TRACK, 0),
    R(NETWORK_BOOKMARK_START, RECORD_IPC_NO_LOG, 0, RECORD_IPC_DROP, 0),
    R(NETWORK_SESSION_RESET, 0, 1, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_NETWORK_SESSION_RESET),
    R(TIMER, 4, 0, RECORD_IPC_TIMER, 0),
    R(TEST_RECORD, RECORD_IPC_NO_LOG, 0, RECORD_IPC_TEST_RECORD, 0),
    R(TEST_AUDIO_DUMP, 2, 1, RECORD_IPC_AUDIO_DUMP, 0),
    R(ADAS_FRONT_REGION, 1, 1, RECORD_IPC_ACTIVE, RECORD_MSG_ID_QUONTA_ADAS_FRONT_REGION),
    R(ADAS_REAR_REGION, 1, 1, RECORD_IPC_ACTIVE, RECORD_MSG_ID_QUONTA_ADAS_REAR_REGION),
    R(ENTER_SLEEP, 0, 1, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_ENTER_SLEEP),
    R(EXIT_SLEEP, 0, 1, RECORD_IPC_NONE, RECORD_MSG_ID_QUONTA_EXIT_SLEEP),
    {IPC_MSG_ID_QUONTA_WAKEUP, "WAKEUP", 0, 0, RECORD_IPC_WAKEUP, -1},
};

#undef R

// The one handle behind create, exists and join. It must be joined before the process destroys its
// statics, because destroying a joinable std::thread terminates the program.
std::thread ipcThread;

// The length field comes from the sender, so size checks and variable-length copies use this
// clamped value: a negative length counts as 0 and one beyond the payload array as the array size.
int PayloadLength(const IPC_MSG* msg)
{
    if (msg->length < 0) return 0;
    return msg->length > IPC_MSG_PAYLOAD_SIZE ? IPC_MSG_PAYLOAD_SIZE : msg->length;
}

// Copies at most the block's size; the rest of the block keeps its content.
void CopyInto(void* block, int blockSize, const IPC_MSG* msg)
{
    const int n = PayloadLength(msg);
    memcpy(block, msg->payload, n < blockSize ? n : blockSize);
}

// A command whose payload cannot hold the field it carries is refused whole.
bool HasBytes(const IPC_MSG* msg, const RECORD_IPC_ROUTE* r, int needed)
{
    if (PayloadLength(msg) >= needed) return true;
    // Prints the length as it was sent, not the clamped one, so the log shows what the sender
    // claimed.
    RecordLog(-1, "Record ipc msg : IPC_MSG_ID_QUONTA_%s: payload of %d bytes is too short (%d needed)\n", r->name,
              msg->length, needed);
    return false;
}

// A stream record's texts (address, mount, folder, file, encoder, network
// names) must be printable: they are logged and handed on.
bool StreamTextsValid(const IPC_MSG* msg, const RECORD_IPC_ROUTE* r)
{
    NETWORK_INFO n;
    static_assert(sizeof n == RECORD_STREAM_INFO_SIZE, "the stream record is a NETWORK_INFO");
    // Copied into a NETWORK_INFO of its own rather than cast, so the payload's alignment does not
    // matter.
    memcpy(&n, msg->payload, sizeof n);
    if (NetworkInfoTextsValid(n)) return true;
    RecordLog(-1, "Record ipc msg : IPC_MSG_ID_QUONTA_%s: a text that is not printable, refused\n", r->name);
    return false;
}

void LogRoute(const RECORD_IPC_ROUTE* r)
{
    if (r->logLevel == RECORD_IPC_NO_LOG) return;
    RecordLog(r->logLevel, "%sIPC_MSG_ID_QUONTA_%s\n", r->recordPrefix ? "Record ipc msg : " : "ipc msg : ", r->name);
}

// A whole stream record with printable texts becomes the recorder's stream
// record; false (nothing kept) otherwise.
bool TakeStreamInfo(const IPC_MSG* msg, const RECORD_IPC_ROUTE* r)
{
    // The order matters: the size test has to pass before the text test reads all 480 bytes. Both
    // come before the copy, so a refused command leaves the previous stream record in place.
    if (!HasBytes(msg, r, RECORD_STREAM_INFO_SIZE) || !StreamTextsValid(msg, r)) return false;
    LogRoute(r);
    CopyInto(RecordGetStreamInfo(), RECORD_STREAM_INFO_SIZE, msg);
    return true;
}

// Runs on the IPC thread. The user-data, alive and running ticks are served here; the three
// automatic-test ticks are only passed on, because those rules belong to the record thread.
void HandleTimer(const IPC_MSG* msg)
{
    // Matches no timer, so a payload without an id would end in the default case.
    int32_t timerId = -1;
    if (PayloadLength(msg) >= 4) memcpy(&timerId, msg->payload, 4);
    QUONTA_INFO* q = RecordGetInfo();
    switch (timerId) {
        case RECORD_TIMER_ID_USERDATA:
            if (q->userDataEnable) {
                // A timer tick brings no sample of its own, so the pipeline is given a record of
                // 74 zero bytes.
                uint8_t sample[RECORD_USERDATA_SIZE] = {0};
                RecordSetUserData(nullptr, 0);
                RECORD_PZR_PutUserData(sample);
            } else {
                RecordLog(4, "User Data received. but it's disable.\n");
            }
            break;
        case RECORD_TIMER_ID_ALIVE: {
            int32_t block[4];
            const int32_t* ctx = RecordGetCapErrContext();
            // Other threads may be writing these words. Each one is loaded whole, but the four are
            // not a snapshot of a single moment. The local block also keeps the send from reading
            // the shared array.
            for (int i = 0; i < 4; ++i) block[i] = __atomic_load_n(&ctx[i], __ATOMIC_RELAXED);
            RecordSendTarskData(IPC_MSG_ID_TARSK_ENCODING_ALIVE, block, sizeof(block));
            break;
        }
        case RECORD_TIMER_ID_AUTO_START_STOP:
            RecordPost(RECORD_MSG_ID_QUONTA_AUTO_START_STOP);
            break;
        case RECORD_TIMER_ID_AUTO_EVENT:
            RecordPost(RECORD_MSG_ID_QUONTA_AUTO_EVENT);
            break;
        case RECORD_TIMER_ID_AUTO_DRIVE_PARK:
            RecordPost(RECORD_MSG_ID_QUONTA_AUTO_DRIVE_PARK);
            break;
        case RECORD_TIMER_ID_RUNNING:
            RecordLog(0, "Record run. it's not dead\n");
            RecordSendTarskInfo(IPC_MSG_ID_TARSK_ENCODING_RUNNING);
            break;
        default:
            RecordLog(-1, "Record ipc TIMER event : Not used TIMER event - %ld\n", static_cast<long>(timerId));
            break;
    }
}

// What RecordIpcHandle has left to do: nothing after REFUSED, post the route's record id after
// POST, or just return that id after POSTED because the message has already gone.
enum Outcome { REFUSED, POST, POSTED };

// Stores or forwards the payload; the record message is posted by the caller after this returns
// and its guards are released. Most refusals come from a length check made before anything is
// written. In rows whose record id is 0, POST simply means done.
Outcome HandlePayload(const RECORD_IPC_ROUTE* r, const IPC_MSG* msg)
{
    // Pending takes settings for the record thread to apply when it gets the message; active is
    // the block in use now. The ADAS part goes straight to active, and the off reason goes to
    // both.
    QUONTA_INFO* pending = RecordGetPendingInfo();
    QUONTA_INFO* active = RecordGetInfo();
    switch (r->payload) {
        // Neither kind reads the payload. They differ in their rows: the DROP row has record id 0,
        // so that command ends here.
        case RECORD_IPC_NONE:
        case RECORD_IPC_DROP:
            LogRoute(r);
            return POST;
        case RECORD_IPC_CONFIG:
        case RECORD_IPC_CONFIG_RAW: {
            // The whole block or nothing: a part would leave the rest of an
            // older configuration behind it.
            if (!HasBytes(msg, r, QUONTA_INFO_SIZE)) return REFUSED;
            LogRoute(r);
            // Keeps other threads from seeing the block half replaced. It is released on return,
            // before the record message is posted.
            RecordInfoGuard guard;
            CopyInto(pending, sizeof(*pending), msg);
            // CONFIG replaces the sender's version text with "0.20", which the format makes from
            // 0, 2 and 0. CONFIG_RAW keeps the text as it was received.
            if (r->payload == RECORD_IPC_CONFIG)
                snprintf(pending->version, sizeof(pending->version), "%d.%d%d", 0, 2, 0);
            return POST;
        }
        case RECORD_IPC_ACTIVE: {
            // Only the ADAS part: the block also holds the recorder's own
            // record, event and snapshot status, which a region command must
            // not overwrite.
            if (!HasBytes(msg, r, offsetof(QUONTA_INFO, adasParam) + sizeof(QUONTA_ADAS_PARAM))) return REFUSED;
            LogRoute(r);
            RecordInfoGuard guard;
            active->adas = msg->payload[offsetof(QUONTA_INFO, adas)];
            memcpy(&active->adasParam, msg->payload + offsetof(QUONTA_INFO, adasParam), sizeof(QUONTA_ADAS_PARAM));
            return POST;
        }
        case RECORD_IPC_PIP: {
            if (!HasBytes(msg, r, offsetof(QUONTA_INFO, pip) + sizeof(QUONTA_PIP))) return REFUSED;
            QUONTA_INFO work;
            memcpy(&work, msg->payload, sizeof(work));
            RecordLog(2, "ipc msg : IPC_MSG_ID_QUONTA_%s(pipType:%d,pipPosition:%d)\n", r->name, work.pip.pipType,
                      work.pip.pipPosition);
            RecordInfoGuard guard;
            // Only the picture-in-picture fields are taken over; the other pending settings stay
            // as an earlier command left them.
            pending->pip.pipType = work.pip.pipType;
            pending->pip.pipPosition = work.pip.pipPosition;
            pending->pip.front = work.pip.front;
            for (int i = 0; i < 3; ++i) pending->pip.rear[i] = work.pip.rear[i];
            return POST;
        }
        case RECORD_IPC_AUDIO: {
            // The needed length ends with the one-byte micMute field.
            if (!HasBytes(msg, r, offsetof(QUONTA_INFO, micMute) + 1)) return REFUSED;
            RecordInfoGuard guard;
            pending->micVolume = msg->payload[offsetof(QUONTA_INFO, micVolume)];
            pending->micMute = msg->payload[offsetof(QUONTA_INFO, micMute)];
            // Logged while the guard is still held, because it prints the pending fields and not
            // local copies.
            RecordLog(2, "ipc msg : IPC_MSG_ID_QUONTA_%s(volume:%d,mute:%d)\n", r->name, pending->micVolume,
                      pending->micMute);
            return POST;
        }
        case RECORD_IPC_USERDATA: {
            RecordLog(4, "ipc msg : IPC_MSG_ID_QUONTA_%s(%d)\n", r->name, msg->length);
            // The record thread rewrites the active block when recording
            // starts and stops, while samples keep coming.
            bool enabled = false;
            {
                RecordInfoGuard guard;
                // Copied out so that the guard is released before the pipeline call below.
                enabled = active->userDataEnable != 0;
            }
            if (enabled) {
                uint8_t sample[RECORD_USERDATA_SIZE];
                RecordSetUserData(msg->payload, PayloadLength(msg));
                // The pipeline gets the stored record, copied out whole, instead of the payload,
                // so it is handed 74 bytes whatever length the command had.
                RecordCopyUserData(sample);
                RECORD_PZR_PutUserData(sample);
            } else {
                RecordLog(4, "User Data received. but it's disable.\n");
            }
            return POST;
        }
        case RECORD_IPC_OFFREASON: {
            if (!HasBytes(msg, r, offsetof(QUONTA_INFO, offReason) + 1)) return REFUSED;
            const uint8_t reason = msg->payload[offsetof(QUONTA_INFO, offReason)];
            RecordLog(2, "ipc msg : IPC_MSG_ID_QUONTA_%s(reason:%d)\n", r->name, reason);
            // One guard covers both writes, so a reader holding the lock sees the same reason in
            // both blocks.
            RecordInfoGuard guard;
            active->offReason = reason;
            pending->offReason = reason;
            return POST;
        }
        case RECORD_IPC_ISP_UPDATED:
            LogRoute(r);
            // The command is only a notice: its payload is ignored and the information is read
            // again here.
            RecordReadIspVersion(0);
            return POST;
        case RECORD_IPC_FILE_REMOVE: {
            // Eight bytes come before the path, so 9 is the least that holds any of it.
            if (!HasBytes(msg, r, 9)) return REFUSED;
            // Zeroed first because CopyInto leaves the tail alone: a payload of 20 bytes fills 12
            // bytes of path, and the zeros after them end the string.
            uint8_t record[RECORD_FILE_RECORD_SIZE] = {0};
            CopyInto(record, sizeof(record), msg);
            // A payload that fills all 136 bytes might have no terminator. Forcing the last byte
            // to 0 limits the path to 127 characters.
            record[sizeof(record) - 1] = 0;
            if (!NetFieldTextValid(reinterpret_cast<char*>(record) + 8, sizeof(record) - 8)) {
                RecordLog(-1, "Record ipc msg : IPC_MSG_ID_QUONTA_%s: a path that is not printable, refused\n",
                          r->name);
                return REFUSED;
            }
            RecordLog(0, "Record ipc msg : IPC_MSG_ID_QUONTA_%s:%s\n", r->name, reinterpret_cast<char*>(record) + 8);
            RecordFileRemoveCommand(r->recordId, record);
            // Returning POST would make RecordIpcHandle post the same id a second time, without
            // the record.
            return POSTED;  // it went with its record
        }
        case RECORD_IPC_STREAM_CHANGE:
            return TakeStreamInfo(msg, r) ? POST : REFUSED;
        case RECORD_IPC_STREAM_INFO: {
            if (!TakeStreamInfo(msg, r)) return REFUSED;
            const uint8_t* s = RecordGetStreamInfo();
            int32_t port, video;
            // Copied by memcpy because the record is a plain byte array, with no promise of
            // alignment for an int32_t.
            memcpy(&port, s + 32, 4);
            memcpy(&video, s + 272, 4);
            // The precisions bound the two texts even if they have no terminator: the address
            // fills bytes 0 to 31 at most, and the port begins at byte 32.
            RecordLog(0, "ip:%.32s, port:%d, mount:%.16s, video:%d\n", reinterpret_cast<const char*>(s), port,
                      reinterpret_cast<const char*>(s) + 52, video);
            return POST;
        }
        case RECORD_IPC_VOD_START:
            if (!TakeStreamInfo(msg, r)) return REFUSED;
            // The stored copy is forwarded, after its texts have passed the check. The row's
            // record id is 0, so the record thread is not told.
            RecordSendIpcData(IPC_MSG_TYPE_STREAMER, IPC_MSG_ID_STREAMER_STARTVOD, RECORD_STREAM_INFO_SIZE,
                              RecordGetStreamInfo());
            return POST;
        case RECORD_IPC_VOD_TRACK:
            if (!HasBytes(msg, r, 4)) return REFUSED;
            LogRoute(r);
            // Exactly four bytes are forwarded, however long the payload is, and nothing is kept
            // in the stream record.
            RecordSendIpcData(IPC_MSG_TYPE_STREAMER, IPC_MSG_ID_STREAMER_CHANGEVODTRACK, 4, msg->payload);
            return POST;
        case RECORD_IPC_TIMER:
            if (!HasBytes(msg, r, 4)) return REFUSED;
            RecordLog(4, "ipc msg : IPC_MSG_ID_QUONTA_TIMER\n");
            HandleTimer(msg);
            return POST;
        case RECORD_IPC_TEST_RECORD:
            // The length is not tested here; the step handler gets the clamped length, which may
            // be 0.
            RecordTestRecordSteps(msg->payload, PayloadLength(msg));
            return POST;
        case RECORD_IPC_AUDIO_DUMP: {
            LogRoute(r);
            char name[32];
            memset(name, 0, sizeof(name));
            // A name longer than the buffer is not cut to fit. The dump is skipped, and with
            // record id 0 nothing is posted either.
            if (PayloadLength(msg) > static_cast<int>(sizeof(name))) {
                RecordLog(-1, "IPC_MSG_ID_QUONTA_TEST_AUDIO_DUMP: %d is wrong???\n", msg->length);
                return POST;
            }
            memcpy(name, msg->payload, PayloadLength(msg));
            // A payload of exactly 32 bytes loses its last character to the terminator, leaving
            // 31.
            name[sizeof(name) - 1] = 0;
            if (!NetFieldTextValid(name)) {
                RecordLog(
                    -1, "Record ipc msg : IPC_MSG_ID_QUONTA_TEST_AUDIO_DUMP: a name that is not printable, refused\n");
                return REFUSED;
            }
            RecordLog(0, "Record ipc msg : IPC_MSG_ID_QUONTA_TEST_AUDIO_DUMP [%s]\n", name);
            RecordTestAudioDump(name);
            return POST;
        }
        case RECORD_IPC_WAKEUP:
            return POST;
    }
    return POST;
}

}  // namespace

// Searches the table row by row. Returns null for an id without a route; otherwise the row is
// static and stays valid for the life of the process.
const RECORD_IPC_ROUTE* RecordIpcRoute(int ipcId)
{
    for (const RECORD_IPC_ROUTE& r : kRoutes)
        if (r.ipcId == ipcId) return &r;
    return nullptr;
}

// Returns the record id that was posted, 0 if the command was unknown, refused or completed here,
// and -1 for the wake-up that ends the thread.
int RecordIpcHandle(const IPC_MSG* msg)
{
    const RECORD_IPC_ROUTE* r = RecordIpcRoute(msg->id);
    if (!r) {
        RecordLog(-1, "Record ipc msg : Unknown msg : %ld\n", static_cast<long>(msg->id));
        return 0;
    }
    const Outcome done = HandlePayload(r, msg);
    if (done == REFUSED) return 0;
    if (done == POSTED) return r->recordId;
    // Tested ahead of the plain post below, which would skip this row because its record id is -1.
    if (r->payload == RECORD_IPC_WAKEUP) {
        // Both threads end: the record thread first learns of it here.
        RecordPost(-1);
        // Takes effect once this handler returns: RecordServe tests the flag before it receives
        // again.
        RecordSetIpcRun(0);
        return -1;
    }
    // Rows with record id 0 have nothing for the record thread.
    if (r->recordId > 0) RecordPost(r->recordId);
    return r->recordId;
}

// The loop tests its flag only between receives, and the receive waits for a message. Clearing the
// flag from another thread therefore does not end the loop while it waits; the wake-up command
// both arrives as a message and clears the flag.
void* IPCRecordInterfaceThread(void*)
{
    RecordServe("IPC Record Thread", RecordIpcRunning, IPCMessageReceiveBlocked, IPC_MSG_TYPE_QUONTA,
                [](IPC_MSG* msg) { RecordIpcHandle(msg); });
    return nullptr;
}

// Turns the starter's 0 for success into true.
bool RecordIpcThreadCreate(void)
{
    return BBStartNamedThread(ipcThread, "IPCRecord", [] { IPCRecordInterfaceThread(nullptr); }) == 0;
}

// Tells whether there is a thread to join, not whether it still runs: this stays true after the
// loop has ended, until the join.
bool RecordIpcThreadExists(void)
{
    return ipcThread.joinable();
}

// Does nothing if no thread was started or it was joined before. Otherwise it waits for the loop
// to end, so the stop must already be under way, and it must not be called from the IPC thread,
// which cannot join itself.
void RecordIpcThreadJoin(void)
{
    if (ipcThread.joinable()) ipcThread.join();
}
