// The player's IPC thread (type 3000): every request of the GUI, the
// supervisor's commands, the timer ticks and the engine's events; the
// senders of the reports; the timer callback; the teardown of the thread.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include "bbclock.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "player_control.h"
#include "player_vp.h"
#include "system_msg.h"
#include "zevplayer.h"

namespace {

// IpcThread tests this before each receive. It is cleared by the thread itself when
// PlayerIpcHandle returns false, or from outside by PlayerIpcThreadStop; clearing it does not
// interrupt a receive that is already blocked.
std::atomic<int> g_ipcRun{0};
std::thread g_ipcThread;
// Set once the thread has been created and cleared by PlayerIpcThreadStop, not by the loop's own
// end. A loop that finished by itself still counts as existing until it is joined.
std::atomic<bool> g_ipcExists{false};

constexpr int kTarskPayload = 74;

// A payload copied into its destination only up to the destination's size;
// what it lacks stays zero.
void CopyPayload(const IPC_MSG& msg, void* dst, size_t size)
{
    std::memset(dst, 0, size);
    // The sign is tested before the cast, since a negative length turned into size_t would become
    // huge and pass for a full payload. Eight bytes sent for a four-byte destination are cut to
    // four.
    const size_t n = msg.length > 0 ? std::min(size_t(msg.length), size) : 0;
    std::memcpy(dst, msg.payload, n);
}

// The zero fill in CopyPayload makes an empty payload read as 0, so a TIMER request without a
// value is handled as timer 0.
int32_t PayloadInt(const IPC_MSG& msg)
{
    int32_t v = 0;
    CopyPayload(msg, &v, sizeof v);
    return v;
}

// One message of `type` and `id` with `length` bytes of `data`: the send's result.
int SendIpc(int type, int id, const void* data, int length)
{
    IPC_MSG msg;
    IPCMessageFill(&msg, type, id, data, length);
    return IPCMessageSend(&msg);
}

// The names of the requests in the lines, after "IPC_MSG_ID_FENWIK_".
struct RequestName {
    int id;
    const char* name;
};
// The id and its printed name come from the same token, so the two cannot drift apart.
#define NAMED(ID)                   \
    {                               \
        IPC_MSG_ID_FENWIK_##ID, #ID \
    }
// Holds the requests whose line has no value. Those logged with a number or a zoom block are named
// in PlayerIpcHandle itself; an id in neither place prints as "?".
const RequestName kRequestNames[] = {
    NAMED(END),       NAMED(RESET),    NAMED(POWER_OFF),  NAMED(TIMER),    NAMED(PLAY),
    NAMED(PAUSE),     NAMED(RESUME),   NAMED(STOP),       NAMED(FF_START), NAMED(FF_STOP),
    NAMED(REW_START), NAMED(REW_STOP), NAMED(PLAYUPDATE), NAMED(THUMB),    NAMED(THREAD_END),
    NAMED(CAPTURE),   NAMED(CB_START), NAMED(CB_STOP),    NAMED(CB_EOS),
};
#undef NAMED

const char* Name(int id)
{
    for (const RequestName& r : kRequestNames)
        if (r.id == id) return r.name;
    return "?";
}

// A stop, end or failure without the resident flag ends the player: the
// exit message carries the report.
bool EndUnlessResident(int report)
{
    // The result tells PlayerIpcHandle whether to go on: true keeps the thread serving requests,
    // false is passed up and ends the IpcThread loop.
    if (PlayerIsResident()) {
        SendVelmoPlayerInfo(report);
        return true;
    }
    // The report is not sent from here. PlayerMain receives it as param1, tears down, and only
    // then sends it on.
    SendPlayerSystemMessageParam(PLAYER_MSG_ID_SYSTEM_EXIT, report);
    return false;
}

void LogZoom(const char* name, const PLAYER_ZOOM_INFO& z)
{
    PlayerLog(1, "ipc msg : IPC_MSG_ID_FENWIK_%s(step:%d,pip:%d,x:%d,y:%d,sw:%d,sh:%d,dw:%d,dh:%d)\n", name, z.step,
              z.pip, z.x, z.y, z.sw, z.sh, z.dw, z.dh);
}

void IpcThread()
{
    PlayerLog(1, "run IPC Player Thread\n");
    while (g_ipcRun.load()) {
        IPC_MSG msg;
        // A result below 1 brings no message, so msg must not be read; the loop goes round and
        // looks at g_ipcRun again.
        if (IPCMessageReceiveBlocked(&msg, IPC_MSG_TYPE_FENWIK) < 1) continue;
        // Taken after the blocking receive and released at the end of each pass. Locked any
        // earlier, an idle thread would keep PlayerMain and PlayerDeinit waiting for as long as no
        // request came.
        std::lock_guard<std::mutex> lock(PlayerLock());
        if (!PlayerIpcHandle(msg)) g_ipcRun = 0;
    }
    PlayerLog(1, "stop IPC Player Thread\n");
}

}  // namespace

