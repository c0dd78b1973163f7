/*
 * Plays one recording or snapshot of the play list at a time and turns touches, timers and player
 * reports into commands for the player. Moving on, deleting and leaving are normally two steps:
 * StopRequest stores a cause and sends the stop, and the player's answer reaches onUserEvent,
 * where StopDone carries out what the cause stands for. PlayRequest starts an entry and arms a
 * deadline for the reply. The shared PlayListInfo holds entry number, status, speed, picture
 * layout and zoom; the player's own record is read when a report arrives. Its responded flag gates
 * the commands that need a running player.
 */
#include "play_video.h"

#include <cstdio>
#include <cstring>

#include "file_list.h"
#include "gui_api.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_send.h"
#include "gui_window.h"
#include "ipc_ids.h"
#include "play_list.h"
#include "popup_builders.h"
#include "screen_events.h"
#include "settings_access.h"
#include "timer_service.h"
#include "window_layouts.h"

namespace {

// HitTest returns these ids and one switch in OnControlEvent handles them all, so the popup ids
// 402 and 403 have to stay distinct from the 21xx video and 22xx snapshot ids.
enum {
    PLAY_VIDEO_ID_BG = 2101,
    PLAY_VIDEO_ID_INFO = 2100,
    PLAY_VIDEO_ID_PROGRESS = 2102,
    PLAY_VIDEO_ID_BACK = 2103,
    PLAY_VIDEO_ID_PREV = 2104,
    PLAY_VIDEO_ID_REW = 2105,
    PLAY_VIDEO_ID_PLAY = 2106,
    PLAY_VIDEO_ID_PAUSE = 2107,
    PLAY_VIDEO_ID_FF = 2109,
    PLAY_VIDEO_ID_NEXT = 2110,
    PLAY_VIDEO_ID_CH = 2111,
    PLAY_VIDEO_ID_GOTO_ZOOM = 2112,
    PLAY_VIDEO_ID_GOTO_ZOOM_ORIGINAL = 2113,
    PLAY_VIDEO_ID_DELETE = 2114,
    PLAY_VIDEO_ID_MORE = 2115,
    PLAY_VIDEO_ID_ZOOM_BG = 2117,
    PLAY_VIDEO_ID_ZOOM = 2118,
    PLAY_VIDEO_ID_ZOOM_INIT = 2119,
    PLAY_VIDEO_ID_ZOOM_IN = 2120,
    PLAY_VIDEO_ID_ZOOM_OUT = 2121,
    PLAY_VIDEO_ID_ZOOM_DOWN = 2122,
    PLAY_VIDEO_ID_ZOOM_UP = 2123,
    PLAY_VIDEO_ID_ZOOM_LEFT = 2124,
    PLAY_VIDEO_ID_ZOOM_RIGHT = 2125,
    PLAY_VIDEO_ID_ZOOM_CAPTURE = 2127,
    PLAY_SNAPSHOT_ID_BACK = 2201,
    PLAY_SNAPSHOT_ID_PREV = 2202,
    PLAY_SNAPSHOT_ID_NEXT = 2203,
    PLAY_SNAPSHOT_ID_DELETE = 2204,
    PLAY_SNAPSHOT_ID_GOTO_ZOOM = 2205,
    PLAY_SNAPSHOT_ID_ZOOM = 2206,
    PLAY_SNAPSHOT_ID_ZOOM_INIT = 2207,
    PLAY_SNAPSHOT_ID_ZOOM_IN = 2208,
    PLAY_SNAPSHOT_ID_ZOOM_OUT = 2209,
    PLAY_SNAPSHOT_ID_ZOOM_DOWN = 2210,
    PLAY_SNAPSHOT_ID_ZOOM_UP = 2211,
    PLAY_SNAPSHOT_ID_ZOOM_LEFT = 2212,
    PLAY_SNAPSHOT_ID_ZOOM_RIGHT = 2213,
    DELETE_POPUP_ID_YES = 402,
    DELETE_POPUP_ID_NO = 403,
};

// Same value as SNAPSHOT in PlayListInfo::fileListType. Snapshot() compares it with the type of
// the entry itself, not with the type of the shown list.
constexpr int kSnapshotType = 5;
// The exit and info periods run from the last touch or redraw that armed them. The start and stop
// periods are deadlines for the player's answer, after which onTimerEvent goes on without it.
constexpr int kExitPeriod = 60000, kInfoPeriod = 10000, kStartPeriod = 15000, kStopPeriod = 5000;
// Longest gap allowed between two player updates; each update arms the timer again.
constexpr int kHeartBeatPeriod = 4000;
// Screen size in pixels, used as the visible part of a zoomed picture, and the distance one pan
// touch moves it.
constexpr int kScreenW = 480, kScreenH = 320, kZoomMove = 48;

// Names for the log only; an id missing here is still handled by the switch in OnControlEvent.
// PLAY_VIDEO_ID_CH and PLAY_VIDEO_ID_MORE are absent and get log lines that carry a value as well.
const GuiNamedId kControls[] = {
    GUI_NAMED(PLAY_VIDEO_ID_PLAY),
    GUI_NAMED(PLAY_VIDEO_ID_PAUSE),
    {PLAY_VIDEO_ID_FF, "PLAY_VIDEO_ID_FF(Up)"},
    {PLAY_VIDEO_ID_REW, "PLAY_VIDEO_ID_REW(Up)"},
    GUI_NAMED(PLAY_VIDEO_ID_NEXT),
    GUI_NAMED(PLAY_VIDEO_ID_PREV),
    GUI_NAMED(PLAY_SNAPSHOT_ID_NEXT),
    GUI_NAMED(PLAY_SNAPSHOT_ID_PREV),
    GUI_NAMED(PLAY_VIDEO_ID_BACK),
    GUI_NAMED(PLAY_SNAPSHOT_ID_BACK),
    GUI_NAMED(PLAY_VIDEO_ID_DELETE),
    GUI_NAMED(PLAY_SNAPSHOT_ID_DELETE),
    GUI_NAMED(DELETE_POPUP_ID_YES),
    GUI_NAMED(DELETE_POPUP_ID_NO),
    GUI_NAMED(PLAY_VIDEO_ID_GOTO_ZOOM),
    GUI_NAMED(PLAY_VIDEO_ID_GOTO_ZOOM_ORIGINAL),
    GUI_NAMED(PLAY_SNAPSHOT_ID_GOTO_ZOOM),
    GUI_NAMED(PLAY_VIDEO_ID_ZOOM),
    GUI_NAMED(PLAY_VIDEO_ID_ZOOM_IN),
    GUI_NAMED(PLAY_SNAPSHOT_ID_ZOOM),
    GUI_NAMED(PLAY_SNAPSHOT_ID_ZOOM_IN),
    GUI_NAMED(PLAY_VIDEO_ID_ZOOM_OUT),
    GUI_NAMED(PLAY_SNAPSHOT_ID_ZOOM_OUT),
    GUI_NAMED(PLAY_VIDEO_ID_ZOOM_INIT),
    GUI_NAMED(PLAY_SNAPSHOT_ID_ZOOM_INIT),
    GUI_NAMED(PLAY_VIDEO_ID_ZOOM_BG),
    GUI_NAMED(PLAY_VIDEO_ID_ZOOM_DOWN),
    GUI_NAMED(PLAY_VIDEO_ID_ZOOM_UP),
    GUI_NAMED(PLAY_VIDEO_ID_ZOOM_LEFT),
    GUI_NAMED(PLAY_VIDEO_ID_ZOOM_RIGHT),
    GUI_NAMED(PLAY_SNAPSHOT_ID_ZOOM_DOWN),
    GUI_NAMED(PLAY_SNAPSHOT_ID_ZOOM_UP),
    GUI_NAMED(PLAY_SNAPSHOT_ID_ZOOM_LEFT),
    GUI_NAMED(PLAY_SNAPSHOT_ID_ZOOM_RIGHT),
    GUI_NAMED(PLAY_VIDEO_ID_BG),
    GUI_NAMED(PLAY_VIDEO_ID_ZOOM_CAPTURE),
};

// The channel a zoom acts on and the zoom record's pip code, by pip type.
// Types outside the table (11 among them) zoom channel 0.
void ZoomChannel(int pipType, int* channel, int* pip)
{
    // For the types PIPTypeChange steps through, this gives 2 -> channel 0, 3 -> channel 1, 7 ->
    // channel 2 and 10 -> channel 3. The channel indexes chWidth and chHeight, so it has to stay
    // below FENWIK_CHANNELS.
    switch (pipType) {
        case 1:
        case 3:
        case 5:
        case 8:
        case 13:
            *channel = 1, *pip = 3;
            break;
        case 6:
        case 7:
            *channel = 2, *pip = 7;
            break;
        case 10:
            *channel = 3, *pip = 10;
            break;
        default:
            *channel = 0, *pip = 2;
            break;
    }
}

// Kills the whole id range, both ends included. Callers name only the first and last timer, so the
// ids between them must stay contiguous and in order; a timer id inserted in the range is killed
// along with them.
void KillTimers(int first, int last)
{
    for (int id = first; id <= last; ++id) KillTimer(id);
}

}  // namespace

