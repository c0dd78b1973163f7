// The play state machine: play requests with their clamps, the still path,
// speed and the three timers, pause, resume, stop, jumps, seek, zoom,
// layout and capture, and the end of the file.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "bbroot.h"
#include "ipc_ids.h"
#include "module_log.h"
#include "player_control.h"
#include "player_vp.h"
#include "timer_service.h"

namespace {

ModuleLog playerLog("[PLAYER] ", "BB_DEBUG_PLAYER");
// Handed out by PlayerLock and not taken by the functions here, which call one another freely; a
// std::mutex is not recursive, so locking inside one of them would deadlock under the caller's
// lock.
std::mutex g_lock;
FENWIK_INFO g_info;
int g_resident = 0;
int g_fileCount = 0;
// Own copies of the accepted paths, so the engine is given pointers that outlive the request.
char g_slots[FENWIK_CHANNELS][FENWIK_PATH_SIZE];
// Limits the end-of-file report to one until PlayerClearEndReported is called.
bool g_endReported = false;

constexpr int kPositionMs = 1000;
// The delay before a fast-forward or rewind jump. EndStep stops both jump timers, so one request
// makes one jump.
constexpr int kStepMs = 500;

bool Still()
{
    return g_info.playFileType == 1;
}

bool FileExists(const char* unitPath)
{
    struct stat st;
    return stat(BBPath(unitPath).c_str(), &st) == 0;
}

void ReadPosition()
{
    int pos = 0;
    // On failure the last known position stays in the record.
    if (PLAYER_VP_GetPos(&pos) == 0) g_info.playTime = pos;
}

// Zoom `pip` from the layout and the channel count.
int ZoomPip(int pipType, int chNum)
{
    // A layout gets its own value only with enough channels, otherwise 2. Layout 6, for example,
    // gives 7 with three channels and 2 with two.
    switch (pipType) {
        case 1:
        case 3:
            return chNum >= 2 ? 3 : 2;
        case 5:
        case 8:
            return chNum >= 3 ? 3 : 2;
        case 6:
        case 7:
            return chNum >= 3 ? 7 : 2;
        case 10:
            return chNum >= 4 ? 10 : 2;
        case 11:
            return chNum >= 5 ? 11 : 2;
        case 13:
            return chNum >= 5 ? 3 : 2;
        default:
            return 2;
    }
}

// A path slot of a request: NUL-terminated within its 64 bytes, else it is
// no name at all (it would be read past or cut to another name).
bool SlotText(const char (&slot)[FENWIK_PATH_SIZE], size_t* length)
{
    *length = strnlen(slot, FENWIK_PATH_SIZE);
    return *length < FENWIK_PATH_SIZE;
}

// After a fast-forward or rewind jump: the new position reported, back to
// normal play.
void EndStep()
{
    int pos = 0;
    if (PLAYER_VP_GetPos(&pos) == 0) {
        g_info.playTime = pos;
        // Set before the report, because the record is sent whole and should already show normal
        // speed.
        g_info.playSpeed = 1;
        SendVelmoPlayerInfo(IPC_MSG_ID_VELMO_PLAYER_UPDATE);
    }
    // Covers a failed position read too, where no report goes out but normal play still resumes.
    g_info.playSpeed = 1;
    StartTimer(PLAYER_TIMER_ID_POSITION, kPositionMs);
    KillTimer(PLAYER_TIMER_ID_FF);
    KillTimer(PLAYER_TIMER_ID_REW);
}

}  // namespace

std::mutex& PlayerLock()
{
    return g_lock;
}

void PlayerLog(int level, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    playerLog.Write(level, fmt, ap);
    va_end(ap);
}

void PlayerLogInit()
{
    playerLog.Init();
}

void PlayerLogDeinit()
{
    playerLog.Deinit();
}

FENWIK_INFO* PlayerGetInfo()
{
    return &g_info;
}

int PlayerIsResident()
{
    return g_resident;
}

int PlayerIdle()
{
    return 0;
}

void PlayerInfoInit()
{
    std::memset(&g_info, 0, sizeof g_info);
    // Minor and patch follow each other without a dot: 0, 2, 0 gives "0.20".
    std::snprintf(g_info.version, sizeof g_info.version, "%d.%d%d", PLAYER_VERSION_MAJOR, PLAYER_VERSION_MINOR,
                  PLAYER_VERSION_PATCH);
    std::memset(g_slots, 0, sizeof g_slots);
    g_fileCount = 0;
    g_resident = 1;
    PLAYER_VP_Init();
}