// Works in three steps: refuse ids outside the range, log the request, then act on it. IpcThread
// calls it with PlayerLock held, which covers the changes made to the shared record. False means
// that the thread must end, true that the next request may come, even after one that was refused
// or ignored.
bool PlayerIpcHandle(const IPC_MSG& msg)
{
    FENWIK_INFO& info = *PlayerGetInfo();
    const int id = msg.id;
    if (id < IPC_MSG_ID_FENWIK_END || id > IPC_MSG_ID_FENWIK_CB_VTRACK) {
        PlayerLog(-1, "player ipc msg : Unknown msg : %ld\n", long(id));
        return true;
    }
    switch (id) {
        // These return before any logging or action. That is what lets PlayerIpcThreadStop use
        // DECODER_STOP as a plain wake-up.
        case IPC_MSG_ID_FENWIK_DECODER_START:
        case IPC_MSG_ID_FENWIK_DECODER_STOP:
        case 3025:
        case 3026:
            return true;
        // Inside the accepted range but not a request, so it gets the same line as an id outside
        // it.
        case 3030:
            PlayerLog(-1, "player ipc msg : Unknown msg : %ld\n", long(id));
            return true;
        case IPC_MSG_ID_FENWIK_FF:
        case IPC_MSG_ID_FENWIK_REW:
        case IPC_MSG_ID_FENWIK_SEEK:
        case IPC_MSG_ID_FENWIK_PIP_TYPE:
        case IPC_MSG_ID_FENWIK_CB_VTRACK: {
            const char* name = id == IPC_MSG_ID_FENWIK_FF         ? "FF"
                               : id == IPC_MSG_ID_FENWIK_REW      ? "REW"
                               : id == IPC_MSG_ID_FENWIK_SEEK     ? "SEEK"
                               : id == IPC_MSG_ID_FENWIK_PIP_TYPE ? "PIP_TYPE"
                                                                  : "CB_VTRACK";
            PlayerLog(1, "ipc msg : IPC_MSG_ID_FENWIK_%s(%d)\n", name, PayloadInt(msg));
            break;
        }
        case IPC_MSG_ID_FENWIK_ZOOM:
        case IPC_MSG_ID_FENWIK_ZOOM_EXIT: {
            PLAYER_ZOOM_INFO z;
            // This copy serves the log line only; the second switch copies the payload again into
            // the shared record.
            CopyPayload(msg, &z, sizeof z);
            LogZoom(id == IPC_MSG_ID_FENWIK_ZOOM ? "ZOOM" : "ZOOM_EXIT", z);
            break;
        }
        default:
            PlayerLog(id == IPC_MSG_ID_FENWIK_RESET   ? 0
                      : id == IPC_MSG_ID_FENWIK_TIMER ? 4
                                                      : 1,
                      "ipc msg : IPC_MSG_ID_FENWIK_%s\n", Name(id));
            break;
    }

    // Read once, before the request acts. ZOOM, ZOOM_EXIT and PIP_TYPE store their values in any
    // state but apply them only when playStatus is 1 or 2.
    const bool active = info.playStatus == 1 || info.playStatus == 2;
    switch (id) {
        case IPC_MSG_ID_FENWIK_RESET:
            PLAYER_VP_Reset();
            break;
        case IPC_MSG_ID_FENWIK_TIMER:
            PlayerTimerTick(PayloadInt(msg));
            break;
        case IPC_MSG_ID_FENWIK_PLAY: {
            FENWIK_INFO request;
            // A message shorter than the record leaves the remaining paths empty and the remaining
            // numbers 0.
            CopyPayload(msg, &request, sizeof request);
            // Each path printed within its slot, so a slot without its NUL is not read past.
            PlayerLog(-1, "player filepath[0] %.63s, type:%d\n", request.filePath[0], info.playFileType);
            for (int i = 1; i < FENWIK_CHANNELS; ++i)
                if (request.filePath[i][0])
                    PlayerLog(-1, "player filepath[%d] %.63s, type:%d\n", i, request.filePath[i], info.playFileType);
            const int r = PlayerStartPlay(&request);
            PlayerClearEndReported();
            // After a failed start a resident player reports PLAY_ERROR and goes on serving; any
            // other hands the error to the exit message and ends this thread.
            if (r == 0) {
                SendVelmoPlayerInfo(IPC_MSG_ID_VELMO_PLAYER_PLAY_START);
            } else if (!EndUnlessResident(IPC_MSG_ID_VELMO_PLAYER_PLAY_ERROR)) {
                return false;
            }
            break;
        }
        case IPC_MSG_ID_FENWIK_PAUSE:
            // The state changes first and the report follows, because SendVelmoPlayerInfo sends
            // the shared record as it stands at that moment.
            PlayerPause();
            SendVelmoPlayerInfo(IPC_MSG_ID_VELMO_PLAYER_PLAY_PAUSED);
            break;
        case IPC_MSG_ID_FENWIK_RESUME:
            PlayerResume();
            SendVelmoPlayerInfo(IPC_MSG_ID_VELMO_PLAYER_PLAY_RESUME);
            break;
        case IPC_MSG_ID_FENWIK_STOP:
            PlayerStop();
            if (!EndUnlessResident(IPC_MSG_ID_VELMO_PLAYER_PLAY_STOP)) return false;
            break;
        case IPC_MSG_ID_FENWIK_FF:
            // The speed is stored before the call. FF_START makes the same call but leaves the
            // stored speed alone; REW and REW_START are paired the same way.
            info.playSpeed = PayloadInt(msg);
            PlayerFF(0);
            break;
        case IPC_MSG_ID_FENWIK_FF_START:
            PlayerFF(0);
            break;
        case IPC_MSG_ID_FENWIK_FF_STOP:
            PlayerFF(1);
            break;
        case IPC_MSG_ID_FENWIK_REW:
            info.playSpeed = PayloadInt(msg);
            PlayerRew(0);
            break;
        case IPC_MSG_ID_FENWIK_REW_START:
            PlayerRew(0);
            break;
        case IPC_MSG_ID_FENWIK_REW_STOP:
            PlayerRew(1);
            break;
        case IPC_MSG_ID_FENWIK_SEEK:
            PlayerSeek(PayloadInt(msg));
            break;
        case IPC_MSG_ID_FENWIK_ZOOM:
            // Copied straight over the shared zoom block. A short payload sets the missing fields
            // to 0 instead of keeping their old values, so a sender has to fill the whole block.
            CopyPayload(msg, &info.zoom, sizeof info.zoom);
            if (active) PlayerApplyZoom();
            break;
        case IPC_MSG_ID_FENWIK_ZOOM_EXIT:
            CopyPayload(msg, &info.zoom, sizeof info.zoom);
            // Leaving the zoom stores the block as well, but sets the layout again with the
            // current channel count and type instead of applying a zoom.
            if (active) PlayerSetPip(info.chNum, info.pipType);
            break;
        case IPC_MSG_ID_FENWIK_PIP_TYPE:
            info.pipType = PayloadInt(msg);
            // With no channels known yet the type is only remembered.
            if (info.chNum > 0 && active) PlayerSetPip(info.chNum, info.pipType);
            break;
        case IPC_MSG_ID_FENWIK_PLAYUPDATE:
            // The engine's failure comes as this update with its event.
            if (msg.length >= 4 && PayloadInt(msg) == ZEV_EVT_ERR) PlayerEngineFailed();
            break;
        case IPC_MSG_ID_FENWIK_THUMB:
            PLAYER_VP_GetThumbnail(msg.payload, msg.length);
            break;
        case IPC_MSG_ID_FENWIK_THREAD_END:
            // Ends the loop alone: no report and no exit message are sent here.
            return false;
        case IPC_MSG_ID_FENWIK_CAPTURE: {
            char path[PLAYER_CAPTURE_PATH_SIZE];
            CopyPayload(msg, path, sizeof path);
            // The zero fill already ends any path shorter than the buffer, so this is true only
            // when every byte of the buffer is non-zero.
            if (strnlen(path, sizeof path) == sizeof path) {
                // No end inside the path's room: no name to write to.
                PlayerLog(-1, "[ERROR] capture path is not terminated within %d bytes\n", int(sizeof path));
                SendVelmoPlayerInfo(IPC_MSG_ID_VELMO_PLAYER_CAPTURE_FAIL);
                break;
            }
            PlayerCapture(path);
            break;
        }
        case IPC_MSG_ID_FENWIK_CB_EOS:
            PlayerEndOfFile();
            if (!PlayerIsResident()) return false;
            break;
        case IPC_MSG_ID_FENWIK_CB_VTRACK: {
            const int32_t n = PayloadInt(msg);
            // A count out of range leaves the previous chNum in place. Zero is accepted, and
            // PIP_TYPE then stores its value without applying it.
            if (n < 0 || n > FENWIK_CHANNELS) {
                PlayerLog(-1, "[ERROR] channel count %d is outside 0..%d, ignored\n", n, FENWIK_CHANNELS);
                break;
            }
            info.chNum = n;
            break;
        }
        default:  // 3001, 3003, 3027, 3028: logged only
            break;
    }
    return true;
}

