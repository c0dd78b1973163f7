// The playback screens in-process, on the sandbox panel's display and a card
// of recordings: the folder menu (nothing opens it in the system), the file
// list's page after playback and its moves, and the playback screen's state
// machine with the test as the player: it fills the GUI's player record and
// hands the screen the report, and reads the requests the screen posts to
// the UI request thread.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "file_list.h"
#include "gui_api.h"
#include "gui_app_base.h"
#include "gui_context.h"
#include "gui_display.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_window.h"
#include "log_capture.h"
#include "play_folder_menu.h"
#include "play_list.h"
#include "play_video.h"
#include "system_msg.h"
#include "text_order.h"

namespace {

using bbtest::InOrder;

// A request posted to the UI request thread: its id, first value and, for a
// play request, the path and speed.
struct Posted {
    int id;
    int value;
    std::string path;
};

class PlaybackScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(unit.display.ok()) << unit.display.error();
        GuiContextInit();
        Gui().drawingSurface = unit.display.drawing();
        ASSERT_EQ(GuiFontTableOpen(&Gui().fontTable), GUI_FONT_COUNT);
        SystemMessageInit(0x45000000 + getpid(), "playback-test");
        FileListInit();
        CreateApps();
        PlayListInfoInit();
    }
    void TearDown() override
    {
        DeleteAllApps();
        FileListDeinit();
        SystemMessageRemove();
        GuiFontTableClose(&Gui().fontTable);
        GuiContextDeinit();
    }

    // Recording files of `folder` (a few bytes each: the screens never read them).
    std::vector<std::string> Record(const std::string& folder, const std::string& prefix, int count)
    {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/mnt/mmc/%s/20240101_12%02d00_%s_1.avi", folder.c_str(), i,
                          prefix.c_str());
            unit.box.write(name, "recording");
            paths.push_back(name);
        }
        return paths;
    }
    static std::vector<Posted> Requests()
    {
        std::vector<Posted> out;
        SYSTEM_MSG m;
        while (SystemMessageReceive(&m, GUI_MSG_TYPE_UI, 1) > 0) {
            Posted p{m.id, m.param1, ""};
            if (m.id == GUI_MSG_ID_UI_PLAYER_PLAY && m.data)
                p.path = std::string(static_cast<const FENWIK_INFO*>(m.data)->filePath[0]);
            if (m.data) bbMemFree(m.data);
            out.push_back(p);
        }
        return out;
    }
    static std::vector<int> Ids(const std::vector<Posted>& posted, bool playOnly = false)
    {
        std::vector<int> ids;
        for (const Posted& p : posted)
            if (!playOnly || (p.id >= GUI_MSG_ID_UI_PLAYER_PLAY && p.id <= GUI_MSG_ID_UI_PLAYER_PIP_TYPE))
                ids.push_back(p.id);
        return ids;
    }
    static std::string LastPlay(const std::vector<Posted>& posted)
    {
        std::string path = "(none)";
        for (const Posted& p : posted)
            if (p.id == GUI_MSG_ID_UI_PLAYER_PLAY) path = p.path;
        return path;
    }

    // The file list of `type` entered, then entry `entry` played.
    void Play(int type, int entry)
    {
        PreparePlayList(type);
        SwitchActiveApp(GUI_APP_ID_PLAY_LIST);
        PlayListInfo* p = GetPlayListInfo();
        p->currNum = entry;
        p->listSelectIndex = 0;
        SwitchActiveApp(GUI_APP_ID_PLAY_VIDEO);
    }
    CPlayVideo* video() { return Gui().playVideo; }
    PlayListInfo* list() { return GetPlayListInfo(); }
    // The player's report of `event`: status, speed and channels.
    void Report(int event, int status = 1, int speed = 1, int channels = 1, int width = 480, int height = 320)
    {
        FENWIK_INFO* r = GetPlayerInfo();
        std::memset(r, 0, sizeof *r);
        r->playStatus = status;
        r->playSpeed = speed;
        r->chNum = channels;
        for (int i = 0; i < channels && i < FENWIK_CHANNELS; ++i) r->chWidth[i] = width, r->chHeight[i] = height;
        r->totalTime = 10000;
        r->pipType = 2;
        Gui().apps[GuiGetActiveAppId()]->onUserEvent(GuiUserEvent{event, {0, 0, 0, 0}});
    }
    void Touch(int x, int y) { bbtest::Touch(*Gui().apps[GuiGetActiveAppId()], x, y); }
    static std::string Run(const std::function<void()>& op)
    {
        bbtest::LogCapture log;
        op();
        return log.Text();
    }

    bbtest::PanelUnit unit;
};