void PlayerClearEndReported()
{
    g_endReported = false;
}

// Checks and copies the request into g_info, then starts the engine. The return value alone does
// not tell whether a play runs: a refused request and failed media info also return 0. playStatus
// and errorStatus hold the outcome: errorStatus 1 for a missing file, 2 for an engine failure on a
// video.
int PlayerStartPlay(const FENWIK_INFO* request)
{
    // A video that plays refuses a new play before anything is touched.
    if (request->playFileType != 1 && g_info.playStatus != 0) {
        PlayerLog(-1, "[ERROR] already playing status (type:%d, stat:%d). Stop first!\n", request->playFileType,
                  g_info.playStatus);
        return 0;
    }
    g_fileCount = 0;
    bool missing = false;
    for (int i = 0; i < FENWIK_CHANNELS; ++i) {
        size_t length = 0;
        const bool named = SlotText(request->filePath[i], &length);
        // An empty slot is an unused channel, not a missing file.
        if (named && length == 0) {
            std::memset(g_slots[i], 0, sizeof g_slots[i]);
            continue;
        }
        if (!named || !FileExists(request->filePath[i])) {
            // The precision bounds the print, since a slot without a NUL would otherwise be read
            // past its end.
            PlayerLog(-1, "[ERROR] %.*s No such file!\n", int(length), request->filePath[i]);
            // The loop goes on, so that each missing name is logged before the request fails as a
            // whole.
            missing = true;
            std::memset(g_slots[i], 0, sizeof g_slots[i]);
            continue;
        }
        std::memcpy(g_slots[i], request->filePath[i], length + 1);
        ++g_fileCount;
    }
    if (missing) {
        g_info.playStatus = 0;
        g_info.errorStatus = 1;
        return -1;
    }
    g_info.playFileType = request->playFileType;

    // Values out of range fall back to a default, not to the nearest limit: speed 9 becomes 1,
    // pipPos 4 becomes 1 and pipType 14 becomes 2.
    g_info.playSpeed = request->playSpeed < -4 || request->playSpeed > 4 ? 1 : request->playSpeed;
    g_info.pipPos = request->pipPos < 0 || request->pipPos > 3 ? 1 : request->pipPos;
    g_info.pipType = request->pipType < 0 || request->pipType > 13 ? 2 : request->pipType;
    g_info.zoom = request->zoom;
    if (g_info.zoom.step < 0 || g_info.zoom.step > 2) g_info.zoom.step = 0;
    // The request's own pip is not used. For a video it is worked out again once the channel count
    // is known.
    g_info.zoom.pip = 2;
    // Set before the engine starts because PlayerSeek, used below for a rewind, moves only a play
    // whose status is 1. The video's failure paths set it back to 0.
    g_info.playStatus = 1;
    g_info.errorStatus = 0;

    const char* paths[FENWIK_CHANNELS] = {g_slots[0], g_slots[1], g_slots[2], g_slots[3]};
    if (Still()) {
        // A still has no position or length, and shows one channel in layout 2 whatever was
        // requested.
        g_info.playTime = 0;
        g_info.totalTime = 0;
        g_info.playSpeed = 1;
        g_info.chNum = 1;
        g_info.pipType = 2;
        const char* first[FENWIK_CHANNELS] = {g_slots[0], "", "", ""};
        PLAYER_VP_SetMedia(first, g_fileCount, 1);
        const int r = PLAYER_VP_Play(1, 2, 1);
        if (r != 0) PlayerLog(-1, "PLAYER_VP_Play (%s) error\n", g_slots[0]);
        // A timer left from a video would go on reporting a position or make a jump on the still.
        KillTimer(PLAYER_TIMER_ID_POSITION);
        KillTimer(PLAYER_TIMER_ID_FF);
        KillTimer(PLAYER_TIMER_ID_REW);
        return r;
    }

    PLAYER_VP_SetMedia(paths, g_fileCount, 0);
    int chNum = 0, total = 0;
    if (!PLAYER_VP_GetMediaInfo(g_fileCount, &chNum, g_info.chWidth, g_info.chHeight, &total)) {
        PlayerLog(-1, "VP Init error\n");
        g_info.playStatus = 0;
        g_info.errorStatus = 2;
        return 0;
    }
    g_info.chNum = chNum;
    g_info.totalTime = total;
    g_info.zoom.pip = ZoomPip(g_info.pipType, g_info.chNum);

    // The zoom is handed over ahead of the play, and needs the pip and channel sizes filled in
    // just above. The last argument of PLAYER_VP_Play is then 0; it is 1 when no zoom is set.
    if (g_info.zoom.step >= 1) PlayerApplyZoom();
    const int r = PLAYER_VP_Play(g_info.chNum, g_info.pipType, g_info.zoom.step == 0 ? 1 : 0);
    if (r != 0 || g_info.chNum == 0) {
        PlayerLog(-1, "PLAYER_VP_Play error. ret:%d, chNum:%d\n", r, g_info.chNum);
        g_info.playStatus = 0;
        g_info.errorStatus = 2;
        return r;
    }

    int value = 0;
    // The two calls report success in opposite ways: PLAYER_VP_GetLen with non-zero,
    // PLAYER_VP_GetPos with 0.
    if (PLAYER_VP_GetLen(&value)) {
        g_info.totalTime = value;
    } else {
        g_info.totalTime = 0;
        PlayerLog(-1, "PLAYER_VP_GetLen error. totalTime:%d\n", g_info.totalTime);
    }
    if (PLAYER_VP_GetPos(&value) == 0) {
        g_info.playTime = value;
    } else {
        g_info.playTime = 0;
        PlayerLog(-1, "PLAYER_VP_GetPos error. playTime:%d\n", g_info.playTime);
    }

    // A rewind request starts one second before the end.
    if (g_info.playSpeed < 1) {
        if (g_info.totalTime > 1000) {
            g_info.playTime = g_info.totalTime - 1000;
            PlayerLog(0, "Rewind play. speed:%d, time:%d/%d\n", g_info.playSpeed, g_info.playTime, g_info.totalTime);
            PlayerSeek(g_info.playTime);
        } else {
            g_info.playSpeed = 1;
        }
    }
    PlayerSetSpeed(g_info.playSpeed);
    return 0;
}