int PlayerIpcThreadCreate()
{
    // Must be set before the thread starts, or the new thread could read 0 and leave at once.
    g_ipcRun = 1;
    try {
        g_ipcThread = std::thread(IpcThread);
    } catch (const std::system_error&) {
        // g_ipcExists is still false here, so a later PlayerIpcThreadStop returns without trying
        // to join.
        g_ipcRun = 0;
        PlayerLog(-1, "IPC Player Interface - create error\n");
        return -1;
    }
    g_ipcExists = true;
    PlayerLog(0, "IPC Player Interface - create ok : pid:%d, tid:%ld\n", 0,
              long(static_cast<unsigned long>(g_ipcThread.native_handle())));
    return 0;
}

int PlayerIpcThreadExists()
{
    return g_ipcExists.load() ? 1 : 0;
}

// Must be called without PlayerLock held: the join waits for the thread, and the thread may need
// that lock to finish its current message.
void PlayerIpcThreadStop()
{
    // The exchange lets one caller through; a repeated call, or one without a created thread, does
    // nothing.
    if (!g_ipcExists.exchange(false)) return;
    // Cleared before the wake-up is sent. In the other order the thread could take the message,
    // still read 1 and block again, and the join would not return.
    g_ipcRun = 0;
    SendFenwikMessage(IPC_MSG_ID_FENWIK_DECODER_STOP);  // wakes the blocked receive
    Sleep(1);
    // Needed even if the loop has already ended by itself, since a std::thread stays joinable
    // until joined and destroying it in that state terminates the process.
    if (g_ipcThread.joinable()) g_ipcThread.join();
    PlayerLog(1, "IPC Player Destroy\n");
}