// Each folder control prepares its type and opens the file list; back and
// the time-out leave for the live view; the settings; refused ids. The
// screen is exited before the next one is active, and Exit may repeat.
TEST_F(PlaybackScreens, TheFolderMenuOpensEachFolderOrLeaves)
{
    Record("EVENT", "EVT", 2);
    const struct {
        int id;
        int listType;
    } folders[] = {{2302, 0}, {2303, 1}, {2304, 2}, {2305, 3}, {2306, 4}, {2307, 5}};
    for (const auto& f : folders) {
        SwitchActiveApp(GUI_APP_ID_PLAY_FOLDER_MENU);
        CPlayFolderMenu* menu = Gui().playFolderMenu;
        ASSERT_EQ(menu->IsExited(), 0);
        const std::string out = Run([&] { menu->OnWindowEvent(f.id); });
        EXPECT_TRUE(InOrder(out, {"[PlayFolderMenuApp] Exit\n", "[PlaylistApp] ScanSD\n",
                                  "GotoList. Folder Type:" + std::to_string(f.id) + "\n", "-> 4\n",
                                  "[PlayFolderMenuApp] Exit\n", "[PlaylistApp] CPlayList - Reload - "}))
            << out;
        EXPECT_EQ(GuiGetActiveAppId(), GUI_APP_ID_PLAY_LIST);
        EXPECT_EQ(list()->fileListType, f.listType);
        EXPECT_EQ(list()->totalNum, f.listType == 0 || f.listType == 2 ? 2 : 0);
        EXPECT_EQ(menu->IsExited(), 1);
    }
    Requests();

    SwitchActiveApp(GUI_APP_ID_PLAY_FOLDER_MENU);
    std::string out = Run([] { Gui().playFolderMenu->onTimerEvent(GUI_TIMER_ID_PLAY_FOLDER_MENU_EXIT); });
    EXPECT_TRUE(InOrder(out, {"TIMER event : GUI_TIMER_ID_PLAY_FOLDER_MENU_EXIT\n", "[CWindowBase] Popup Base",
                              "PlayFolderMenuApp ------> Record Start Request.\n"}))
        << out;
    std::vector<Posted> posted = Requests();
    ASSERT_EQ(Ids(posted), (std::vector<int>{GUI_MSG_ID_UI_EXIT_PLAY_REQUEST}));
    EXPECT_EQ(posted[0].value, 0);
    out = Run([] { Gui().playFolderMenu->onTimerEvent(GUI_TIMER_ID_PLAY_FOLDER_MENU_EXIT); });
    EXPECT_NE(out.find("onTimerEvent. Already exit. Skip"), std::string::npos) << out;

    SwitchActiveApp(GUI_APP_ID_PLAY_FOLDER_MENU);
    out = Run([] {
        Gui().playFolderMenu->OnWindowEvent(2301);
        Gui().playFolderMenu->GotoList(2308);
    });
    EXPECT_TRUE(InOrder(out, {"Event ID Error - 2301 event\n", "[Error] GotoList. Invalid Folder Type:2308\n"})) << out;
    SwitchActiveApp(GUI_APP_ID_PLAY_FOLDER_MENU);
    out = Run([] { Gui().playFolderMenu->OnWindowEvent(2308); });
    EXPECT_NE(out.find("PlayFolderMenuApp ------> Setting Start Request.\n"), std::string::npos) << out;
    EXPECT_EQ(GuiGetActiveAppId(), GUI_APP_ID_LIST_SETTING);
}