CPlayVideo::CPlayVideo(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
    : CWindowScreen(id, name, "BB_DEBUG_PLAYVIDEO", surface, fonts)
{
    // Both pointers refer to shared records this screen does not own. Reload fetches them again
    // each time the screen is entered.
    m_playList = GetPlayListInfo();
    m_guiPlayer = GetPlayerInfo();
}

CPlayVideo::~CPlayVideo()
{
    Close();
}

// The more window was built with the former surface and fonts, so it is dropped here. m_moreShown
// may still be 1 afterwards, which is why onMouseEvent checks the pointer as well as the flag.
void CPlayVideo::Reset(SDL_Surface* surface, FontTable* fonts)
{
    CWindowScreen::Reset(surface, fonts);
    DeleteMoreWindow();
}

// Safe to repeat: ExitToList and StopDone run it before the registry does.
void CPlayVideo::Exit()
{
    Log(0, "Exit\n");
    // From here until Reload clears the flag, the user, mouse and timer handlers return at once,
    // so a late player report cannot act on the deleted windows.
    m_exited = 1;
    KillScreenTimers();
    DeleteWindow();
    DeleteMoreWindow();
}

void CPlayVideo::KillScreenTimers()
{
    KillTimers(GUI_TIMER_ID_PLAY_EXIT, GUI_TIMER_ID_PLAY_HEART_BEAT_ERROR);
}

bool CPlayVideo::Snapshot() const
{
    return m_playList->playFileType == kSnapshotType;
}

// Starts the screen afresh for the entry in currNum: state is reset first, then the play request
// is sent, then the window is built. The order matters because PlayRequest loads the entry's type,
// and both the exit timer and the window layout depend on Snapshot().
void CPlayVideo::Reload()
{
    m_playList = GetPlayListInfo();
    m_guiPlayer = GetPlayerInfo();
    PlayListInfo* p = m_playList;
    p->pipPos = GetPIPPosValue();
    // Type 2 is channel 0, the starting point of the cycle in PIPTypeChange.
    p->pipType = 2;
    m_zoomMode = 0;
    m_moreShown = 0;
    // A stop asked for before the screen was last left is no one's now.
    m_stopCause = STOP_CAUSE_NONE;
    // The channel sizes are unknown until the player's start report, so the zoom starts unzoomed
    // with the screen size in place of the picture size.
    p->zoom = PLAYER_ZOOM_INFO{0, 2, 0, 0, kScreenW, kScreenH, kScreenW, kScreenH, kScreenW, kScreenH};
    // Status is 0 stopped, 1 playing, 2 paused. It is set to playing before the player has
    // answered; responded tells whether the answer came.
    p->playStatus = 1;
    p->playSpeed = 1;
    p->playTime = 0;
    p->totalTime = 0;
    p->responded = 0;
    KillTimer(GUI_TIMER_ID_PLAY_START_ERROR);
    KillTimer(GUI_TIMER_ID_PLAY_STOP_ERROR);
    KillTimer(GUI_TIMER_ID_PLAY_HEART_BEAT_ERROR);
    PlayRequest(1);
    // A snapshot returns to the list when nobody touches the screen for kExitPeriod. A playing
    // recording has no such limit and ends by its end of file.
    if (Snapshot())
        StartTimer(GUI_TIMER_ID_PLAY_EXIT, kExitPeriod);
    else
        KillTimer(GUI_TIMER_ID_PLAY_EXIT);
    ShowPlayWindow();
    m_exited = 0;
}

// Copies path, time and type of entry currNum into the shared record. The path is cleared first,
// so a lookup that writes nothing leaves an empty path rather than the previous entry's.
void CPlayVideo::LoadCurrentFile()
{
    PlayListInfo* p = m_playList;
    std::memset(p->path, 0, sizeof p->path);
    GetPlayListFilePath(p->currNum, p->path);
    GetPlayListTM(p->currNum, &p->time);
    GetPlayListType(p->currNum, &p->playFileType);
}

// Asks the player to play entry currNum with the speed, layout and zoom now in the record; callers
// set those first. A non-zero first marks the request made on entering the screen, sent as status
// -1 instead of 0.
void CPlayVideo::PlayRequest(int first)
{
    PlayListInfo* p = m_playList;
    // Has to come before Snapshot() below, which reads the type loaded here.
    LoadCurrentFile();
    FENWIK_INFO request;
    std::memset(&request, 0, sizeof request);
    request.playFileType = Snapshot() ? 1 : 0;
    // Bounded by the array size, so a path without a terminator is not read past its end.
    const size_t length = strnlen(p->path, sizeof p->path);
    request.playSpeed = p->playSpeed;
    request.pipPos = p->pipPos;
    request.pipType = p->pipType;
    request.zoom = p->zoom;
    request.playStatus = first ? -1 : 0;
    Log(0, "Play:%s, Type:%d, playSpeed:%d, zoomStep:%d, pipPos:%d, pipType:%d, m_guiPlayer->playChNum:%d\n", p->path,
        request.playFileType, request.playSpeed, request.zoom.step, request.pipPos, request.pipType, p->playChNum);
    // These two deadlines belong to the play before this one. Left running, they would report a
    // stop or heartbeat failure against the new request.
    KillTimer(GUI_TIMER_ID_PLAY_STOP_ERROR);
    KillTimer(GUI_TIMER_ID_PLAY_HEART_BEAT_ERROR);
    // While this is set onMouseEvent drops touches, so no control can act on an entry the player
    // has not opened yet.
    m_requestPending = 1;
    p->playStatus = 1;
    if (length >= FENWIK_PATH_SIZE) {
        // The request's path field holds 63 characters: a longer path would
        // name another file. It is handled as the player's play error.
        Log(-1, "[Error] Play path of %zu characters does not fit the play request: %s\n", length, p->path);
        // Marks the coming error as the screen's own. onUserEvent then passes fixed values to
        // PlayError instead of the player's record, which says nothing about a request that was
        // never sent.
        m_localError = 1;
        IpcVelmoCommand(IPC_MSG_ID_VELMO_PLAYER_PLAY_ERROR);
        return;
    }
    // The request was zeroed and length is below FENWIK_PATH_SIZE, so the copy stays terminated
    // without adding a null here.
    std::memcpy(request.filePath[0], p->path, length);
    StartTimer(GUI_TIMER_ID_PLAY_START_ERROR, kStartPeriod);
    Log(0, "%s ------> Play Request.\n", m_name);
    GuiPlayCommand(GUI_MSG_ID_UI_PLAYER_PLAY, request);
}

// Takes over what the player reports as running, which may differ from what was asked for. The
// channel sizes arrive here as well, and FillZoom and ZoomStep compute from them, so zooming
// depends on this copy.
void CPlayVideo::CopyStartReport()
{
    PlayListInfo* p = m_playList;
    const FENWIK_INFO* r = m_guiPlayer;
    p->playSpeed = r->playSpeed;
    p->playStatus = r->playStatus;
    p->playChNum = r->chNum;
    p->pipPos = r->pipPos;
    p->pipType = r->pipType;
    p->zoom = r->zoom;
    p->playTime = r->playTime;
    p->totalTime = r->totalTime;
    for (int i = 0; i < FENWIK_CHANNELS; ++i) {
        p->chWidth[i] = r->chWidth[i];
        p->chHeight[i] = r->chHeight[i];
    }
}

void CPlayVideo::LogResponse(const char* what)
{
    const PlayListInfo* p = m_playList;
    Log(0, "Player Response is %s. status:%d,speed:%d,ch:%d,pipPos:%d,pipType:%d.zoom:%d,time:%d/%d,Num:%d/%d\n", what,
        p->playStatus, p->playSpeed, p->playChNum, p->pipPos, p->pipType, p->zoom.step, p->playTime, p->totalTime,
        p->currNum, p->totalNum);
    for (int i = 0; i < FENWIK_CHANNELS; ++i) Log(0, "CH[%d]=%d X %d\n", i, p->chWidth[i], p->chHeight[i]);
}

// Handles the player's reports. The state in the record is brought up to date before StopDone,
// PlayNext or ExitToList is called, since those decide by playStatus, responded and currNum.
void CPlayVideo::onUserEvent(GuiUserEvent event)
{
    if (SkipWhenExited("onUserEvent")) return;
    PlayListInfo* p = m_playList;
    const FENWIK_INFO* r = m_guiPlayer;
    switch (event.event) {
        case GUI_MSG_ID_UI_PLAYER_UPDATE:
            Log(0, "USER event : GUI_MSG_ID_UI_PLAYER_UPDATE(%d) %d/%d\n", p->playStatus, r->playTime, r->totalTime);
            // Armed again whatever the status, so updates are expected during a pause too; without
            // them the heartbeat timer asks for a stop.
            StartTimer(GUI_TIMER_ID_PLAY_HEART_BEAT_ERROR, kHeartBeatPeriod);
            // An update that arrives while paused or stopped does not move the shown time.
            if (p->playStatus == 1) {
                p->playSpeed = r->playSpeed;
                p->playTime = r->playTime;
                p->totalTime = r->totalTime;
                if (m_infoShown) RefreshTimeInfo();
            }
            break;
        case GUI_MSG_ID_UI_PLAYER_PLAY_START:
            Log(0, "USER event : GUI_MSG_ID_UI_PLAYER_PLAY_START\n");
            KillTimer(GUI_TIMER_ID_PLAY_START_ERROR);
            // Only a recording is given a heartbeat deadline at its start; a snapshot's is
            // cancelled.
            if (Snapshot())
                KillTimer(GUI_TIMER_ID_PLAY_HEART_BEAT_ERROR);
            else
                StartTimer(GUI_TIMER_ID_PLAY_HEART_BEAT_ERROR, kHeartBeatPeriod);
            p->responded = 1;
            CopyStartReport();
            // The window may have been hidden by StopAndHide or left hidden by StepSnapshot, so
            // the start of the new entry brings it back.
            if (!m_infoShown) ShowPlayWindow();
            RedrawWindow();
            LogResponse("play");
            // Touches are accepted again from here.
            m_requestPending = 0;
            break;
        // Pause and Resume have already set the status when they sent the command; setting it
        // again from the report keeps the button in step with the player.
        case GUI_MSG_ID_UI_PLAYER_PLAY_PAUSED:
        case GUI_MSG_ID_UI_PLAYER_PLAY_RESUME: {
            const bool paused = event.event == GUI_MSG_ID_UI_PLAYER_PLAY_PAUSED;
            Log(0, paused ? "USER event : GUI_MSG_ID_UI_PLAYER_PLAY_PAUSED\n"
                          : "USER event : GUI_MSG_ID_UI_PLAYER_PLAY_RESUME\n");
            p->playTime = r->playTime;
            p->totalTime = r->totalTime;
            p->playStatus = paused ? 2 : 1;
            if (m_infoShown) Redraw(GUI_COMPONENT_IMAGE, PLAY_VIDEO_ID_PLAY);
            break;
        }
        case GUI_MSG_ID_UI_PLAYER_PLAY_STOP:
            // Checked before anything is changed, so the start deadline of the newer request keeps
            // running. Such a stop answer follows the stop sent by the start timeout in
            // onTimerEvent.
            if (m_stopCause == STOP_CAUSE_NONE && p->responded == 0) {
                // The answer to the stop sent after a request that was never
                // answered: the play asked for since is still awaited.
                Log(0, "USER event : GUI_MSG_ID_UI_PLAYER_PLAY_STOP. no stop requested; play request waits\n");
                break;
            }
            Log(0, "USER event : GUI_MSG_ID_UI_PLAYER_PLAY_STOP. cause - %d\n", m_stopCause);
            p->playStatus = 0;
            KillTimers(GUI_TIMER_ID_PLAY_START_ERROR, GUI_TIMER_ID_PLAY_HEART_BEAT_ERROR);
            p->playTime = r->playTime;
            p->totalTime = r->totalTime;
            StopDone();
            break;
        // Without a pending stop this goes on to the next entry or, after the last one, back to
        // the list. With one pending, the end of the file counts as the answer to the stop, so the
        // stored cause is carried out and not lost.
        case GUI_MSG_ID_UI_PLAYER_END_OF_FILE:
            Log(0, "USER event : GUI_MSG_ID_UI_PLAYER_END_OF_FILE\n");
            KillTimers(GUI_TIMER_ID_PLAY_START_ERROR, GUI_TIMER_ID_PLAY_HEART_BEAT_ERROR);
            // Moves the progress to its full length, even when the last update came a little
            // before the end.
            p->playTime = p->totalTime;
            p->playStatus = r->playStatus;
            p->responded = 0;
            if (m_infoShown) RefreshTimeInfo();
            Log(0, "Player EOS. Num:%d/%d, wait:%d, status:%d, %d/%d\n", p->currNum, p->totalNum, m_stopCause,
                p->playStatus, p->playTime, p->totalTime);
            if (m_stopCause != STOP_CAUSE_NONE) {
                Log(0, "Player meet EOS. Ui reqeust stop. but player goto EOS.\n");
                StopDone();
            } else if (p->currNum < p->totalNum) {
                PlayNext();
            } else {
                ExitToList();
            }
            break;
        // Reached by rewinding. Status and responded keep their values, unlike at the end of a
        // file, so on a first entry that is still playing ExitToList sends a stop and leaves once
        // it is answered.
        case GUI_MSG_ID_UI_PLAYER_BEGINING_OF_FILE:
            Log(0, "USER event : GUI_MSG_ID_UI_PLAYER_BEGINING_OF_FILE\n");
            KillTimers(GUI_TIMER_ID_PLAY_START_ERROR, GUI_TIMER_ID_PLAY_HEART_BEAT_ERROR);
            if (m_stopCause != STOP_CAUSE_NONE) {
                Log(0, "Player meet begining of file. Ui reqeust stop. but player goto begining.\n");
                StopDone();
            } else if (p->currNum > 1) {
                PlayPrev();
            } else {
                ExitToList();
            }
            break;
        case GUI_MSG_ID_UI_PLAYER_PLAY_ERROR:
            // The flag is used up here, so the next error is read from the player's record again.
            if (m_localError) {
                m_localError = 0;
                PlayError(0, 1);
            } else {
                PlayError(r->playStatus, r->errorStatus);
            }
            break;
        case GUI_MSG_ID_UI_PLAYER_CH_CHANGE:
            p->responded = 1;
            CopyStartReport();
            RedrawWindow();
            LogResponse("ch change");
            break;
        case GUI_MSG_ID_UI_EXIT_PLAY:
            Log(0, "USER event : GUI_MSG_ID_UI_EXIT_PLAY\n");
            KillTimers(GUI_TIMER_ID_PLAY_START_ERROR, GUI_TIMER_ID_PLAY_HEART_BEAT_ERROR);
            IpcFenwikCommand(IPC_MSG_ID_FENWIK_STOP);
            break;
        case GUI_MSG_ID_UI_PLAYER_CAPTURE_SUCCESS:
            Log(0, "USER event : GUI_MSG_ID_UI_PLAYER_CAPTURE_SUCCESS\n");
            break;
        case GUI_MSG_ID_UI_PLAYER_CAPTURE_FAIL:
            Log(0, "USER event : GUI_MSG_ID_UI_PLAYER_CAPTURE_FAIL\n");
            break;
        default:
            LogScreenNotice(this, event.event);
            break;
    }
}

// Common end of a failed play, whether the player reported it, the path did not fit or a deadline
// passed. A pending stop is treated as done, because a failed player has nothing left to stop;
// otherwise playback moves to another entry.
void CPlayVideo::PlayError(int reportStatus, int errorStatus)
{
    PlayListInfo* p = m_playList;
    Log(-1, "USER event : GUI_MSG_ID_UI_PLAYER_PLAY_ERROR - %d\n", errorStatus);
    Log(0, "Player Response is error(%d). Goto Next. Num:%d/%d\n", errorStatus, p->currNum, p->totalNum);
    KillTimers(GUI_TIMER_ID_PLAY_START_ERROR, GUI_TIMER_ID_PLAY_HEART_BEAT_ERROR);
    p->playStatus = reportStatus;
    p->responded = 0;
    if (m_stopCause != STOP_CAUSE_NONE) {
        Log(0, "Player Response is error. Ui reqeust stop. but player is error.\n");
        StopDone();
    } else {
        GoOnAfterError(Snapshot(), &CPlayVideo::ExitToList);
    }
    m_requestPending = 0;
}

// Skips the failed entry in the direction of play: backwards when the speed is negative, forwards
// otherwise, and always forwards for snapshots. It does not wrap round, unlike NextEntry: after
// entry 5 of 5 it calls leave, so a list of broken files cannot loop forever. PlayError passes
// ExitToList, which may still have to stop the player, and StopDone passes LeaveToList, since the
// stop is already over.
void CPlayVideo::GoOnAfterError(bool snapshot, void (CPlayVideo::*leave)())
{
    const PlayListInfo* p = m_playList;
    if (snapshot) {
        if (p->currNum < p->totalNum)
            NextSnapshot();
        else
            (this->*leave)();
    } else if (p->playSpeed < 0) {
        if (p->currNum > 1)
            PlayPrev();
        else
            (this->*leave)();
    } else if (p->currNum < p->totalNum) {
        PlayNext();
    } else {
        (this->*leave)();
    }
}

void CPlayVideo::StopDone()
{
    // The cause is cleared before it is acted on, because the step it leads to may ask for a stop
    // of its own and StopRequest refuses while one is pending.
    const int cause = m_stopCause;
    m_stopCause = STOP_CAUSE_NONE;
    switch (cause) {
        case STOP_CAUSE_EXIT:
        case STOP_CAUSE_SNAPSHOT_EXIT:
            LeaveToList();
            break;
        case STOP_CAUSE_NEXT:
            PlayNext();
            break;
        case STOP_CAUSE_PREV:
            PlayPrev();
            break;
        case STOP_CAUSE_DELETE:
            DeleteVideo();
            break;
        case STOP_CAUSE_ERROR:
            GoOnAfterError(false, &CPlayVideo::LeaveToList);
            break;
        case STOP_CAUSE_SNAPSHOT_NEXT:
            NextSnapshot();
            break;
        case STOP_CAUSE_SNAPSHOT_PREV:
            PrevSnapshot();
            break;
        case STOP_CAUSE_SNAPSHOT_DELETE:
            DeleteCapture();
            break;
        case STOP_CAUSE_SNAPSHOT_ERROR:
            GoOnAfterError(true, &CPlayVideo::LeaveToList);
            break;
        default:
            Log(-1, "[Error] Invalid stop cause:%d\n", cause);
            break;
    }
}

// Leaves at once without asking the player to stop; ExitToList is the way out while something may
// still be playing.
void CPlayVideo::LeaveToList()
{
    Exit();
    SwitchActiveApp(GUI_APP_ID_PLAY_LIST);
}

// A press only lets the window under it react; the action is taken on the later event, which looks
// the control up again. While the play information is hidden, a touch just brings it back and
// triggers no control.
void CPlayVideo::onMouseEvent(GuiMouseEvent event)
{
    if (SkipWhenExited("onMouseEvent")) return;
    if (m_requestPending) {
        Log(0, "player is in processing. Skip\n");
        return;
    }
    PlayListInfo* p = m_playList;
    const int x = event.x, y = event.y;
    // The right and bottom edges count as inside. Both the flag and the pointer are needed, since
    // Reset can delete the window and leave the flag set.
    const bool inMore = m_moreShown && m_moreWindow && x >= m_moreRect.x && x <= m_moreRect.x + m_moreRect.w &&
                        y >= m_moreRect.y && y <= m_moreRect.y + m_moreRect.h;
    if (!LogMouseEvent(*this, event)) return;
    if (event.event == GUI_MSG_ID_UI_MOUSE_DOWN) {
        if (!m_infoShown) {
            Log(0, "Play Info is disappeared. mouse down skip.\n");
            return;
        }
        CWindowBase* w = inMore ? m_moreWindow : m_window;
        if (w) w->HitTest(event.event, x, y);
        return;
    }
    // Each touch restarts the idle exit for snapshots and for recordings that are paused or
    // stopped, but not for a recording that is playing.
    if (!(!Snapshot() && p->playStatus == 1)) StartTimer(GUI_TIMER_ID_PLAY_EXIT, kExitPeriod);
    if (!m_infoShown) {
        Log(0, "Show Play Info\n");
        // StopAndHide has cleared the screen for the coming entry, and building the window now
        // would draw the old one over it.
        if (m_stopCause != STOP_CAUSE_NONE) {
            Log(0, "Stop requested now. Protect Ui Update.\n");
            return;
        }
        ShowPlayWindow();
        return;
    }
    StartTimer(GUI_TIMER_ID_PLAY_INFO_DISAPPEAR, kInfoPeriod);
    int id = 0;
    // The more window is asked first because it lies over the play window; only a miss there
    // reaches the controls below.
    if (m_moreShown && m_moreWindow) id = m_moreWindow->HitTest(event.event, x, y);
    if (id <= 0 && m_window) id = m_window->HitTest(event.event, x, y);
    if (id <= 0) {
        // A touch beside every control hides the play information, except while the delete
        // question is up, which should be answered.
        if (!m_deletePopupShown) {
            Log(0, "Disappear Play Info\n");
            PlayVideoOff(1);
        }
        return;
    }
    OnControlEvent(id);
}

void CPlayVideo::OnControlEvent(int id)
{
    PlayListInfo* p = m_playList;
    if (const char* name = GuiNameOf(kControls, id)) {
        if (id == PLAY_VIDEO_ID_MORE)
            Log(1, "Event : PLAY_VIDEO_ID_MORE - %d\n", m_moreShown);
        else
            Log(1, "Event : %s\n", name);
    } else if (id == PLAY_VIDEO_ID_CH) {
        Log(1, "Event : PLAY_VIDEO_ID_CH(%d)\n", p->playChNum);
    } else if (id == PLAY_VIDEO_ID_MORE) {
        Log(1, "Event : PLAY_VIDEO_ID_MORE - %d\n", m_moreShown);
    }
    switch (id) {
        case PLAY_VIDEO_ID_PLAY:
            Resume();
            break;
        case PLAY_VIDEO_ID_PAUSE:
            Pause();
            break;
        case PLAY_VIDEO_ID_FF:
            FF();
            break;
        case PLAY_VIDEO_ID_REW:
            REW();
            break;
        case PLAY_VIDEO_ID_NEXT:
            StopAndHide(STOP_CAUSE_NEXT);
            break;
        case PLAY_VIDEO_ID_PREV:
            StopAndHide(STOP_CAUSE_PREV);
            break;
        case PLAY_SNAPSHOT_ID_NEXT:
            StopAndHide(STOP_CAUSE_SNAPSHOT_NEXT);
            break;
        case PLAY_SNAPSHOT_ID_PREV:
            StopAndHide(STOP_CAUSE_SNAPSHOT_PREV);
            break;
        case PLAY_VIDEO_ID_BACK:
        // Back works in two stages: it first leaves the zoom, and only a second touch leaves for
        // the list.
        case PLAY_SNAPSHOT_ID_BACK:
            if (m_zoomMode)
                ZoomModeExit(1);
            else
                ExitToList();
            break;
        case PLAY_VIDEO_ID_CH:
            HideMoreWindow();
            PIPTypeChange();
            p->responded = 1;
            break;
        case PLAY_VIDEO_ID_DELETE:
            // The recording is paused while the question is shown. If it is paused already, Pause
            // only logs an error, so the exit timer is armed again below for both cases.
            Pause();
            ShowDeletePopup();
            StartTimer(GUI_TIMER_ID_PLAY_EXIT, kExitPeriod);
            break;
        case PLAY_SNAPSHOT_ID_DELETE:
            ShowDeletePopup();
            StartTimer(GUI_TIMER_ID_PLAY_EXIT, kExitPeriod);
            break;
        case DELETE_POPUP_ID_YES:
            KillTimer(GUI_TIMER_ID_PLAY_EXIT);
            ShowDeletedPopup();
            // The file is deleted in StopDone, after the player has let go of it. StopRequest is
            // used and not StopAndHide, so the popup stays on the screen in the meantime.
            StopRequest(Snapshot() ? STOP_CAUSE_SNAPSHOT_DELETE : STOP_CAUSE_DELETE);
            break;
        // Undoes what the delete control did: the play window replaces the question, a recording
        // resumes, and a snapshot gets its idle exit back.
        case DELETE_POPUP_ID_NO:
            KillTimer(GUI_TIMER_ID_PLAY_EXIT);
            ShowPlayWindow();
            if (Snapshot())
                StartTimer(GUI_TIMER_ID_PLAY_EXIT, kExitPeriod);
            else
                Resume();
            break;
        case PLAY_VIDEO_ID_MORE:
            if (!m_moreShown)
                ShowMoreWindow();
            else
                HideMoreWindow();
            break;
        case PLAY_VIDEO_ID_GOTO_ZOOM:
            HideMoreWindow();
            ZoomModeEnter(0);
            break;
        case PLAY_VIDEO_ID_GOTO_ZOOM_ORIGINAL:
            // Refused within the last 1000 units of the recording: with a total of 60000, a play
            // time of 58999 still enters and 59000 does not.
            if (p->responded == 1 && p->playTime + 1000 < p->totalTime) {
                HideMoreWindow();
                ZoomModeEnter(2);
            }
            break;
        case PLAY_SNAPSHOT_ID_GOTO_ZOOM:
            ZoomModeEnter(0);
            break;
        case PLAY_VIDEO_ID_ZOOM:
        case PLAY_VIDEO_ID_ZOOM_IN:
        case PLAY_SNAPSHOT_ID_ZOOM:
        case PLAY_SNAPSHOT_ID_ZOOM_IN:
            ZoomStep(1);
            break;
        case PLAY_VIDEO_ID_ZOOM_OUT:
        case PLAY_SNAPSHOT_ID_ZOOM_OUT:
            ZoomStep(2);
            break;
        case PLAY_VIDEO_ID_ZOOM_INIT:
        case PLAY_SNAPSHOT_ID_ZOOM_INIT:
            ZoomStep(0);
            break;
        case PLAY_VIDEO_ID_ZOOM_BG:
            ZoomModeExit(1);
            break;
        case PLAY_VIDEO_ID_ZOOM_DOWN:
        case PLAY_VIDEO_ID_ZOOM_UP:
        case PLAY_VIDEO_ID_ZOOM_LEFT:
        case PLAY_VIDEO_ID_ZOOM_RIGHT:
        case PLAY_SNAPSHOT_ID_ZOOM_DOWN:
        case PLAY_SNAPSHOT_ID_ZOOM_UP:
        case PLAY_SNAPSHOT_ID_ZOOM_LEFT:
        case PLAY_SNAPSHOT_ID_ZOOM_RIGHT:
            ZoomModeMove(id);
            break;
        case PLAY_VIDEO_ID_BG:
        case PLAY_VIDEO_ID_ZOOM_CAPTURE:
            break;
        default:
            Log(-1, "Event ID Error - %d event\n", id);
            break;
    }
}

// Works only on an answered, playing entry. The idle exit is armed because a paused recording
// would otherwise hold the screen without end.
void CPlayVideo::Pause()
{
    PlayListInfo* p = m_playList;
    if (!Answered("Pause")) return;
    if (p->playStatus != 1) {
        Log(-1, "[Error] Pause error. Not palyed\n");
        return;
    }
    p->playStatus = 2;
    StartTimer(GUI_TIMER_ID_PLAY_EXIT, kExitPeriod);
    StartTimer(GUI_TIMER_ID_PLAY_HEART_BEAT_ERROR, kHeartBeatPeriod);
    Log(0, "%s ------> Pause Request.\n", m_name);
    GuiCommand(GUI_MSG_ID_UI_PLAYER_PAUSE);
    Redraw(GUI_COMPONENT_IMAGE, PLAY_VIDEO_ID_PLAY);
}

// The reverse of Pause, for paused entries only; it also cancels the idle exit.
void CPlayVideo::Resume()
{
    PlayListInfo* p = m_playList;
    if (!Answered("Resume")) return;
    if (p->playStatus != 2) {
        Log(-1, "[Error] Resume error. Not paused\n");
        return;
    }
    p->playStatus = 1;
    KillTimer(GUI_TIMER_ID_PLAY_EXIT);
    StartTimer(GUI_TIMER_ID_PLAY_HEART_BEAT_ERROR, kHeartBeatPeriod);
    // At any other speed the play continues through the FF command with speed 1, so a recording
    // paused while rewinding at -10 resumes forwards at normal speed.
    if (p->playSpeed == 1) {
        Log(0, "%s ------> Resume Request.\n", m_name);
        GuiCommand(GUI_MSG_ID_UI_PLAYER_RESUME);
    } else {
        Log(0, "%s ------> Resume Request. Speed is not 1x. Force set 1. run FF command.\n", m_name);
        p->playSpeed = 1;
        GuiParamCommand(GUI_MSG_ID_UI_PLAYER_FF, 1);
    }
    Redraw(GUI_COMPONENT_IMAGE, PLAY_VIDEO_ID_PLAY);
}

void CPlayVideo::FF()
{
    Seek("FF", 10, GUI_MSG_ID_UI_PLAYER_FF);
}

void CPlayVideo::REW()
{
    Seek("REW", -10, GUI_MSG_ID_UI_PLAYER_REW);
}

// The first touch plays at `fast`, the next at 1x again.
void CPlayVideo::Seek(const char* op, int fast, int command)
{
    PlayListInfo* p = m_playList;
    if (!Answered(op)) return;
    if (p->playStatus == 0) {
        Log(-1, "[Error] %s error. video is stopped.\n", op);
        return;
    }
    // Anything other than 1x returns to 1x. FF goes 1 -> 10 -> 1 and REW 1 -> -10 -> 1, and FF
    // touched while rewinding gives 1, not 10.
    p->playSpeed = p->playSpeed == 1 ? fast : 1;
    Log(0, "%s ------> %s %d Request.\n", m_name, op, p->playSpeed);
    GuiParamCommand(command, p->playSpeed);
}

// Guards commands that make sense only once the player has answered the play request. Starting
// another entry, an error and the end of a file all reset responded, so such commands are refused
// until the next answer.
bool CPlayVideo::Answered(const char* op)
{
    if (m_playList->responded == 1) return true;
    Log(-1, "[Error] %s error. wait player resoponse.\n", op);
    return false;
}

// Sends a stop and remembers what to do once it is answered. Returns 0 and sends nothing when a
// stop is already pending, so the first cause wins, or when the play request is still unanswered.
int CPlayVideo::StopRequest(int cause)
{
    if (m_stopCause != STOP_CAUSE_NONE) {
        Log(-1, "[Error] Already Stop is requested(%d). New request is cancel.\n", m_stopCause);
        return 0;
    }
    if (m_playList->responded == 0) {
        Log(-1, "[Error] Player don't start yet. Wait play(%d)\n", cause);
        return 0;
    }
    // Stored before the command goes out, so the answer finds its cause.
    m_stopCause = cause;
    StartTimer(GUI_TIMER_ID_PLAY_STOP_ERROR, kStopPeriod);
    Log(0, "%s ------> Stop Request. Cause - %d\n", m_name, cause);
    GuiCommand(GUI_MSG_ID_UI_PLAYER_STOP);
    return 1;
}

// Hides the screen only when the stop was accepted; after a refusal the current entry stays
// visible.
void CPlayVideo::StopAndHide(int cause)
{
    if (!StopRequest(cause)) return;
    KillTimer(GUI_TIMER_ID_PLAY_INFO_DISAPPEAR);
    if (m_infoShown) PlayVideoOff(0);
}

// Leaves by the shortest way the player's state allows: a playing or paused entry is stopped
// first, and a stopped one leaves at once.
void CPlayVideo::ExitToList()
{
    PlayListInfo* p = m_playList;
    const int exitCause = Snapshot() ? STOP_CAUSE_SNAPSHOT_EXIT : STOP_CAUSE_EXIT;
    if (p->playStatus != 0) {
        StopAndHide(exitCause);
        return;
    }
    if (m_stopCause == STOP_CAUSE_NONE || m_stopCause == STOP_CAUSE_EXIT || m_stopCause == STOP_CAUSE_SNAPSHOT_EXIT) {
        Log(0, "Already player is stopped. Goto list.\n");
        LeaveToList();
        return;
    }
    Log(0, "Already request stop. but player is not stoppped yet. wait stop.(stop cause will be chaned for exit).\n");
    // A stop for something else is still awaited. Only its cause is replaced, so StopDone leaves
    // for the list instead of, for example, playing the next entry.
    m_stopCause = exitCause;
}

// Entry numbers are 1-based and wrap round: of 5 entries, 3 gives 4 and 5 gives 1.
int CPlayVideo::NextEntry() const
{
    const PlayListInfo* p = m_playList;
    return p->currNum + 1 > p->totalNum ? 1 : p->currNum + 1;
}

// Wraps the other way: of 5 entries, 3 gives 2 and 1 gives 5.
int CPlayVideo::PrevEntry() const
{
    const PlayListInfo* p = m_playList;
    return p->currNum <= 1 ? p->totalNum : p->currNum - 1;
}

void CPlayVideo::PlayNext()
{
    StepVideo(NextEntry());
}

void CPlayVideo::PlayPrev()
{
    StepVideo(PrevEntry());
}

// Starts another recording at normal speed, with times and answer state reset, so nothing of the
// previous entry is shown or sent for the new one.
void CPlayVideo::StepVideo(int entry)
{
    PlayListInfo* p = m_playList;
    p->playSpeed = 1;
    p->currNum = entry;
    p->playTime = p->totalTime = 0;
    p->responded = 0;
    KillTimer(GUI_TIMER_ID_PLAY_EXIT);
    if (m_zoomMode) {
        // No zoom command is needed, as the play request below carries the reset zoom. Clearing
        // m_infoShown forces the window to be rebuilt, because the zoom layout is a different one.
        ZoomModeExit(0);
        m_infoShown = 0;
    }
    RedrawWindow();
    PlayRequest(0);
    if (m_infoShown) {
        StartTimer(GUI_TIMER_ID_PLAY_INFO_DISAPPEAR, kInfoPeriod);
        Redraw(GUI_COMPONENT_IMAGE, PLAY_VIDEO_ID_BG);
        RefreshTimeInfo();
    } else {
        ShowPlayWindow();
    }
}

void CPlayVideo::NextSnapshot()
{
    StepSnapshot(NextEntry());
}

void CPlayVideo::PrevSnapshot()
{
    StepSnapshot(PrevEntry());
}

// Like StepVideo, but speed, times and zoom are left alone. With the information hidden the window
// is only built, not shown; the player's start report shows it.
void CPlayVideo::StepSnapshot(int entry)
{
    m_playList->responded = 0;
    m_playList->currNum = entry;
    RedrawWindow();
    PlayRequest(0);
    if (m_infoShown)
        RefreshPlayInfo();
    else
        BuildPlayWindow();
}

void CPlayVideo::DeleteVideo()
{
    DeleteShown(false);
}

void CPlayVideo::DeleteCapture()
{
    DeleteShown(true);
}

// The file list removes the recording and its entry; the entry that takes
// its place plays, or the list returns when none follows. A recording that
// stays on the card stays listed and plays again.
void CPlayVideo::DeleteShown(bool snapshot)
{
    PlayListInfo* p = m_playList;
    m_moreShown = 0;
    m_deletePopupShown = 0;
    // Runs from StopDone, so the player has given up the file by now. On failure the same entry is
    // requested again, since it was stopped for the deletion.
    if (!DeletePlayListFile(p->currNum)) {
        Log(-1, snapshot ? "[Error] DeleteCapture. delete error\n" : "[Error] DeleteVideo. delete error\n");
        ShowPlayWindow();
        PlayRequest(0);
        if (snapshot) StartTimer(GUI_TIMER_ID_PLAY_EXIT, kExitPeriod);
        return;
    }
    p->totalNum -= 1;
    // The following entry has moved into the deleted number, so stepping back one and then on
    // reaches it. Deleting 2 of 5 leaves 4 entries, currNum becomes 1 and PlayNext plays 2.
    // Deleting 5 of 5 leaves none after it, and the list returns with currNum 4.
    if (p->totalNum > 0 && p->totalNum >= p->currNum) {
        p->currNum -= 1;
        ShowPlayWindow();
        if (snapshot)
            NextSnapshot();
        else
            PlayNext();
        return;
    }
    p->currNum = p->totalNum;
    m_stopCause = STOP_CAUSE_EXIT;
    ExitToList();
}

// Fills the zoom record for a step with the visible part centred. For a 1920 x 1080 channel, step
// 1 gives a 1200 x 700 picture with its corner at 360,190, and step 2 gives the full 1920 x 1080
// at 720,380. Step 0, like any other value, starts at 0,0 with the full size. Any earlier panning
// is lost.
void CPlayVideo::FillZoom(int step)
{
    PlayListInfo* p = m_playList;
    int channel = 0, pip = 2;
    ZoomChannel(p->pipType, &channel, &pip);
    const int W = p->chWidth[channel], H = p->chHeight[channel];
    PLAYER_ZOOM_INFO& z = p->zoom;
    z.step = step;
    z.pip = pip;
    z.sw = W;
    z.sh = H;
    z.lw = kScreenW;
    z.lh = kScreenH;
    switch (step) {
        case 1:
            z.x = (W - kScreenW) / 4;
            z.y = (H - kScreenH) / 4;
            z.dw = (W - kScreenW) / 2 + kScreenW;
            z.dh = (H - kScreenH) / 2 + kScreenH;
            break;
        case 2:
            z.x = (W - kScreenW) / 2;
            z.y = (H - kScreenH) / 2;
            z.dw = W;
            z.dh = H;
            break;
        default:
            z.x = 0;
            z.y = 0;
            z.dw = W;
            z.dh = H;
            break;
    }
}

void CPlayVideo::ZoomRequestLine()
{
    const PLAYER_ZOOM_INFO& z = m_playList->zoom;
    Log(0, "%s ------> Zoom %d Request.(x:%d,y:%d,sw:%d,sh:%d,dw:%d,dh:%d)\n", m_name, z.step, z.x, z.y, z.sw, z.sh,
        z.dw, z.dh);
}

// Switches to the zoom layout at the given step; one outside 0 to 2 becomes 0. The zoom mode is
// set before ShowPlayWindow, which picks the layout by it.
void CPlayVideo::ZoomModeEnter(int step)
{
    if (!Answered("ZoomModeEnter")) return;
    if (step < 0 || step > 2) step = 0;
    m_zoomMode = 1;
    FillZoom(step);
    Log(0, "%s ------> Zoom Enter %d Request.\n", m_name, step);
    GuiZoomCommand(GUI_MSG_ID_UI_PLAYER_ZOOM, m_playList->zoom);
    ShowPlayWindow();
}

// Command 1 goes up and round, 0 -> 1 -> 2 -> 0, command 2 goes down and round, 0 -> 2 -> 1 -> 0,
// and command 0 returns to step 0. Each change centres the picture again through FillZoom.
void CPlayVideo::ZoomStep(int command)
{
    PlayListInfo* p = m_playList;
    if (!Answered("ZoomStep")) return;
    int channel = 0, pip = 2;
    ZoomChannel(p->pipType, &channel, &pip);
    const int W = p->chWidth[channel], H = p->chHeight[channel];
    // Without a channel size, FillZoom would compute negative offsets from the screen size.
    if (W == 0 || H == 0) {
        Log(-1, "[Error] ZoomStep size error. step:%d, pip:%d, w:%d, h:%d\n", p->zoom.step, pip, W, H);
        return;
    }
    int step = p->zoom.step;
    switch (command) {
        case 1:
            step = step == 0 ? 1 : step == 1 ? 2 : 0;
            break;
        case 2:
            step = step == 0 ? 2 : step == 1 ? 0 : 1;
            break;
        case 0:
            if (step == 0) {
                Log(-1, "[Error] ZoomStep size error. Set ZOOM_INIT. Already step is 1:1\n");
                return;
            }
            step = 0;
            break;
        default:
            Log(-1, "[Error] ZoomStep size error. Invalid Zoom command:%d\n", command);
            return;
    }
    FillZoom(step);
    ZoomRequestLine();
    Redraw(GUI_COMPONENT_IMAGE, PLAY_VIDEO_ID_ZOOM_BG);
    Redraw(GUI_COMPONENT_STRING, PLAY_VIDEO_ID_INFO);
    GuiZoomCommand(GUI_MSG_ID_UI_PLAYER_ZOOM, p->zoom);
}

// Moves the visible part of a zoomed picture by kZoomMove. Step 0 shows the picture whole, so
// there is nothing to move, and a move that is already at the edge sends nothing to the player.
void CPlayVideo::ZoomModeMove(int id)
{
    PLAYER_ZOOM_INFO& z = m_playList->zoom;
    if (z.step <= 0) {
        Log(-1, "[Error] ZoomModeMove step error(%d).1X don't support zoom(%d).\n", z.step, id);
        return;
    }
    if (z.sw == 0 || z.sh == 0) {
        Log(-1, "[Error] ZoomModeMove size error. step:%d, pip:%d, w:%d, h:%d\n", z.step, z.pip, z.sw, z.sh);
        return;
    }
    Log(0, "ZoomModeMove step:%d,width:%d,height:%d, offset x:%d,y:%d,dw:%d,dh:%d\n", z.step, z.sw, z.sh, z.x, z.y,
        z.dw, z.dh);
    bool moved = false;
    switch (id) {
        case PLAY_VIDEO_ID_ZOOM_DOWN:
        case PLAY_SNAPSHOT_ID_ZOOM_DOWN:
            // Pan changes the shared zoom record in place, so the command sent below already
            // carries the new offset.
            moved = Pan(z.y, kZoomMove, z.sh - z.lh, "down", "x is right");
            break;
        case PLAY_VIDEO_ID_ZOOM_UP:
        case PLAY_SNAPSHOT_ID_ZOOM_UP:
            moved = Pan(z.y, -kZoomMove, 0, "up", "x is left");
            break;
        case PLAY_VIDEO_ID_ZOOM_LEFT:
        case PLAY_SNAPSHOT_ID_ZOOM_LEFT:
            moved = Pan(z.x, -kZoomMove, 0, "right", "y is top");
            break;
        case PLAY_VIDEO_ID_ZOOM_RIGHT:
        case PLAY_SNAPSHOT_ID_ZOOM_RIGHT:
            moved = Pan(z.x, kZoomMove, z.sw - z.lw, "left", "y is bottom");
            break;
        default:
            Log(-1, "[Error] ZoomModeMove direction error(%d).\n", id);
            return;
    }
    if (!moved) return;
    ZoomRequestLine();
    GuiZoomCommand(GUI_MSG_ID_UI_PLAYER_ZOOM, z);
    Redraw(GUI_COMPONENT_IMAGE, PLAY_VIDEO_ID_ZOOM_BG);
    Redraw(GUI_COMPONENT_STRING, PLAY_VIDEO_ID_INFO);
}

// Moves one offset towards end and stops exactly there. For a height of 1080 at step 2, y starts
// at 380 with end 760: seven touches down reach 716, the eighth is cut to 760 and the ninth
// returns false. A picture smaller than the screen has a negative end, so a move from 0 is
// refused.
bool CPlayVideo::Pan(int32_t& at, int delta, int end, const char* way, const char* side)
{
    if (delta > 0 ? at >= end : at <= end) {
        Log(0, "ZoomModeMove %s direction error(%d). %s.\n", way, at, side);
        return false;
    }
    at = delta > 0 ? (at + delta < end ? at + delta : end) : (at + delta > end ? at + delta : end);
    return true;
}

// Resets the zoom to step 0. With send 0 the player is not told and the window is not rebuilt;
// StepVideo uses that because it does both itself.
void CPlayVideo::ZoomModeExit(int send)
{
    FillZoom(0);
    m_zoomMode = 0;
    if (send > 0) {
        Log(0, "%s ------> Zoom Exit 1X Request.\n", m_name);
        GuiZoomCommand(GUI_MSG_ID_UI_PLAYER_ZOOM, m_playList->zoom);
        ShowPlayWindow();
    } else {
        Log(0, "%s ------> Zoom Exit.\n", m_name);
    }
}

// Switches to the next channel view. From type 2, two channels alternate 2 -> 3 -> 2, three go 2
// -> 3 -> 7 -> 2, and four go 2 -> 3 -> 7 -> 10 -> 2. The remaining known types join the cycle at
// 2 or 3, and a type not listed stays as it is.
void CPlayVideo::PIPTypeChange()
{
    PlayListInfo* p = m_playList;
    if (!Answered("PIPTypeChange")) return;
    const int channels = p->playChNum;
    if (channels < 2) {
        Log(-1, "[Error] PIPTypeChange error. channel is not 2(%d)\n", channels);
        return;
    }
    int type = p->pipType;
    switch (type) {
        case 0:
        case 2:
        case 4:
        case 9:
        case 12:
            type = 3;
            break;
        case 1:
        case 5:
        case 6:
        case 8:
        case 10:
        case 11:
        case 13:
            type = 2;
            break;
        case 3:
            type = channels == 2 ? 2 : 7;
            break;
        case 7:
            type = channels >= 4 ? 10 : 2;
            break;
        default:
            break;
    }
    p->pipType = type;
    // A switch makes a paused recording play again, so the status, the idle exit and the button
    // follow as they do in Resume.
    if (p->playStatus != 1) {
        p->playStatus = 1;
        KillTimer(GUI_TIMER_ID_PLAY_EXIT);
        Redraw(GUI_COMPONENT_IMAGE, PLAY_VIDEO_ID_PLAY);
    }
    p->playSpeed = 1;
    p->totalTime = p->playTime = 0;
    // The old channel's sizes no longer apply. The record stays zeroed until the player's channel
    // report is copied by CopyStartReport.
    PLAYER_ZOOM_INFO& z = p->zoom;
    z.step = 0;
    z.x = z.y = z.sw = z.sh = z.dw = z.dh = 0;
    z.lw = kScreenW;
    z.lh = kScreenH;
    Log(0, "%s ------> pipType %d Request.(ch:%d)\n", m_name, type, channels);
    GuiParamCommand(GUI_MSG_ID_UI_PLAYER_PIP_TYPE, type);
    Redraw(GUI_COMPONENT_IMAGE, PLAY_VIDEO_ID_BG);
    Redraw(GUI_COMPONENT_IMAGE, PLAY_VIDEO_ID_PROGRESS);
    Redraw(GUI_COMPONENT_STRING, PLAY_VIDEO_ID_INFO);
    p->responded = 0;
}

// Idle limits and player deadlines. Each deadline ends in a stop or in PlayError, so a silent
// player cannot hold the screen on one entry.
void CPlayVideo::onTimerEvent(int timerId)
{
    if (SkipWhenExited("onTimerEvent")) return;
    PlayListInfo* p = m_playList;
    switch (timerId) {
        case GUI_TIMER_ID_PLAY_EXIT:
            Log(0, "TIMER event : GUI_TIMER_ID_PLAY_EXIT\n");
            ExitToList();
            break;
        case GUI_TIMER_ID_PLAY_INFO_DISAPPEAR:
            Log(0, "TIMER event : GUI_TIMER_ID_PLAY_INFO_DISAPPEAR(%d)\n", m_infoShown);
            KillTimer(timerId);
            PlayVideoOff(1);
            break;
        case GUI_TIMER_ID_PLAY_START_ERROR:
            Log(0, "TIMER event : GUI_TIMER_ID_PLAY_START_ERROR\n");
            KillTimer(timerId);
            if (p->responded == 0) {
                // The player never answered the request: waiting on would
                // leave the screen deaf to touches. Stop whatever it does and
                // go on as after its play error.
                Log(-1, "[Error] Player did not answer the play request. Stop it and go on.\n");
                m_requestPending = 0;
                // This stop has no cause stored, and responded is still 0, so its late answer is
                // ignored by onUserEvent while the next entry is being requested.
                GuiCommand(GUI_MSG_ID_UI_PLAYER_STOP);
                if (m_infoShown) PlayVideoOff(0);
                PlayError(0, 0);
                break;
            }
            StopAndHide(Snapshot() ? STOP_CAUSE_SNAPSHOT_ERROR : STOP_CAUSE_ERROR);
            break;
        // The stop was never answered. PlayError finds the cause still pending and carries it out
        // as if the player had stopped.
        case GUI_TIMER_ID_PLAY_STOP_ERROR:
            Log(0, "TIMER event : GUI_TIMER_ID_PLAY_STOP_ERROR\n");
            KillTimer(timerId);
            PlayError(m_guiPlayer->playStatus, m_guiPlayer->errorStatus);
            break;
        case GUI_TIMER_ID_PLAY_HEART_BEAT_ERROR:
            Log(0, "TIMER event : GUI_TIMER_ID_PLAY_HEART_BEAT_ERROR\n");
            KillTimer(timerId);
            // Goes on to another entry through StopDone. If a stop is already pending this one is
            // refused, and the stop deadline takes care of the silent player.
            StopRequest(Snapshot() ? STOP_CAUSE_SNAPSHOT_ERROR : STOP_CAUSE_ERROR);
            break;
        case GUI_TIMER_ID_PLAY_POPUP:
            Log(0, "TIMER event : GUI_TIMER_ID_PLAY_POPUP(%d)\n", m_infoShown);
            KillTimer(timerId);
            if (m_infoShown) PlayVideoOff(0);
            ShowPlayWindow();
            Resume();
            break;
        default:
            Log(-1, "TIMER event : Not used TIMER event - %ld\n", long(timerId));
            break;
    }
}

void CPlayVideo::Redraw(int kind, int id)
{
    if (m_window) m_window->Update(kind, id, 1);
}

// Builds, draws and arms the hide timer. It also replaces a delete popup, hence the cleared popup
// flag.
void CPlayVideo::ShowPlayWindow()
{
    BuildPlayWindow();
    RedrawWindow();
    StartTimer(GUI_TIMER_ID_PLAY_INFO_DISAPPEAR, kInfoPeriod);
    m_infoShown = 1;
    m_deletePopupShown = 0;
}

// Replaces the window without drawing it. The layout number is 0 for a recording, 1 for a zoomed
// recording, 2 for a snapshot and 3 for a zoomed snapshot.
void CPlayVideo::BuildPlayWindow()
{
    DeleteWindow();
    m_window = BuildPlayVideoWindow(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h,
                                    m_zoomMode + (Snapshot() ? 2 : 0), m_playList->zoom.step);
}

// Reuses the shown window for another snapshot and restarts both its hide and its idle exit timer.
void CPlayVideo::RefreshPlayInfo()
{
    StartTimer(GUI_TIMER_ID_PLAY_INFO_DISAPPEAR, kInfoPeriod);
    StartTimer(GUI_TIMER_ID_PLAY_EXIT, kExitPeriod);
    Redraw(GUI_COMPONENT_IMAGE, PLAY_VIDEO_ID_BG);
    Redraw(GUI_COMPONENT_STRING, PLAY_VIDEO_ID_INFO);
}

void CPlayVideo::RefreshTimeInfo()
{
    Redraw(GUI_COMPONENT_STRING, PLAY_VIDEO_ID_INFO);
    Redraw(GUI_COMPONENT_IMAGE, PLAY_VIDEO_ID_PROGRESS);
}

// Clears the screen area and marks the information as hidden; the play window itself is kept.
// Pixel value 0 is used only when keep is set and the player has answered. Callers that stop or
// give up an entry pass 0 and get colour 1.
void CPlayVideo::PlayVideoOff(int keep)
{
    Log(0, "PlayVideoOff\n");
    m_moreShown = 0;
    DeleteMoreWindow();
    const SDL_Rect screen = GuiMakeRect(m_rect.x, m_rect.y, m_rect.w, m_rect.h);
    GuiDrawFillRect(m_surface, screen, keep > 0 && m_playList->responded == 1 ? 0 : GetColor(m_surface, 1));
    GuiUpdateRect(m_surface, screen);
    KillTimer(GUI_TIMER_ID_PLAY_INFO_DISAPPEAR);
    m_infoShown = 0;
}

void CPlayVideo::ShowDeletePopup()
{
    m_moreShown = 0;
    m_deletePopupShown = 1;
    // The running hide timer would clear the question from the screen. m_infoShown has to be 1, or
    // the first touch on the popup would only bring back the play window.
    KillTimer(GUI_TIMER_ID_PLAY_INFO_DISAPPEAR);
    m_infoShown = 1;
    DeleteMoreWindow();
    ShowWindow(BuildDeleteConfirmPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h));
}

