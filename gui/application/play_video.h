// The playback screen (id 5, "PlayVideo App"): plays the play list's
// current entry through the player (fenwik draws the picture under the
// GUI's overlay) and draws the overlay only: the information line, the
// control bar and the progress bar. It steps through the play list (next,
// previous, at the end of a file, after an error), deletes the file shown,
// zooms and pans, changes the channel arrangement, and returns to the file
// list (app 4). It never changes file or leaves while the player plays: it
// asks for a stop, keeps the cause, and acts on the player's stop report.
// Requests go to the UI request thread; reports arrive as user events after
// the IPC thread copied them into the GUI's player record. Runs on the IPC
// receive thread under the GUI lock.
#pragma once
#include <SDL.h>
#include <cstdint>

#include "fenwik_info.h"
#include "gui_resource.h"
#include "screen_base.h"

class CWindowBase;
struct PlayListInfo;

// "Play Video" over the rectangle. mode 0 video, 1 video zoomed, 2 snapshot,
// 3 snapshot zoomed; the zoom step is not used.
CWindowBase* BuildPlayVideoWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height, int mode,
                                  int zoomStep);

// Why the screen asked the player to stop, acted on at its stop report.
enum PlayStopCause {
    STOP_CAUSE_NONE = 0,
    STOP_CAUSE_EXIT = 1,
    STOP_CAUSE_NEXT = 2,
    STOP_CAUSE_PREV = 3,
    STOP_CAUSE_DELETE = 4,
    STOP_CAUSE_ERROR = 5,
    STOP_CAUSE_SNAPSHOT_EXIT = 6,
    STOP_CAUSE_SNAPSHOT_NEXT = 7,
    STOP_CAUSE_SNAPSHOT_PREV = 8,
    STOP_CAUSE_SNAPSHOT_DELETE = 9,
    STOP_CAUSE_SNAPSHOT_ERROR = 10,
};

class CPlayVideo : public CWindowScreen {
public:
    CPlayVideo(int id, const char* name, SDL_Surface* surface, FontTable* fonts);
    ~CPlayVideo() override;

    void Reset(SDL_Surface* surface, FontTable* fonts) override;
    void Exit() override;
    void Reload() override;
    void onTimerEvent(int timerId) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    // A control's event, as a touch released on it raises it. Deletion,
    // zoom and the "more" window have no control in the layouts; this is
    // their way in.
    void OnControlEvent(int id);

    void PlayRequest(int first);
    void Pause();
    void Resume();
    void FF();
    void REW();
    // 1 when the stop was asked for.
    int StopRequest(int cause);
    void ExitToList();
    void PlayNext();
    void PlayPrev();
    void NextSnapshot();
    void PrevSnapshot();
    void ZoomModeEnter(int step);
    void ZoomStep(int command);
    void ZoomModeMove(int id);
    void ZoomModeExit(int send);
    void PIPTypeChange();

    int StopCause() const { return m_stopCause; }
    int RequestPending() const { return m_requestPending; }
    int InfoShown() const { return m_infoShown; }
    int ZoomMode() const { return m_zoomMode; }
    int MoreShown() const { return m_moreShown; }
    const CWindowBase* CurrentWindow() const { return m_window; }

private:
    bool Snapshot() const;
    // True once the player answered the play request; else "[Error] <op> error. wait player resoponse.".
    bool Answered(const char* op);
    void Seek(const char* op, int fast, int command);
    // The entry after / before the current one, round the list.
    int NextEntry() const;
    int PrevEntry() const;
    void LoadCurrentFile();
    void StopDone();
    // After an entry that failed: the next one (the one before while
    // rewinding), or `leave` when the list has no more that way.
    void GoOnAfterError(bool snapshot, void (CPlayVideo::*leave)());
    // The stop asked for; the play overlay hidden once it is.
    void StopAndHide(int cause);
    void LeaveToList();
    void CopyStartReport();
    void LogResponse(const char* what);
    // A play error from the player, the stop time-out, or (local) a request
    // never answered or never sent.
    void PlayError(int reportStatus, int errorStatus);
    void StepVideo(int entry);
    void StepSnapshot(int entry);
    void DeleteVideo();
    void DeleteCapture();
    void DeleteShown(bool snapshot);
    void FillZoom(int step);
    void ZoomRequestLine();
    // The zoom window's corner `delta` on along one axis, up to `end`; at
    // `end` already only the direction error line (`way`, `side`), false.
    bool Pan(int32_t& at, int delta, int end, const char* way, const char* side);
    void ShowPlayWindow();
    void BuildPlayWindow();
    void RefreshPlayInfo();
    void RefreshTimeInfo();
    void PlayVideoOff(int keep);
    void ShowDeletePopup();
    void ShowDeletedPopup();
    void ShowMoreWindow();
    void HideMoreWindow();
    void DeleteMoreWindow();
    void Redraw(int kind, int id);
    void KillScreenTimers();

    PlayListInfo* m_playList = nullptr;
    int32_t m_zoomMode = 0;
    int32_t m_moreShown = 0;
    struct {
        int16_t x, y;
        uint16_t w, h;
    } m_moreRect{420, 180, 60, 90};
    int32_t m_stopCause = 0;
    int32_t m_infoShown = 0;
    int32_t m_deletePopupShown = 0;
    CWindowBase* m_moreWindow = nullptr;
    FENWIK_INFO* m_guiPlayer = nullptr;
    uint8_t m_requestPending = 0;
    // The play request not sent (its path does not fit): its error is posted
    // to the screen itself and handled as the player's.
    uint8_t m_localError = 0;
};