// The page the file list opens after playback of an entry, its moves and
// the view switch, on ten entries (four a page).
TEST_F(PlaybackScreens, TheFileListPagesAroundTheEntryLastPlayed)
{
    Record("INF", "INF", 10);
    PreparePlayList(1);
    SwitchActiveApp(GUI_APP_ID_PLAY_LIST);
    PlayListInfo* p = list();
    ASSERT_EQ(p->totalNum, 10);
    EXPECT_EQ(p->currNum, 7) << "ascending: the newest entry on the last page";
    EXPECT_EQ(p->listSelectIndex, 3);

    const struct {
        int played;
        int top, select;
    } returns[] = {{10, 7, 3}, {5, 7, 0}, {3, 1, 2}, {1, 1, 0}, {9, 7, 2}};
    for (const auto& r : returns) {
        p->currNum = r.played;
        SwitchActiveApp(GUI_APP_ID_PLAY_LIST);
        EXPECT_EQ(p->currNum, r.top) << r.played;
        EXPECT_EQ(p->listSelectIndex, r.select) << r.played;
    }

    CPlayList* screen = Gui().playList;
    const struct {
        int id;
        int moved, top, select;
    } moves[] = {
        {2018, 1, 1, 0}, {2018, 0, 1, 0}, {2022, 1, 5, 0}, {2022, 1, 7, 0}, {2022, 1, 7, 3},
        {2022, 0, 7, 3}, {2019, 1, 3, 0}, {2019, 1, 1, 0}, {2019, 0, 1, 0}, {2021, 1, 7, 3},
        {2023, 0, 7, 3}, {2020, 1, 1, 0}, {2020, 0, 1, 0}, {2023, 1, 7, 3},
    };
    for (const auto& m : moves) {
        const std::string out = Run([&] { EXPECT_EQ(screen->ListMove(m.id), m.moved) << m.id; });
        EXPECT_EQ(p->currNum, m.top) << m.id;
        EXPECT_EQ(p->listSelectIndex, m.select) << m.id;
        EXPECT_EQ(out.find("ListMove [") != std::string::npos, m.moved == 1) << out;
        if (m.id == 2021) {
            EXPECT_NE(out.find("Recursive call ListMove\n"), std::string::npos) << out;
        }
    }

    // Thumbnails: six a page from the fifth entry; the list again from the seventh.
    screen->ListTypeChange(2025);
    EXPECT_EQ(p->pageMax, 6);
    EXPECT_EQ(p->currNum, 5);
    EXPECT_EQ(p->listSelectIndex, 0);
    ASSERT_NE(screen->CurrentWindow(), nullptr);
    EXPECT_EQ(screen->CurrentWindow()->GetCount(GUI_COMPONENT_IMAGE), 1 + 6 + 7);
    screen->ListTypeChange(2024);
    EXPECT_EQ(p->pageMax, 4);
    EXPECT_EQ(p->currNum, 7);
    std::vector<Posted> posted = Requests();
    int changes = 0;
    for (const Posted& r : posted) changes += r.id == GUI_MSG_ID_UI_PLAY_LIST_TYPE_CHANGE;
    EXPECT_EQ(changes, 2);

    // Twenty entries: three pages down moves twelve.
    for (int i = 0; i < 10; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/mnt/mmc/INF/20240102_12%02d00_INF_1.avi", i);
        unit.box.write(name, "recording");
    }
    PreparePlayList(1);
    SwitchActiveApp(GUI_APP_ID_PLAY_LIST);
    ASSERT_EQ(p->totalNum, 20);
    screen->ListMove(2018);
    EXPECT_EQ(screen->ListMove(2021), 1);
    EXPECT_EQ(p->currNum, 13);
}