// Chooses which one of the three timers runs: position for -1 to 1, fast-forward from 2 up, rewind
// from -2 down. The speed is not stored here; callers pass the one in g_info, and PlayerTimerTick
// reads it from there when the timer fires.
void PlayerSetSpeed(int32_t speed)
{
    PlayerLog(1, "speed set:%d\n", speed);
    if (speed >= -1 && speed <= 1) {
        StartTimer(PLAYER_TIMER_ID_POSITION, kPositionMs);
        // Asked before the timers are killed, as afterwards a cancelled jump could no longer be
        // told from normal play.
        if (IsTimerStart(PLAYER_TIMER_ID_FF) || IsTimerStart(PLAYER_TIMER_ID_REW)) {
            std::printf("[%s] Keep normal playing \33[33m(FF or REW was canceled)\33[0m\n", "fenwik");
            std::fflush(stdout);
        }
        KillTimer(PLAYER_TIMER_ID_FF);
        KillTimer(PLAYER_TIMER_ID_REW);
        ReadPosition();
        SendVelmoPlayerInfo(IPC_MSG_ID_VELMO_PLAYER_UPDATE);
    } else if (speed >= 2) {
        KillTimer(PLAYER_TIMER_ID_POSITION);
        KillTimer(PLAYER_TIMER_ID_REW);
        StartTimer(PLAYER_TIMER_ID_FF, kStepMs);
    } else {
        KillTimer(PLAYER_TIMER_ID_POSITION);
        KillTimer(PLAYER_TIMER_ID_FF);
        StartTimer(PLAYER_TIMER_ID_REW, kStepMs);
    }
}