void CPlayVideo::ShowDeletedPopup()
{
    ShowWindow(BuildDeletedPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h));
}

void CPlayVideo::ShowMoreWindow()
{
    m_moreShown = 1;
    // The pointer owns its window, so an earlier one is deleted before it is replaced.
    DeleteMoreWindow();
    m_moreWindow = BuildDummyUiWindow(m_surface, m_fonts, m_moreRect.x, m_moreRect.y, m_moreRect.w, m_moreRect.h);
    DrawWindow(m_moreWindow);
}

// May be called with no window open, as deleting a null pointer does nothing. Clearing the pointer
// keeps a second call harmless, and Exit can run twice.
void CPlayVideo::DeleteMoreWindow()
{
    delete m_moreWindow;
    m_moreWindow = nullptr;
}

// Returns early when the more window is not shown, so callers need not check. Only its own
// rectangle is painted over; the play window is not redrawn.
void CPlayVideo::HideMoreWindow()
{
    if (!m_moreShown) return;
    m_moreShown = 0;
    DeleteMoreWindow();
    const SDL_Rect more = GuiMakeRect(m_moreRect.x, m_moreRect.y, m_moreRect.w, m_moreRect.h);
    GuiDrawFillRect(m_surface, more, GuiGetBpp(m_surface) == 3 ? GetColor(m_surface, 13) : 0);
    GuiUpdateRect(m_surface, more);
}