// Deleting the entry shown: the delete popup's Yes stops the player; at its
// stop report the recording leaves the card and the list, and the entry that
// took its place plays. A recording that cannot be removed stays listed and
// plays again.
TEST_F(PlaybackScreens, DeletingTheShownRecordingPlaysTheNextOrKeepsItWhenItStays)
{
    const std::vector<std::string> paths = Record("INF", "INF", 5);
    Play(1, 2);
    std::vector<Posted> posted = Requests();
    EXPECT_EQ(LastPlay(posted), paths[1]);
    Report(GUI_MSG_ID_UI_PLAYER_PLAY_START);
    ASSERT_EQ(video()->RequestPending(), 0);

    video()->OnControlEvent(2114);  // no control carries it
    Touch(126, 262);                // Yes
    posted = Requests();
    EXPECT_EQ(Ids(posted, true), (std::vector<int>{GUI_MSG_ID_UI_PLAYER_PAUSE, GUI_MSG_ID_UI_PLAYER_STOP}));
    EXPECT_EQ(video()->StopCause(), STOP_CAUSE_DELETE);
    Report(GUI_MSG_ID_UI_PLAYER_PLAY_STOP, 0);
    EXPECT_FALSE(unit.box.exists(paths[1]));
    EXPECT_EQ(list()->totalNum, 4);
    EXPECT_EQ(list()->currNum, 2);
    posted = Requests();
    EXPECT_EQ(LastPlay(posted), paths[2]) << "the former third";

    // The shown recording replaced by a directory that cannot be removed.
    Report(GUI_MSG_ID_UI_PLAYER_PLAY_START);
    unlink(unit.box.path(paths[2]).c_str());
    unit.box.write(paths[2] + "/keep", "x");
    video()->OnControlEvent(2114);
    Touch(126, 262);
    Requests();
    const std::string out = Run([&] { Report(GUI_MSG_ID_UI_PLAYER_PLAY_STOP, 0); });
    EXPECT_NE(out.find("[Error] DeleteVideo. delete error\n"), std::string::npos) << out;
    EXPECT_TRUE(unit.box.exists(paths[2] + "/keep"));
    EXPECT_EQ(list()->totalNum, 4);
    EXPECT_EQ(list()->currNum, 2);
    EXPECT_EQ(LastPlay(Requests()), paths[2]) << "the same entry again";

    // No: the play window again and the play resumed.
    Report(GUI_MSG_ID_UI_PLAYER_PLAY_START);
    video()->OnControlEvent(2114);
    Touch(350, 262);
    EXPECT_EQ(Ids(Requests(), true), (std::vector<int>{GUI_MSG_ID_UI_PLAYER_PAUSE, GUI_MSG_ID_UI_PLAYER_RESUME}));
    EXPECT_EQ(video()->InfoShown(), 1);
    EXPECT_EQ(video()->StopCause(), 0);

    // The last one deleted: the file list, at the entry before it.
    // (The scan again lists no directory: three entries.)
    Play(1, 3);
    Requests();
    Report(GUI_MSG_ID_UI_PLAYER_PLAY_START);
    video()->OnControlEvent(2114);
    Touch(126, 262);
    Report(GUI_MSG_ID_UI_PLAYER_PLAY_STOP, 0);
    EXPECT_FALSE(unit.box.exists(paths[4]));
    EXPECT_EQ(GuiGetActiveAppId(), GUI_APP_ID_PLAY_LIST);
    EXPECT_EQ(list()->totalNum, 2);
    EXPECT_EQ(list()->currNum + list()->listSelectIndex, 2);
}