void PlayerTimerTick(int timerId)
{
    // Jumps are computed in 64 bits: a stored speed may be any int32.
    const int64_t target = int64_t(g_info.playTime) + int64_t(g_info.playSpeed) * 1000;
    switch (timerId) {
        case PLAYER_TIMER_ID_POSITION:
            // While paused the stored time is sent again without asking the engine, so the reports
            // keep coming.
            if (g_info.playStatus == 2) {
                SendVelmoPlayerInfo(IPC_MSG_ID_VELMO_PLAYER_UPDATE);
            } else {
                int pos = 0;
                if (PLAYER_VP_GetPos(&pos) == 0) {
                    g_info.playTime = pos;
                    SendVelmoPlayerInfo(IPC_MSG_ID_VELMO_PLAYER_UPDATE);
                }
            }
            PlayerLog(3, "speed : %d, %02d/%02d\n", g_info.playSpeed, g_info.playTime, g_info.totalTime);
            break;
        case PLAYER_TIMER_ID_FF:
            PlayerLog(3, "FF speed : %d, %02d/%02d\n", g_info.playSpeed, g_info.playTime, g_info.totalTime);
            // A jump that lands exactly on the end counts as past it: from 58000 of 60000 at speed
            // 2 the target is 60000, and the play ends.
            if (target >= g_info.totalTime) {
                PlayerLog(-1, "ipc msg : PLAYER_TIMER_ID_FF. play time is over total time.\n");
                KillAllTimer();
                PlayerStop();
                PlayerEndOfFile();
                break;
            }
            KillTimer(PLAYER_TIMER_ID_FF);
            KillTimer(PLAYER_TIMER_ID_REW);
            // The engine takes the distance, not the target: at speed 4 from 10000 the target is
            // 14000 and 4000 is passed.
            PLAYER_VP_FF(1, int(target - g_info.playTime), 0);
            EndStep();
            break;
        case PLAYER_TIMER_ID_REW:
            PlayerLog(3, "REW speed : %d, %02d/%02d\n", g_info.playSpeed, g_info.playTime, g_info.totalTime);
            // A rewind that reaches the start does not end the play: it goes to 0 and continues at
            // normal speed.
            if (target <= 0) {
                PlayerLog(-1, "ipc msg : PLAYER_TIMER_ID_REW. play time is zero.\n");
                g_info.playTime = 0;
                KillTimer(PLAYER_TIMER_ID_FF);
                KillTimer(PLAYER_TIMER_ID_REW);
                PLAYER_VP_Seek(0);
                g_info.playSpeed = 1;
                SendVelmoPlayerInfo(IPC_MSG_ID_VELMO_PLAYER_UPDATE);
                StartTimer(PLAYER_TIMER_ID_POSITION, kPositionMs);
                KillTimer(PLAYER_TIMER_ID_FF);
                KillTimer(PLAYER_TIMER_ID_REW);
                break;
            }
            KillTimer(PLAYER_TIMER_ID_REW);
            KillTimer(PLAYER_TIMER_ID_FF);
            // The distance is negative here: at speed -3 from 10000 the target is 7000 and -3000
            // is passed.
            PLAYER_VP_Rewind(1, int(target - g_info.playTime), 0);
            EndStep();
            break;
        default:
            PlayerLog(-1, "ipc msg : Not used TIMER event : %ld\n", long(timerId));
            break;
    }
}

void PlayerEndOfFile()
{
    // Stopping first makes the report carry status 0 and cleared times. After a fast-forward past
    // the end the play is already stopped, and this call only logs.
    PlayerStop();
    if (PlayerIsResident()) {
        if (!g_endReported) SendVelmoPlayerInfo(IPC_MSG_ID_VELMO_PLAYER_END_OF_FILE);
        g_endReported = true;
        return;
    }
    SendPlayerSystemMessageParam(PLAYER_MSG_ID_SYSTEM_EXIT, IPC_MSG_ID_VELMO_PLAYER_END_OF_FILE);
}

void PlayerEngineFailed()
{
    // A failure that arrives after the stop is ignored, so it neither sets an error nor sends a
    // report.
    if (g_info.playStatus == 0) return;
    PlayerLog(-1, "[ERROR] the playback engine failed; play stopped\n");
    PlayerStop();
    // PlayerStop leaves errorStatus alone, so the order matters only for the report, which has to
    // show both the stop and the error.
    g_info.errorStatus = 2;
    SendVelmoPlayerInfo(IPC_MSG_ID_VELMO_PLAYER_PLAY_ERROR);
}

namespace {

// The shared steps of pause and resume: a video, in the status the action
// needs (`status` names it in the line).
bool MayToggle(const char* title, const char* action, int need, const char* status)
{
    if (Still()) {
        PlayerLog(-1, "[ERROR] play file is not video. cant't %s.\n", title);
        return false;
    }
    if (g_info.playStatus != need) {
        PlayerLog(-1, "[ERROR] Video Play status is not %s. cant't %s.\n", status, action);
        return false;
    }
    PlayerLog(1, "%s.\n", action);
    return true;
}

}  // namespace