// Does no work on the timer's side: the id is queued, and PlayerTimerTick runs later on the IPC
// thread under PlayerLock.
void PlayerTimerCallback(int timerId)
{
    PlayerLog(4, "IPC_MSG_TYPE_FENWIK - IPC_MSG_ID_FENWIK_TIMER : %d\n", timerId);
    SendFenwikMessageParam(IPC_MSG_ID_FENWIK_TIMER, timerId);
}

void PlayerIpcDrain()
{
    // Teardown calls this after the IPC thread has been joined, so what is still queued, such as
    // late timer ticks, has no other reader in the player.
    IPC_MSG msg;
    while (IPCMessageReceive(&msg, IPC_MSG_TYPE_FENWIK, 1) > 0) PlayerLog(1, "Player ipc msg skip. msg:%d\n", msg.id);
    PlayerLog(1, "Player ipc msg skip end.\n");
}

// --- senders ----------------------------------------------------------------------

int SendVelmoPlayerInfo(int id)
{
    PlayerLog(3, "IPC_MSG_TYPE_VELMO : %d\n", id);
    return SendIpc(IPC_MSG_TYPE_VELMO, id, PlayerGetInfo(), int(sizeof(FENWIK_INFO)));
}

int SendFenwikMessage(int id)
{
    PlayerLog(3, "IPC_MSG_TYPE_FENWIK : %d\n", id);
    return SendIpc(IPC_MSG_TYPE_FENWIK, id, nullptr, 0);
}

int SendFenwikMessageParam(int id, int32_t value)
{
    PlayerLog(3, "IPC_MSG_TYPE_FENWIK : %d, %d\n", id, value);
    // The four bytes are what PayloadInt reads back on the receiving side.
    return SendIpc(IPC_MSG_TYPE_FENWIK, id, &value, int(sizeof value));
}

int SendTarskMessage(int id)
{
    PlayerLog(3, "IPC_MSG_TYPE_TARSK : %d\n", id);
    // The payload is all zeros, so only the id tells one of these messages from another.
    const uint8_t payload[kTarskPayload] = {0};
    return SendIpc(IPC_MSG_TYPE_TARSK, id, payload, int(sizeof payload));
}

int SendPlayerSystemMessage(int id)
{
    SYSTEM_MSG m = {PLAYER_MSG_TYPE_SYSTEM, id, 0, 0, nullptr};
    return SystemMessageSend(&m);
}

int SendPlayerSystemMessageParam(int id, int param)
{
    PlayerLog(3, "PLAYER_MSG_TYPE_SYSTEM : %d\n", id);
    // The parameter arrives as param1 in PlayerMain's loop. The null data pointer means that the
    // loop has nothing to free.
    SYSTEM_MSG m = {PLAYER_MSG_TYPE_SYSTEM, id, param, 0, nullptr};
    return SystemMessageSend(&m);
}