// Where each report and stop leads: the next or previous entry (wrapping),
// or the file list at an end.
TEST_F(PlaybackScreens, ReportsAndStopsStepThroughTheListOrReturnToIt)
{
    const std::vector<std::string> paths = Record("INF", "INF", 3);
    const struct {
        const char* what;
        int entry;
        int speed;    // the play's speed before the report (REW: -10)
        int control;  // 0: none; else the control pressed (a stop) before the report
        int report;
        int status;   // the report's play status
        int playing;  // the entry played next, 0: the file list
    } cases[] = {
        {"end of file", 1, 1, 0, GUI_MSG_ID_UI_PLAYER_END_OF_FILE, 0, 2},
        {"end of the last", 3, 1, 0, GUI_MSG_ID_UI_PLAYER_END_OF_FILE, 0, 0},
        // The player still plays at the beginning: the list after its stop.
        {"beginning of the first", 1, 1, 0, GUI_MSG_ID_UI_PLAYER_BEGINING_OF_FILE, 0, 0},
        {"beginning", 3, 1, 0, GUI_MSG_ID_UI_PLAYER_BEGINING_OF_FILE, 0, 2},
        {"error", 2, 1, 0, GUI_MSG_ID_UI_PLAYER_PLAY_ERROR, 0, 3},
        {"error on the last", 3, 1, 0, GUI_MSG_ID_UI_PLAYER_PLAY_ERROR, 0, 0},
        {"error rewinding", 3, -10, 0, GUI_MSG_ID_UI_PLAYER_PLAY_ERROR, 0, 2},
        {"error rewinding the first", 1, -10, 0, GUI_MSG_ID_UI_PLAYER_PLAY_ERROR, 0, 0},
        {"next", 3, 1, 2110, GUI_MSG_ID_UI_PLAYER_PLAY_STOP, 0, 1},
        {"previous", 1, 1, 2104, GUI_MSG_ID_UI_PLAYER_PLAY_STOP, 0, 3},
        {"back", 2, 1, 2103, GUI_MSG_ID_UI_PLAYER_PLAY_STOP, 0, 0},
        {"next, then end of file", 1, 1, 2110, GUI_MSG_ID_UI_PLAYER_END_OF_FILE, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Play(1, c.entry);
        Requests();
        Report(GUI_MSG_ID_UI_PLAYER_PLAY_START);
        if (c.speed == -10) video()->REW();
        if (c.control) video()->OnControlEvent(c.control);
        Requests();
        Report(c.report, c.status, c.speed);
        if (GuiGetActiveAppId() == GUI_APP_ID_PLAY_VIDEO && video()->StopCause() == STOP_CAUSE_EXIT) {
            EXPECT_EQ(Ids(Requests()), (std::vector<int>{GUI_MSG_ID_UI_PLAYER_STOP}));
            Report(GUI_MSG_ID_UI_PLAYER_PLAY_STOP, 0);
        }
        const std::vector<Posted> posted = Requests();
        if (c.playing) {
            EXPECT_EQ(GuiGetActiveAppId(), GUI_APP_ID_PLAY_VIDEO);
            EXPECT_EQ(list()->currNum, c.playing);
            EXPECT_EQ(LastPlay(posted), paths[c.playing - 1]);
        } else {
            EXPECT_EQ(GuiGetActiveAppId(), GUI_APP_ID_PLAY_LIST);
            EXPECT_EQ(LastPlay(posted), "(none)");
            EXPECT_EQ(list()->currNum + list()->listSelectIndex, c.entry) << "the entry selected";
        }
    }
}

// Speeds, a second stop, zoom and the channel change, as the player gets them.
TEST_F(PlaybackScreens, ControlsAskThePlayerOnlyWhatApplies)
{
    Record("INF", "INF", 2);
    Play(1, 1);
    // Before the player answered: refused, the state unchanged.
    std::string out = Run([&] {
        video()->FF();
        video()->Pause();
        EXPECT_EQ(video()->StopRequest(STOP_CAUSE_NEXT), 0);
    });
    EXPECT_TRUE(
        InOrder(out, {"[Error] FF error. wait player resoponse.\n", "[Error] Pause error. wait player resoponse.\n",
                      "[Error] Player don't start yet. Wait play(2)\n"}))
        << out;
    // Touches wait for the answer.
    out = Run([&] { Touch(240, 100); });
    EXPECT_NE(out.find("player is in processing. Skip\n"), std::string::npos) << out;
    Requests();
    Report(GUI_MSG_ID_UI_PLAYER_PLAY_START, 1, 1, 1, 1920, 1080);

    video()->FF();
    video()->FF();
    video()->FF();
    video()->REW();
    video()->Pause();
    video()->Resume();
    std::vector<Posted> posted = Requests();
    std::vector<std::pair<int, int>> got;
    for (const Posted& r : posted) got.push_back({r.id, r.value});
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{GUI_MSG_ID_UI_PLAYER_FF, 10},
                                                     {GUI_MSG_ID_UI_PLAYER_FF, 1},
                                                     {GUI_MSG_ID_UI_PLAYER_FF, 10},
                                                     {GUI_MSG_ID_UI_PLAYER_REW, 1},
                                                     {GUI_MSG_ID_UI_PLAYER_PAUSE, 0},
                                                     {GUI_MSG_ID_UI_PLAYER_RESUME, 0}}));
    video()->FF();
    video()->Pause();
    video()->Resume();
    posted = Requests();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[2].id, GUI_MSG_ID_UI_PLAYER_FF) << "resume at 10x plays at 1x";
    EXPECT_EQ(posted[2].value, 1);

    // One stop at a time.
    EXPECT_EQ(video()->StopRequest(STOP_CAUSE_ERROR), 1);
    out = Run([&] { video()->OnControlEvent(2110); });
    EXPECT_NE(out.find("[Error] Already Stop is requested(5). New request is cancel.\n"), std::string::npos) << out;
    EXPECT_EQ(video()->StopCause(), STOP_CAUSE_ERROR);
    // Back while that stop is pending and the player already stopped: the cause becomes the exit.
    list()->playStatus = 0;
    video()->ExitToList();
    EXPECT_EQ(video()->StopCause(), STOP_CAUSE_EXIT);
    Report(GUI_MSG_ID_UI_PLAYER_PLAY_STOP, 0);
    EXPECT_EQ(GuiGetActiveAppId(), GUI_APP_ID_PLAY_LIST);

    // Zoom on a 1920 x 1080 channel.
    Play(1, 1);
    Report(GUI_MSG_ID_UI_PLAYER_PLAY_START, 1, 1, 1, 1920, 1080);
    Requests();
    video()->ZoomModeEnter(0);
    EXPECT_EQ(video()->ZoomMode(), 1);
    const PLAYER_ZOOM_INFO& z = list()->zoom;
    std::vector<int> steps;
    for (int i = 0; i < 3; ++i) {
        video()->ZoomStep(1);
        steps.push_back(z.step);
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 0}));
    out = Run([&] { video()->ZoomStep(0); });
    EXPECT_NE(out.find("Set ZOOM_INIT. Already step is 1:1"), std::string::npos) << out;
    video()->ZoomStep(2);
    EXPECT_EQ(z.step, 2);
    EXPECT_EQ(z.x, 720);
    EXPECT_EQ(z.dw, 1920);
    for (int i = 0; i < 20; ++i) video()->ZoomModeMove(2125);
    EXPECT_EQ(z.x, 1440);
    list()->zoom.y = 20;
    video()->ZoomModeMove(2123);
    EXPECT_EQ(z.y, 0);
    video()->ZoomStep(1);
    EXPECT_EQ(z.step, 0);
    EXPECT_EQ(z.dw, 1920);
    posted = Requests();
    for (const Posted& r : posted) EXPECT_EQ(r.id, GUI_MSG_ID_UI_PLAYER_ZOOM);
    EXPECT_EQ(posted.size(), 1u + 3 + 1 + 15 + 1 + 1) << "refused moves ask nothing";
    video()->OnControlEvent(2103);  // back leaves zoom mode first
    EXPECT_EQ(video()->ZoomMode(), 0);
    EXPECT_EQ(GuiGetActiveAppId(), GUI_APP_ID_PLAY_VIDEO);

    // One channel: no arrangement to change.
    Requests();
    out = Run([&] { video()->OnControlEvent(2111); });
    EXPECT_NE(out.find("[Error] PIPTypeChange error. channel is not 2(1)\n"), std::string::npos) << out;
    EXPECT_TRUE(Requests().empty());
    // Two channels: 2 and 3 alternate.
    Report(GUI_MSG_ID_UI_PLAYER_CH_CHANGE, 1, 1, 2);
    video()->OnControlEvent(2111);
    video()->OnControlEvent(2111);
    posted = Requests();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].value, 3);
    EXPECT_EQ(posted[1].value, 2);
}