void PlayerPause()
{
    if (!MayToggle("Pause", "pause", 1, "play")) return;
    g_info.playStatus = 2;
    // The position timer keeps running so that the paused time is still reported. A pending jump
    // is dropped, but playSpeed stays as it was.
    StartTimer(PLAYER_TIMER_ID_POSITION, kPositionMs);
    KillTimer(PLAYER_TIMER_ID_FF);
    KillTimer(PLAYER_TIMER_ID_REW);
    PLAYER_VP_Pause();
}

void PlayerResume()
{
    if (!MayToggle("Resume", "resume", 2, "pause")) return;
    g_info.playStatus = 1;
    // A jump speed kept through the pause arms its timer again: with playSpeed 4 the fast-forward
    // follows 500 ms after the resume.
    PlayerSetSpeed(g_info.playSpeed);
    PLAYER_VP_Resume();
}

void PlayerStop()
{
    // A second stop changes nothing, so callers need not check the status first.
    if (g_info.playStatus == 0) {
        PlayerLog(-1, "Playing was already stopped\n");
        return;
    }
    PlayerLog(1, "stop ++\n");
    g_info.totalTime = 0;
    g_info.playTime = 0;
    g_info.playStatus = 0;
    // The timers go before the engine, so none is left to start a jump on a stopped play.
    KillAllTimer();
    PLAYER_VP_Stop();
    PlayerLog(1, "stop --\n");
}

namespace {

// The shared steps of fast-forward, rewind and seek.
bool MayMove(const char* what, int arg)
{
    if (Still()) {
        PlayerLog(-1, "[ERROR] play file is not video. cant't %s.\n", what);
        return false;
    }
    if (g_info.playStatus == 0) {
        PlayerLog(-1, "[ERROR] Video Play status is already stop. cant't %s.\n", what);
        return false;
    }
    PlayerLog(1, "%s(%d).\n", what, arg);
    // A paused play is resumed and the GUI told before it moves, so a jump or seek also ends the
    // pause.
    if (g_info.playStatus == 2) {
        PlayerResume();
        SendVelmoPlayerInfo(IPC_MSG_ID_VELMO_PLAYER_PLAY_RESUME);
    }
    return g_info.playStatus == 1;
}

}  // namespace

void PlayerFF(int arg)
{
    // arg is only logged. The speed comes from g_info.playSpeed, which must be set before this
    // call; PlayerRew works the same way.
    if (MayMove("FF", arg)) PlayerSetSpeed(g_info.playSpeed);
}

void PlayerRew(int arg)
{
    if (MayMove("REW", arg)) PlayerSetSpeed(g_info.playSpeed);
}

void PlayerSeek(int32_t positionMs)
{
    // The position is passed on without a range check, and playTime stays unchanged until the next
    // position read.
    if (MayMove("SEEK", positionMs)) PLAYER_VP_Seek(positionMs);
}

void PlayerApplyZoom()
{
    const PLAYER_ZOOM_INFO& z = g_info.zoom;
    PlayerLog(1, "zoom ch:%d,step:%d,pip:%d,x:%d,y:%d,sw:%d,sh:%d,dw:%d,dh:%d,fw:%d,fh:%d,rw:%d,rh:%d\n", g_info.chNum,
              z.step, z.pip, z.x, z.y, z.sw, z.sh, z.dw, z.dh, g_info.chWidth[0], g_info.chHeight[0], g_info.chWidth[1],
              g_info.chHeight[1]);
    PLAYER_VP_Zoom(&g_info.zoom);
}

void PlayerSetPip(int32_t chNum, int32_t layout)
{
    PlayerLog(1, "pipType chnum:%d, pip:%d\n", chNum, layout);
    PLAYER_VP_SetDisplay(chNum, layout);
    // A layout change makes a paused play count as playing: the pictures
    // then move again, or the status would say playing over a still picture
    // that no resume request could start again.
    if (g_info.playStatus == 2) {
        g_info.playStatus = 1;
        PLAYER_VP_Resume();
    }
}

void PlayerCapture(const char* path)
{
    PlayerLog(1, "Capture: %s\n", path);
    const int r = PLAYER_VP_Capture(path, PLAYER_CAPTURE_QUALITY);
    // One of the two replies goes out for each capture; the play state is not touched.
    SendVelmoPlayerInfo(r != 0 ? IPC_MSG_ID_VELMO_PLAYER_CAPTURE_FAIL : IPC_MSG_ID_VELMO_PLAYER_CAPTURE_SUCCESS);
}