// A player that never answers a play request: the start time-out stops it
// and plays the next entry, and touches are taken again.
TEST_F(PlaybackScreens, AnUnansweredPlayRequestTimesOutToTheNextEntry)
{
    const std::vector<std::string> paths = Record("INF", "INF", 2);
    Play(1, 1);
    Requests();
    std::string out = Run([&] { video()->onTimerEvent(GUI_TIMER_ID_PLAY_START_ERROR); });
    std::vector<Posted> posted = Requests();
    ASSERT_GE(posted.size(), 2u) << out;
    EXPECT_EQ(posted[0].id, GUI_MSG_ID_UI_PLAYER_STOP);
    EXPECT_EQ(LastPlay(posted), paths[1]);
    EXPECT_EQ(video()->RequestPending(), 0);
    out = Run([&] { Touch(240, 100); });
    EXPECT_EQ(out.find("player is in processing"), std::string::npos) << out;
    EXPECT_NE(out.find("Disappear Play Info"), std::string::npos) << out;
    // Its late stop answer leaves the new request waiting.
    Report(GUI_MSG_ID_UI_PLAYER_PLAY_STOP, 0);
    EXPECT_EQ(GuiGetActiveAppId(), GUI_APP_ID_PLAY_VIDEO);
    // The second one unanswered too: the end of the list, so the file list.
    video()->onTimerEvent(GUI_TIMER_ID_PLAY_START_ERROR);
    EXPECT_EQ(GuiGetActiveAppId(), GUI_APP_ID_PLAY_LIST);
}

// The overlay's four layouts: their components and controls; the zoom
// step changes nothing.
TEST_F(PlaybackScreens, ThePlayWindowLayoutsHoldTheirControls)
{
    auto ids = [](const CWindowBase* w, int kind) {
        std::vector<int> out;
        for (int i = 0; i < w->GetCount(kind); ++i) out.push_back(w->GetRecord(kind, i)[0]);
        return out;
    };
    const struct {
        int mode;
        std::vector<int> images;
    } layouts[] = {
        {0, {2101, -1, 2104, 2105, 2106, 2109, 2110, 2111, 2103, 2102}},
        {1, {2117, -1, 2124, 2123, 2106, 2122, 2125, 2118, 2103, 2102}},
        {2, {2101, -1, 2202, 2203, 2201}},
        {3, {2117, -1, 2212, 2211, 2210, 2213, 2206, 2201}},
    };
    for (const auto& l : layouts) {
        for (int step = 0; step < 3; ++step) {
            std::unique_ptr<CWindowBase> w(
                BuildPlayVideoWindow(unit.display.drawing(), &Gui().fontTable, 0, 0, 480, 320, l.mode, step));
            EXPECT_STREQ(w->GetName(), "Play Video");
            EXPECT_EQ(ids(w.get(), GUI_COMPONENT_IMAGE), l.images) << "mode " << l.mode << " step " << step;
            EXPECT_EQ(ids(w.get(), GUI_COMPONENT_STRING), std::vector<int>{2100});
            if (l.mode == 0 || l.mode == 2) {
                EXPECT_EQ(w->GetCount(GUI_COMPONENT_IMAGE) + w->GetCount(GUI_COMPONENT_STRING), l.mode == 0 ? 11 : 6);
            }
        }
    }
}

// Snapshots: the still played as a JPEG request with the exit time-out,
// next and previous stop first, and the last one deleted returns to the list.
TEST_F(PlaybackScreens, SnapshotsStepAndDeleteLikeVideos)
{
    for (int i = 0; i < 2; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/mnt/mmc/JPEG/20240101_1200%02d_JPG_F.jpg", 10 * i);
        unit.box.write(name, "jpeg");
    }
    // The card scan reads the recording folders only (and the folder scan's
    // name pattern takes no lettered channel): the stills listed by hand.
    PreparePlayList(5);
    for (const char* name : {"20240101_120000_JPG_F.jpg", "20240101_120010_JPG_F.jpg"}) {
        FileListItem item;
        ASSERT_EQ(MakeItem(10, name, &item), 1) << name;
        FileListInsert(&item);
    }
    SwitchActiveApp(GUI_APP_ID_PLAY_LIST);
    ASSERT_EQ(list()->totalNum, 2);
    list()->currNum = 1;
    list()->listSelectIndex = 0;
    SwitchActiveApp(GUI_APP_ID_PLAY_VIDEO);
    SYSTEM_MSG m;
    int fileType = -1;
    while (SystemMessageReceive(&m, GUI_MSG_TYPE_UI, 1) > 0) {
        if (m.id == GUI_MSG_ID_UI_PLAYER_PLAY && m.data)
            fileType = static_cast<const FENWIK_INFO*>(m.data)->playFileType;
        if (m.data) bbMemFree(m.data);
    }
    EXPECT_EQ(fileType, 1) << "a JPEG still";
    EXPECT_EQ(list()->playFileType, 5);
    Report(GUI_MSG_ID_UI_PLAYER_PLAY_START);
    video()->OnControlEvent(2203);
    EXPECT_EQ(video()->StopCause(), STOP_CAUSE_SNAPSHOT_NEXT);
    Requests();
    Report(GUI_MSG_ID_UI_PLAYER_PLAY_STOP, 0);
    EXPECT_EQ(list()->currNum, 2);
    EXPECT_EQ(LastPlay(Requests()), "/mnt/mmc/JPEG/20240101_120010_JPG_F.jpg");
    Report(GUI_MSG_ID_UI_PLAYER_PLAY_START);
    video()->OnControlEvent(2202);
    EXPECT_EQ(video()->StopCause(), STOP_CAUSE_SNAPSHOT_PREV);
    Report(GUI_MSG_ID_UI_PLAYER_PLAY_STOP, 0);
    EXPECT_EQ(list()->currNum, 1);

    // Delete the second: no entry follows, the list.
    Report(GUI_MSG_ID_UI_PLAYER_PLAY_START);
    video()->OnControlEvent(2203);
    Report(GUI_MSG_ID_UI_PLAYER_PLAY_STOP, 0);
    Report(GUI_MSG_ID_UI_PLAYER_PLAY_START);
    video()->OnControlEvent(2204);
    Touch(126, 262);
    EXPECT_EQ(video()->StopCause(), STOP_CAUSE_SNAPSHOT_DELETE);
    Report(GUI_MSG_ID_UI_PLAYER_PLAY_STOP, 0);
    EXPECT_FALSE(unit.box.exists("/mnt/mmc/JPEG/20240101_120010_JPG_F.jpg"));
    EXPECT_EQ(GuiGetActiveAppId(), GUI_APP_ID_PLAY_LIST);
    EXPECT_EQ(list()->totalNum, 1);
}

}  // namespace
