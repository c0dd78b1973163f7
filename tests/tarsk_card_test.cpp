// The card part of the supervisor's state machine. In the test process: the
// card status report and the message each status leads to, the card errors
// and their announcements, removal while stopped or stopping, the format
// and folder requests, and the card-ready checks that ask for a format. Then
// the real supervisor with the real recorder on the simulated card: removal
// during recording, re-insertion, format (also a failing one) through the
// state machine.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app_device.h"
#include "app_ids.h"
#include "app_question.h"
#include "app_record.h"
#include "app_ui.h"
#include "driver_manager.h"
#include "ipc_ids.h"
#include "ipc_peer.h"
#include "sandbox.h"
#include "sdcard.h"
#include "settings.h"
#include "system_msg.h"
#include "tarsk_fixture.h"
#include "tarsk_harness.h"
#include "text_order.h"

namespace {

using tarsktest::LogCapture;
using tarsktest::Posted;

// Marks a table cell that expects nothing or no change, such as no command, no posted message or
// an untouched status. The status table below uses a plain -1 too, but there it is a real status
// value fed to the handler.
constexpr int kNone = -1;

// Builds a message of the UI type with one parameter. A message that needs a record gets its data
// and param2 filled in by the caller, as DispatchStatus does.
SYSTEM_MSG Event(int id, int param1 = 0)
{
    return SystemMessageMake(APP_MSG_TYPE_UI, id, param1);
}

// Uses lstat so that a symbolic link counts as present in its own right, even when its target is
// gone. The folder tests need this: PARK is a link there, and a plain stat would report on the
// folder it points to.
bool IsThere(const std::string& hostPath)
{
    struct stat st;
    return lstat(hostPath.c_str(), &st) == 0;
}

using bbtest::Count;

using bbtest::InOrder;

// Runs the state machine inside the test process by handing single events to AppUiDispatch. A step
// shows its effect in five places: the return value, the command in out_, the messages it posts to
// its own queue, the IPC messages to the recorder, and the globals g_tarskInfo and g_app. Posted
// messages are only collected, not handled, so a test dispatches the follow-up event itself when
// it wants the next step.
class CardStates : public tarsktest::SupervisorCore {
protected:
    // The global driver pointer is cleared before the card object is destroyed, so nothing that
    // runs during the rest of the teardown can reach a deleted driver. The base fixture goes last.
    void TearDown() override
    {
        g_driverRefs.sdcard = nullptr;
        card_.reset();
        SupervisorCore::TearDown();
    }

    // out_ is preset to -2, a value no test expects, so a command left over from an earlier
    // dispatch cannot satisfy a later check. When the loop is to end, the return value is
    // APP_UI_RETURN and out_ holds the command and subtype.
    int Dispatch(int id, int param1 = 0)
    {
        SYSTEM_MSG m = Event(id, param1);
        out_ = {-2, -2};
        return AppUiDispatch(&m, &out_);
    }
    // Sends a status report with its record in a bbMemAlloc block, the same allocator family whose
    // bbMemFree is used on received reports in UseCard. The whole record is always copied, while
    // length only sets the size announced in param2. A test can therefore claim a short record
    // without making the memory behind it short.
    int DispatchStatus(const SdStatusRecord& rec, int length = int(sizeof(SdStatusRecord)))
    {
        SYSTEM_MSG m = Event(APP_MSG_ID_UI_SD_STATUS);
        m.data = bbMemAlloc(sizeof rec);
        std::memcpy(m.data, &rec, sizeof rec);
        m.param2 = length;
        out_ = {-2, -2};
        return AppUiDispatch(&m, &out_);
    }
    // Takes the waiting messages out of the queue and keeps only their ids, in order. Because the
    // queue is emptied, each call shows just what was posted since the last one, and tests also
    // call it merely to discard messages.
    std::vector<int> PostedIds()
    {
        std::vector<int> ids;
        for (const Posted& p : TakePosted()) ids.push_back(p.id);
        return ids;
    }
    // Takes the messages waiting for the recorder's IPC type, so a second call without new traffic
    // gives an empty list. Tests use that to show that no second stop was sent.
    std::vector<int> SentToRecorder() { return Ids(TakeIpc(IPC_MSG_TYPE_QUONTA)); }

    // The card driver on the simulated card, after its own first report
    // (which is taken from the queue: the test hands the state machine the
    // events it wants).
    void UseCard()
    {
        // Cleared first because the assignment to card_ below destroys any earlier driver object.
        g_driverRefs.sdcard = nullptr;
        card_ = std::make_unique<CSDcard>(DRIVER_ID_SDCARD, "SDcard Driver", "K47-R9M_1CH");
        bool reported = false;
        // Waits at most ten seconds, in slices of 100 ms, for the driver's first status report.
        // Messages with other ids that arrive meanwhile are taken and thrown away too, so call
        // this before posting anything the test wants to see.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!reported && std::chrono::steady_clock::now() < until) {
            SYSTEM_MSG m;
            if (SystemMessageReceiveTimed(&m, APP_MSG_TYPE_UI, 100) <= 0) continue;
            reported = m.id == APP_MSG_ID_UI_SD_STATUS;
            // The receiver owns the data block of a message. The id is read first and the block
            // freed for every message taken, whether it was the awaited one or not.
            bbMemFree(m.data);
        }
        ASSERT_TRUE(reported);
        // The driver becomes visible to the state machine only after it has reported and calls
        // card 0 ready. A failed ASSERT here leaves just this helper, not the calling test, and
        // the global pointer then stays null.
        ASSERT_EQ(card_->SDReady(0), 1);
        g_driverRefs.sdcard = card_.get();
    }
    // Puts "card" in front of the arguments, so {"set", "fs=none"} runs "bbsim card set fs=none".
    // The simulator's output is shown if it exits with anything but 0.
    void Bbsim(std::vector<std::string> args)
    {
        std::string out;
        args.insert(args.begin(), "card");
        ASSERT_EQ(sandbox_.run("bbsim", args, &out), 0) << out;
    }
    // Creates the parent folders and writes the file under the sandbox root. The path needs a
    // slash, since everything before the last one is taken as the folder. The default content is
    // one byte, so that the file is not empty and takes up a cluster on the simulated card.
    void Touch(const std::string& unitPath, const std::string& data = "x")
    {
        const std::string host = sandbox_.path(unitPath);
        ASSERT_TRUE(bbtest::MakeDirs(host.substr(0, host.rfind('/'))));
        std::ofstream(host) << data;
    }

    AppPowerCommand out_{0, 0};
    std::unique_ptr<CSDcard> card_;
};

// ------------------------------------------------------------ status report

TEST_F(CardStates, StatusReportLeadsToTheMessageOfTheStatus)
{
    // Pairs the first card's status with the single message it must lead to. Status 6 and -1 have
    // no message of their own in this step and fall to the general error, although 6 is the very
    // value the reverse-insert message stores later.
    struct Case {
        int status;
        int posted;
    };
    const Case cases[] = {
        {1, APP_MSG_ID_SYSTEM_SD_INSERT},  {0, APP_MSG_ID_UI_SD_EMPTY},
        {2, APP_MSG_ID_UI_SD_ERROR},       {3, APP_MSG_ID_UI_SD_MOUNT_ERROR},
        {4, APP_MSG_ID_UI_SD_NOT_SUPPORT}, {5, APP_MSG_ID_UI_SD_NEED_FORMAT_UPGRADE_CHECK},
        {7, APP_MSG_ID_UI_SD_EXFAT},       {8, APP_MSG_ID_UI_SD_WRITE_PROTECT_ERROR},
        {-1, APP_MSG_ID_UI_SD_ERROR},      {6, APP_MSG_ID_UI_SD_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        LogCapture log;
        // Both announcement timers run for 60 seconds, far longer than a case takes. If they are
        // off afterwards, the report stopped them and they did not simply run out.
        StartTimer(APP_TIMER_ID_ERROR_ANNOUNCE, 60000);
        StartTimer(APP_TIMER_ID_FORMAT_ANNOUNCE, 60000);
        // The second card is reported as -1 with size 0 in every case. Exactly one posted message
        // is expected, so the second card's status must not add an error of its own.
        EXPECT_EQ(DispatchStatus({c.status, 30436, -1, 0}), APP_UI_CONTINUE);
        const std::vector<Posted> posted = TakePosted();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].id, c.posted);
        EXPECT_EQ(posted[0].param1, 0);
        EXPECT_EQ(g_tarskInfo.sdReady, c.status == 1 ? 1 : 0);
        EXPECT_EQ(g_tarskInfo.sd1Size, 30436);
        EXPECT_EQ(g_tarskInfo.sd2Size, 0);
        EXPECT_FALSE(IsTimerStart(APP_TIMER_ID_ERROR_ANNOUNCE));
        EXPECT_FALSE(IsTimerStart(APP_TIMER_ID_FORMAT_ANNOUNCE));
        const std::string text = log.Text();
        // The status is logged in decimal and in hex, and -1 prints as ffffffff in the hex part.
        // For status 7 the expected text is "sd1Status:7(7),30436M, sd2Status:-1(ffffffff),0M".
        char line[96];
        std::snprintf(line, sizeof line, "sd1Status:%d(%x),30436M, sd2Status:-1(ffffffff),0M", c.status, c.status);
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_NE(text.find(c.status == 1 ? "SD OK - 1" : "SD OK - 0"), std::string::npos) << text;
    }
}

TEST_F(CardStates, StatusReportWithoutItsRecordChangesNothing)
{
    LogCapture log;
    // 77 differs from the 30436 in the short record, so a handler that copied the size before
    // checking the length would be noticed.
    g_tarskInfo.sd1Size = 77;
    SYSTEM_MSG none = Event(APP_MSG_ID_UI_SD_STATUS);
    EXPECT_EQ(AppUiDispatch(&none, &out_), APP_UI_CONTINUE);
    EXPECT_EQ(DispatchStatus({1, 30436, 0, 0}, 12), APP_UI_CONTINUE) << "a short record";
    // Two complaints are expected, one for the message with no data at all and one for the record
    // announced as 12 bytes long.
    EXPECT_EQ(Count(log.Text(), "APP_MSG_ID_UI_SD_STATUS - data is invalid."), 2u) << log.Text();
    EXPECT_TRUE(TakePosted().empty());
    EXPECT_EQ(g_tarskInfo.sd1Size, 77);
}

// ------------------------------------------------------------ card errors

TEST_F(CardStates, CardErrorsSetTheStateStopRecordingAndRepeatTheAnnouncement)
{
    // Each error message stores its own status number. The cancel message is the exception: it
    // announces and stops recording like the others but leaves the status and the index alone.
    struct Case {
        int id;
        int sdStatus;  // kNone: unchanged
        const char* line;
    };
    const Case cases[] = {
        {APP_MSG_ID_UI_SD_EMPTY, 0, "app Ui msg : APP_MSG_ID_UI_SD0_EMPTY"},
        {APP_MSG_ID_UI_SD_ERROR, 2, "app Ui msg : APP_MSG_ID_UI_SD0_ERROR"},
        {APP_MSG_ID_UI_SD_MOUNT_ERROR, 3, "app Ui msg : APP_MSG_ID_UI_SD0_MOUNT_ERROR"},
        {APP_MSG_ID_UI_SD_NOT_SUPPORT, 4, "app Ui msg : APP_MSG_ID_UI_SD0_NOT_SUPPORT"},
        {APP_MSG_ID_UI_SD_REVERSE_INSERT, 6, "app Ui msg : APP_MSG_ID_UI_SD0_REVERSE_INSERT"},
        {APP_MSG_ID_UI_SD_WRITE_PROTECT_ERROR, 8, "app Ui msg : APP_MSG_ID_UI_SD0_WRITE_PROTECT_ERROR"},
        {APP_MSG_ID_UI_SD_FORMAT_CANCEL, kNone, "app Ui msg : APP_MSG_ID_UI_SD_FORMAT_CANCEL"},
    };
    for (const Case& c : cases) {
        for (int recording : {0, 1}) {
            SCOPED_TRACE(std::string(c.line) + (recording ? " recording" : " stopped"));
            AppStateCycleReset();
            LogCapture log;
            // The starting values are chosen to differ from every result: no error stores status
            // 1, and index 9 shows whether the index was set back to 0.
            g_tarskInfo.sdStatus = 1;
            g_tarskInfo.sdIndex = 9;
            g_tarskInfo.recordStatus = recording;
            StartTimer(APP_TIMER_ID_FORMAT_ANNOUNCE, 60000);
            EXPECT_EQ(Dispatch(c.id, 0), APP_UI_CONTINUE);
            EXPECT_EQ(g_tarskInfo.sdStatus, c.sdStatus == kNone ? 1 : c.sdStatus);
            EXPECT_EQ(g_tarskInfo.sdIndex, c.sdStatus == kNone ? 9 : 0);
            EXPECT_TRUE(IsTimerStart(APP_TIMER_ID_ERROR_ANNOUNCE)) << "the announcement repeats";
            EXPECT_FALSE(IsTimerStart(APP_TIMER_ID_FORMAT_ANNOUNCE));
            EXPECT_NE(log.Text().find(c.line), std::string::npos) << log.Text();
            // The recording flag is already 0 when the dispatch returns, before the recorder has
            // answered. What is still pending is kept in stopRequestType instead, which the next
            // checks read.
            EXPECT_EQ(g_tarskInfo.recordStatus, 0);
            if (recording) {
                EXPECT_EQ(SentToRecorder(), std::vector<int>{IPC_MSG_ID_QUONTA_ENCODING_STOP});
                EXPECT_EQ(g_app.stopRequestType, APP_STOP_CARD) << "nothing follows the stop";
            } else {
                EXPECT_TRUE(SentToRecorder().empty());
                EXPECT_EQ(g_app.stopRequestType, APP_STOP_NONE);
            }
            // The error timer started by this case must not survive into the next one, where it
            // would make the check that the announcement repeats pass by itself.
            KillAllTimer();
        }
    }
}

// Starting from 5 shows that the counter is set and not incremented: recording mode 1 leaves 1,
// not 6, and mode 0 leaves 0.
TEST_F(CardStates, WriteProtectCountDependsOnTheMode)
{
    for (int mode : {0, 1}) {
        g_app.writeProtectCount = 5;
        g_tarskInfo.recordMode = mode;
        Dispatch(APP_MSG_ID_UI_SD_WRITE_PROTECT_ERROR, 0);
        EXPECT_EQ(g_app.writeProtectCount, mode == 1 ? 1 : 0) << mode;
    }
}

TEST_F(CardStates, NeedFormatStartsTheFormatAnnouncement)
{
    StartTimer(APP_TIMER_ID_ERROR_ANNOUNCE, 60000);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SD_NEED_FORMAT, 0), APP_UI_CONTINUE);
    EXPECT_EQ(g_tarskInfo.sdStatus, SD_STATUS_NEED_FORMAT);
    EXPECT_TRUE(IsTimerStart(APP_TIMER_ID_FORMAT_ANNOUNCE));
    EXPECT_FALSE(IsTimerStart(APP_TIMER_ID_ERROR_ANNOUNCE));

    // A card that must be formatted or is exFAT: outside upgrade mode the
    // need-format message follows.
    for (int id : {APP_MSG_ID_UI_SD_NEED_FORMAT_UPGRADE_CHECK, APP_MSG_ID_UI_SD_EXFAT}) {
        // These two messages only post the need-format message. In the first pass the format
        // announcement is still running from the dispatch above and has to be stopped; it would
        // start again only when the posted message is handled, which this test does not do.
        EXPECT_EQ(Dispatch(id, 0), APP_UI_CONTINUE);
        EXPECT_EQ(PostedIds(), std::vector<int>{APP_MSG_ID_UI_SD_NEED_FORMAT}) << id;
        EXPECT_FALSE(IsTimerStart(APP_TIMER_ID_FORMAT_ANNOUNCE));
    }
    // The recorder's own report that the card needs formatting.
    g_tarskInfo.recordStatus = 1;
    g_tarskInfo.eventStatus = 2;
    StartTimer(APP_TIMER_ID_HEARTBEAT, 60000);
    // Here the report comes from the recorder itself, so the recording flag, the event state and
    // the heartbeat timer are cleared at once. Then the need-format message is posted, the same
    // way as for a card found unsuitable at insertion.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENCODING_SD1_NEED_FORMAT), APP_UI_CONTINUE);
    EXPECT_EQ(g_tarskInfo.recordStatus, 0);
    EXPECT_EQ(g_tarskInfo.eventStatus, 0);
    EXPECT_FALSE(IsTimerStart(APP_TIMER_ID_HEARTBEAT));
    EXPECT_EQ(PostedIds(), std::vector<int>{APP_MSG_ID_UI_SD_NEED_FORMAT});
}

// ------------------------------------------------------------ removal

TEST_F(CardStates, RemovalWhileRecordingStopsAndAPendingStopIsWaitedFor)
{
    LogCapture log;
    g_tarskInfo.sdStatus = 1;
    g_tarskInfo.recordStatus = 1;
    EXPECT_EQ(Dispatch(APP_MSG_ID_SYSTEM_SD_REMOVE, 0), APP_UI_CONTINUE);
    EXPECT_EQ(g_tarskInfo.sdStatus, 0);
    // The stop carries its purpose with it: stopRequestType remembers that a reset must follow,
    // and the handler of the stopped report acts on it. The card errors above use APP_STOP_CARD
    // instead, after which nothing follows.
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_RESET);
    EXPECT_EQ(SentToRecorder(), std::vector<int>{IPC_MSG_ID_QUONTA_ENCODING_STOP});

    // Put back before the recorder answered: the reset waits for the stop.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SD_RE_INSERT, 0), APP_UI_CONTINUE);
    EXPECT_NE(log.Text().find(">>>>> wait for stopping(APP_MSG_ID_UI_SD_RE_INSERT) <<<<<"), std::string::npos);
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_RESET);
    EXPECT_TRUE(SentToRecorder().empty());

    // The recorder's stopped report resets the unit.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENCODING_STOPPED), APP_UI_RETURN);
    // Only now does the dispatch return APP_UI_RETURN with command 7, subtype 0. The removal and
    // the re-insertion both returned APP_UI_CONTINUE, because a reset before the stopped report
    // would not have waited for the recorder.
    EXPECT_EQ(out_.command, 7);
    EXPECT_EQ(out_.subtype, 0);
}

TEST_F(CardStates, RemovalOrReinsertionWhileStoppedResets)
{
    // With no recording there is no stop to wait for, so the reset comes straight from the
    // dispatch and nothing is sent to the recorder. The state is reset in each pass so that the
    // second event does not see traces of the first.
    for (int id : {APP_MSG_ID_SYSTEM_SD_REMOVE, APP_MSG_ID_UI_SD_RE_INSERT}) {
        AppStateCycleReset();
        g_tarskInfo.sdStatus = 0;
        EXPECT_EQ(Dispatch(id, 0), APP_UI_RETURN) << id;
        EXPECT_EQ(out_.command, 7);
        EXPECT_EQ(out_.subtype, 0);
        EXPECT_TRUE(SentToRecorder().empty());
    }
    // A card ready again after it was removed: the unit starts afresh.
    AppStateCycleReset();
    g_tarskInfo.sdStatus = 0;
    // A pending parking change is set beforehand to show that this path drops it; it must not be
    // carried past the reset.
    g_tarskInfo.parkChangeRequest = 1;
    EXPECT_EQ(Dispatch(APP_MSG_ID_SYSTEM_SD_INSERT, 0), APP_UI_RETURN);
    EXPECT_EQ(out_.command, 7);
    EXPECT_EQ(out_.subtype, 0);
    EXPECT_EQ(g_tarskInfo.parkChangeRequest, 0);
}

// ------------------------------------------------------------ format requests

TEST_F(CardStates, FormatWhileRecordingWaitsForTheStoppedReport)
{
    // A working card is needed here. Without it the missing mkfs.fat call would prove nothing,
    // because no format could have run anyway.
    UseCard();
    g_tarskInfo.recordStatus = 1;
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0), APP_UI_CONTINUE);
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_FORMAT);
    EXPECT_EQ(SentToRecorder(), std::vector<int>{IPC_MSG_ID_QUONTA_ENCODING_STOP});
    EXPECT_EQ(sandbox_.read("/sim/calls.log").find("mkfs.fat"), std::string::npos) << "not formatted yet";

    // Asked again before the stop was answered: still only the one stop.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0), APP_UI_CONTINUE);
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_FORMAT);
    EXPECT_EQ(sandbox_.read("/sim/calls.log").find("mkfs.fat"), std::string::npos);

    // A drive stop under way becomes the format's stop.
    AppStateCycleReset();
    // The stop type is set by hand, as if a drive stop had been sent and not yet answered. The
    // format request replaces the type without needing a stop of its own, and the stopped report
    // then posts the format request again for card 0. The format itself runs only when that second
    // request is handled.
    g_app.stopRequestType = APP_STOP_DRIVE;
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0), APP_UI_CONTINUE);
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_FORMAT);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENCODING_STOPPED), APP_UI_CONTINUE);
    const std::vector<Posted> posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, APP_MSG_ID_UI_SD_FORMAT_BY_GUI);
    EXPECT_EQ(posted[0].param1, 0);
    // A reset under way stays the reset.
    g_app.stopRequestType = APP_STOP_RESET;
    // The replacement does not work in this direction: a format request that meets a pending reset
    // changes nothing, and the format tool is not called.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0), APP_UI_CONTINUE);
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_RESET);
    EXPECT_EQ(sandbox_.read("/sim/calls.log").find("mkfs.fat"), std::string::npos);
}

// UseCard is not called, so this fixture supplies no card driver. The request must end in the
// mount error message and must not log a success.
TEST_F(CardStates, FormatWithoutACardIsReportedAsFailed)
{
    LogCapture log;
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0), APP_UI_CONTINUE);
    EXPECT_EQ(PostedIds(), std::vector<int>{APP_MSG_ID_UI_SD_MOUNT_ERROR});
    EXPECT_EQ(log.Text().find("Format OK"), std::string::npos);
}

// ------------------------------------------------------------ folders

TEST_F(CardStates, FolderEmptyingTable)
{
    // JPEG and CONFIG are in the list though no row removes them. They show that emptying one
    // folder leaves its neighbours alone.
    const std::vector<std::string> folders = {"INF", "EVENT", "USER", "PARK", "JPEG", "CONFIG"};
    struct Case {
        int index;
        const char* removed;  // null: nothing removed
        const char* line;
    };
    // Index 4 is accepted and logged as a request but removes nothing, while 5 and -1 are logged
    // as invalid. All rows, the invalid ones included, end the loop with command 7, subtype 0.
    const Case cases[] = {
        {0, "INF", "SD0 Drive Folder Empty(/mnt/mmc/INF)"},
        {1, "EVENT", "SD0 Event Folder Empty(/mnt/mmc/EVENT)"},
        {2, "USER", "SD0 Manual Folder Empty(/mnt/mmc/USER)"},
        {3, "PARK", "SD0 Park Folder Empty(/mnt/mmc/PARK)"},
        {4, nullptr, "APP_MSG_ID_UI_FOLDER_EMPTY_BY_GUI(4)"},
        {5, nullptr, "Folder Empty Error. Folder index is invalid(5)"},
        {-1, nullptr, "Folder Empty Error. Folder index is invalid(-1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The folders are filled again for every row, since the row before may have removed one.
        // The nested file shows that a whole tree goes, not only the top level.
        for (const auto& f : folders) {
            Touch("/mnt/mmc/" + f + "/a.avi");
            Touch("/mnt/mmc/" + f + "/sub/deeper/b.avi");
        }
        LogCapture log;
        EXPECT_EQ(Dispatch(APP_MSG_ID_UI_FOLDER_EMPTY_BY_GUI, c.index), APP_UI_RETURN);
        EXPECT_EQ(out_.command, 7);
        EXPECT_EQ(out_.subtype, 0);
        for (const auto& f : folders) {
            // "Emptying" removes the folder itself as well as its content, so the check looks for
            // the folder's own name.
            const bool gone = c.removed && f == c.removed;
            EXPECT_EQ(IsThere(sandbox_.path("/mnt/mmc/" + f)), !gone) << f;
            if (!gone) {
                EXPECT_TRUE(IsThere(sandbox_.path("/mnt/mmc/" + f + "/sub/deeper/b.avi"))) << f;
            }
        }
        const std::string text = log.Text();
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        if (c.removed) {
            EXPECT_NE(text.find(std::string("There is no SD1 ")), std::string::npos) << "no second card: " << text;
        } else {
            // The bracket matters in this search: a removal logs "Folder Empty(/mnt/...", while
            // the refusal logs "Folder Empty Error.", which does not match.
            EXPECT_EQ(text.find("Folder Empty("), std::string::npos) << text;
        }
    }
    // Asked again: the folder is no longer there.
    LogCapture log;
    // INF was filled again by the last row of the table, so the first request still removes it and
    // only the second finds nothing.
    Dispatch(APP_MSG_ID_UI_FOLDER_EMPTY_BY_GUI, 0);
    Dispatch(APP_MSG_ID_UI_FOLDER_EMPTY_BY_GUI, 0);
    EXPECT_NE(log.Text().find("There is no SD0 Drive Folder(/mnt/mmc/INF)"), std::string::npos) << log.Text();
}

TEST_F(CardStates, FolderEmptyingStaysOnTheCard)
{
    // Outside the card: a folder and a file that links on the card point at.
    Touch("/mnt/userdata/keep/important.cfg", "keep");
    Touch("/mnt/userdata/alone.cfg", "keep");
    Touch("/mnt/mmc/EVENT/a.avi");
    // The links need sandbox paths on both ends, because the link text is stored as given and
    // resolved by the host system.
    ASSERT_EQ(symlink(sandbox_.path("/mnt/userdata/keep").c_str(), sandbox_.path("/mnt/mmc/EVENT/linkdir").c_str()), 0);
    ASSERT_EQ(
        symlink(sandbox_.path("/mnt/userdata/alone.cfg").c_str(), sandbox_.path("/mnt/mmc/EVENT/linkfile").c_str()), 0);
    // A folder whose name is itself a link: the link goes, not its target.
    ASSERT_EQ(symlink(sandbox_.path("/mnt/userdata/keep").c_str(), sandbox_.path("/mnt/mmc/PARK").c_str()), 0);
    // Names a shell would act on.
    Touch("/mnt/mmc/EVENT/x; rm -rf $BB_ROOT; '\".avi");

    Dispatch(APP_MSG_ID_UI_FOLDER_EMPTY_BY_GUI, 1);
    Dispatch(APP_MSG_ID_UI_FOLDER_EMPTY_BY_GUI, 3);
    // EVENT can only disappear if everything in it did, including both links and the file with
    // quotes, a semicolon and a variable in its name. The two checks on the user data below then
    // show that the links were removed and not followed.
    EXPECT_FALSE(IsThere(sandbox_.path("/mnt/mmc/EVENT")));
    EXPECT_FALSE(IsThere(sandbox_.path("/mnt/mmc/PARK")));
    EXPECT_EQ(sandbox_.read("/mnt/userdata/keep/important.cfg"), "keep");
    EXPECT_EQ(sandbox_.read("/mnt/userdata/alone.cfg"), "keep");

    // No card in the slot: nothing is deleted where the card would be.
    Touch("/mnt/mmc/INF/a.avi");
    // The simulated path remains an ordinary folder on the host when no file system is mounted, so
    // a.avi is still within reach. The request has to notice the missing card and leave the file.
    Bbsim({"set", "fs=none"});
    Dispatch(APP_MSG_ID_UI_FOLDER_EMPTY_BY_GUI, 0);
    EXPECT_TRUE(IsThere(sandbox_.path("/mnt/mmc/INF/a.avi")));
}

// ------------------------------------------------------------ card ready

// The checks of the card-ready sequence that ask for a format instead of
// recording: the settings-load code (here the settings file), the free space
// of the card and the format switch files.
TEST_F(CardStates, CardReadyRecordsOrAsksForTheFormat)
{
    // One row describes the settings file, how full the card is and which switch files exist,
    // together with the outcome. The format column decides which of the two sets of checks below
    // applies.
    struct Case {
        const char* name;
        const char* settings;  // settings file, null: none (load code 2)
        int usedClusters;      // of 10240 one-MiB clusters
        bool cardFormatFile, binFormatFile, noFormatFile;
        bool format;  // true: the format request, false: recording
    };
    const char* ours = "BBSETTING 1\nmodel=K47-R9M_1CH\nend\n";
    const char* other = "BBSETTING 1\nmodel=K31-R1S_2CH\nend\n";
    // The row names are rough: 1500 of 10240 clusters leave 8740, about 85 % free, and one used
    // cluster leaves nearly all. Without settings both ask for a format, while a completely empty
    // card does not. With our own settings the same 1500 clusters are accepted. The last row shows
    // that no_format.txt wins over both format.txt files.
    const Case cases[] = {
        {"no settings, card empty", nullptr, 0, false, false, false, false},
        {"no settings, card 90% free", nullptr, 1, false, false, false, true},
        {"no settings, card 80% free", nullptr, 1500, false, false, false, true},
        {"no settings, 80% free, no_format.txt", nullptr, 1500, false, false, true, false},
        {"another model's settings", other, 0, false, false, false, true},
        {"our settings", ours, 1500, false, false, false, false},
        {"our settings, format.txt on the card", ours, 0, true, false, false, true},
        {"our settings, format.txt in the program folder", ours, 0, false, true, false, true},
        {"our settings, format.txt, no_format.txt", ours, 0, true, true, true, false},
    };
    // 10 GiB in clusters of 1 MiB gives 10240 clusters, so each one-byte file from Touch uses one
    // of them. Large clusters keep the number of files needed to fill the card small.
    Bbsim({"set", "size=10G", "cluster=1M"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything a row can create is removed first, as the sandbox is shared by all rows. The
        // settings file matters most, because a recording row without one leaves a new file
        // behind.
        sandbox_.run("/bin/rm", {"-rf", sandbox_.path("/mnt/mmc/INF"), sandbox_.path("/mnt/mmc/CONFIG"),
                                 sandbox_.path("/mnt/mmc/format.txt"), sandbox_.path("/mnt/blackbox/bin/format.txt"),
                                 sandbox_.path("/mnt/userdata/setting.cfg")});
        if (c.settings) Touch("/mnt/userdata/setting.cfg", c.settings);
        for (int i = 0; i < c.usedClusters; ++i) Touch("/mnt/mmc/INF/f" + std::to_string(i));
        if (c.cardFormatFile) Touch("/mnt/mmc/format.txt");
        if (c.binFormatFile) Touch("/mnt/blackbox/bin/format.txt");
        if (c.noFormatFile) Touch("/mnt/mmc/CONFIG/no_format.txt");
        // The order matters. The settings are forgotten after the row's file is in place, so the
        // next load reads that file, and the driver is started after the card is filled, so its
        // first report already covers the content.
        SettingResetForTest();
        SettingSetDebeg(0, "K47-R9M_1CH", "test");
        AppStateCycleReset();
        UseCard();
        LogCapture log;

        // The card's status report, then the card-ready event it posts.
        EXPECT_EQ(DispatchStatus({1, 10240, -1, 0}), APP_UI_CONTINUE);
        // The status report has to be dispatched before the card-ready event. Without it the free
        // space is not taken into account, as the next test shows.
        ASSERT_EQ(PostedIds(), std::vector<int>{APP_MSG_ID_SYSTEM_SD_INSERT});
        EXPECT_EQ(Dispatch(APP_MSG_ID_SYSTEM_SD_INSERT, 0), APP_UI_CONTINUE);
        const std::vector<int> posted = PostedIds();
        const std::vector<int> sent = SentToRecorder();
        const std::string text = log.Text();
        if (c.format) {
            // The format is only asked for by a posted message; nothing goes to the recorder and
            // the recording flag stays 0.
            EXPECT_EQ(posted, std::vector<int>{APP_MSG_ID_UI_SD_FORMAT_BY_GUI});
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(g_tarskInfo.recordStatus, 0);
            EXPECT_NE(text.find(" Detect diffrent model config. Need format.("), std::string::npos) << text;
        } else {
            EXPECT_TRUE(posted.empty());
            EXPECT_EQ(sent, std::vector<int>{IPC_MSG_ID_QUONTA_ENCODING_START});
            EXPECT_EQ(g_tarskInfo.sdStatus, 1);
            EXPECT_EQ(g_tarskInfo.recordStatus, 1);
        }
        EXPECT_EQ(g_tarskInfo.ispFirstSet, 1);
        EXPECT_EQ(IsThere(sandbox_.path("/mnt/mmc/format.txt")), c.cardFormatFile) << "the card's switch stays";
        // Holds for every row, even the last one, where the file was present but no_format.txt
        // kept the format from being asked for. The switch on the card itself is left in place in
        // the same situation.
        EXPECT_FALSE(IsThere(sandbox_.path("/mnt/blackbox/bin/format.txt"))) << "the program folder's switch goes";
        // Only the first row meets this condition: no settings, an empty card and no switch file.
        // The unit then records and writes its configuration, so the file that was missing before
        // must exist now.
        if (!c.settings && !c.format && !c.noFormatFile) {
            EXPECT_NE(text.find("GO record."), std::string::npos) << text;
            EXPECT_TRUE(IsThere(sandbox_.path("/mnt/userdata/setting.cfg"))) << "the configuration is kept";
        }
        // The first marks are logged on both paths. The marks from 2 to "Middle" belong to the way
        // to recording and are therefore required only when no format was asked for.
        EXPECT_TRUE(InOrder(text, {"[Elapse Insert]", "[Elapse Start]", "[Elapse 1]"})) << text;
        if (!c.format) {
            EXPECT_TRUE(InOrder(text, {"[Elapse 1]", "[Elapse 2]", "[Elapse 3]", "[Elapse 4]", "[Elapse 5]",
                                       "[Elapse 6]", "[Elapse 7]", "[Elapse 8]", "[Elapse Middle]"}))
                << text;
        }
        // Same clean-up order as in TearDown, done per row: timers, then the global pointer, then
        // the driver it pointed to.
        KillAllTimer();
        g_driverRefs.sdcard = nullptr;
        card_.reset();
    }
}

TEST_F(CardStates, CardReadyBeforeTheCardsReportNeverFormatsForTheFreeSpace)
{
    // No settings file (load code 2), an 80 % free card, but the state
    // machine has not had the card's status report: the card may still be
    // being measured, so its free space does not count.
    Bbsim({"set", "size=10G", "cluster=1M"});
    // The same 1500 files as in the rows above that lead to a format. The only difference is that
    // DispatchStatus is not called, and the outcome changes from format to recording.
    for (int i = 0; i < 1500; ++i) Touch("/mnt/mmc/INF/f" + std::to_string(i));
    UseCard();
    LogCapture log;
    EXPECT_EQ(Dispatch(APP_MSG_ID_SYSTEM_SD_INSERT, 0), APP_UI_CONTINUE);
    EXPECT_TRUE(PostedIds().empty()) << log.Text();
    EXPECT_EQ(SentToRecorder(), std::vector<int>{IPC_MSG_ID_QUONTA_ENCODING_START});
    EXPECT_TRUE(IsThere(sandbox_.path("/mnt/mmc/INF/f0")));
}

// The counterpart to a card becoming ready while stopped, which resets at once. With a recording
// under way the same event first sends the stop and keeps the reset for the stopped report.
TEST_F(CardStates, CardReadyWhileRecordingResetsThroughTheStop)
{
    g_tarskInfo.sdStatus = 1;
    g_tarskInfo.recordStatus = 1;
    EXPECT_EQ(Dispatch(APP_MSG_ID_SYSTEM_SD_INSERT, 0), APP_UI_CONTINUE);
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_RESET);
    EXPECT_EQ(SentToRecorder(), std::vector<int>{IPC_MSG_ID_QUONTA_ENCODING_STOP});
}

TEST_F(CardStates, PopUpAnswersAndUpgradeReports)
{
    // A row opens at most one question, sends one message and names the result: a command that
    // ends the loop, a posted message, or neither. For the format question, answer 1 posts the
    // format request and answer 0 ends the loop with command 7, subtype 0.
    struct Case {
        int id;
        int param;
        unsigned question;  // open before the answer; 0: none is
        int command;        // kNone: the loop goes on
        int subtype;
        int posted;  // kNone: nothing
    };
    const Case cases[] = {
        // An answer counts while its question is open...
        {APP_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP, 1, APP_QUESTION_FORMAT, kNone, 0,
         APP_MSG_ID_UI_SD_FORMAT_BY_GUI},
        {APP_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP, 0, APP_QUESTION_FORMAT, 7, 0, kNone},
        {APP_MSG_ID_UI_FORMAT_SUCCESS_CHECK_POPUP, 0, APP_QUESTION_FORMAT_RESULT, 7, 11, kNone},
        {APP_MSG_ID_UI_FORMAT_FAIL_CHECK_POPUP, 0, APP_QUESTION_FORMAT_RESULT, 7, 0, kNone},
        {APP_MSG_ID_UI_FIRMWAREUPGRADE_CHECK_POPUP, 0, APP_QUESTION_FIRMWARE, kNone, 0, APP_MSG_ID_UI_FIRMWARE_UPGRADE},
        {APP_MSG_ID_UI_1CH_RECORD_CHECK_POPUP, 0, APP_QUESTION_ONE_CHANNEL, 7, 0, kNone},
        // ...and is dropped while it is not (or another one is).
        {APP_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP, 1, 0, kNone, 0, kNone},
        {APP_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP, 0, APP_QUESTION_FORMAT_RESULT, kNone, 0, kNone},
        {APP_MSG_ID_UI_FORMAT_SUCCESS_CHECK_POPUP, 0, 0, kNone, 0, kNone},
        {APP_MSG_ID_UI_FORMAT_FAIL_CHECK_POPUP, 0, APP_QUESTION_FORMAT, kNone, 0, kNone},
        {APP_MSG_ID_UI_FIRMWAREUPGRADE_CHECK_POPUP, 0, 0, kNone, 0, kNone},
        {APP_MSG_ID_UI_1CH_RECORD_CHECK_POPUP, 0, 0, kNone, 0, kNone},
        {APP_MSG_ID_UI_1CH_RECORD_CHECK_POPUP, 1, 0, kNone, 0, kNone},
        // Reports, not answers.
        {APP_MSG_ID_UI_MICOM_UPGRADE_DONE, 0, 0, 7, 0, kNone},
        {APP_MSG_ID_UI_AP_UPGRADE_DONE, 0, 0, 7, 0, kNone},
        {APP_MSG_ID_UI_FIRMWARE_UPGRADE, 0, 0, kNone, 0, kNone},
        {APP_MSG_ID_UI_SD_WAIT_FORMAT, 0, 0, kNone, 0, kNone},
        {APP_MSG_ID_UI_FORMAT_ALARM, 0, 0, kNone, 0, kNone},
        {APP_MSG_ID_UI_SD_FORMAT_NOTI_BY_GUI, 0, 0, kNone, 0, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " question " + std::to_string(c.question));
        AppQuestionsClear();
        if (c.question) AppQuestionOpen(static_cast<AppQuestion>(c.question));
        LogCapture log;
        const int r = Dispatch(c.id, c.param);
        EXPECT_EQ(r, c.command == kNone ? APP_UI_CONTINUE : APP_UI_RETURN);
        if (c.command != kNone) {
            EXPECT_EQ(out_.command, c.command);
            EXPECT_EQ(out_.subtype, c.subtype);
        }
        EXPECT_EQ(PostedIds(), c.posted == kNone ? std::vector<int>{} : std::vector<int>{c.posted});
        // An answer was taken if it had any effect at all, whether a command or a posted message.
        // The question must then be closed, so that the same answer sent twice counts only once.
        const bool answered = c.command != kNone || c.posted != kNone;
        if (answered && c.question) {
            EXPECT_FALSE(AppQuestionIsOpen(static_cast<AppQuestion>(c.question))) << "once";
        }
        const bool isAnswer =
            c.id == APP_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP ||
            c.id == APP_MSG_ID_UI_FORMAT_SUCCESS_CHECK_POPUP || c.id == APP_MSG_ID_UI_FORMAT_FAIL_CHECK_POPUP ||
            c.id == APP_MSG_ID_UI_FIRMWAREUPGRADE_CHECK_POPUP || c.id == APP_MSG_ID_UI_1CH_RECORD_CHECK_POPUP;
        // Only the five pop-up messages must log that they were dropped. Reports without an
        // effect, such as the format alarm, also end up here as not answered but need no question
        // and log no refusal.
        if (isAnswer && !answered) {
            EXPECT_NE(log.Text().find("dropped: no question open"), std::string::npos);
        }
    }
    // The screen asks its questions: the format one when a card needs it,
    // the outcome one once a format is through.
    AppQuestionsClear();
    Dispatch(APP_MSG_ID_UI_SD_NEED_FORMAT, 0);
    EXPECT_TRUE(AppQuestionIsOpen(APP_QUESTION_FORMAT));
    // No card driver is installed, so this format fails, and yet the format question is closed and
    // the result question opened. The result question thus covers both outcomes.
    Dispatch(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0);
    EXPECT_FALSE(AppQuestionIsOpen(APP_QUESTION_FORMAT));
    EXPECT_TRUE(AppQuestionIsOpen(APP_QUESTION_FORMAT_RESULT));
    // Discards the messages these last dispatches posted.
    PostedIds();
}

// ------------------------------------------------------------ the real unit

// The real supervisor and recorder on the simulated card; the link manager
// and the player are stand-ins that only run. A reset of the unit ends the
// supervisor (the simulated reboot); the test starts it again as the board
// would.
// The real supervisor with the real recorder on the simulated card.
class CardUnit : public bbtest::TarskWithStandIns {
protected:
    CardUnit() : TarskWithStandIns({"zorail", "fenwik"}) {}
    void SetUp() override
    {
        TarskWithStandIns::SetUp();
        IPCMessageInit(0, "tarsk-card-test");
    }
    void StartTarsk() { TarskWithStandIns::StartTarsk({}, {"BB_DEBUG_APP=2"}); }
    // The unit records: the recorder reported its start in this run.
    void ExpectRecording()
    {
        // The log goes on across restarts of the supervisor, so waiting for the text alone would
        // match an earlier run. The second run waits for the second start report, and started_
        // only moves on once that has been seen.
        ASSERT_TRUE(WaitLogged("app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED(", started_ + 1, std::chrono::seconds(30)))
            << Log();
        ++started_;
    }
    // The cycle ended with this reset and the supervisor went down with it.
    void ExpectReset(const std::string& command)
    {
        // Counts resets separately for each command text. The first use of a text creates its
        // entry at 0 and waits for one occurrence, the next waits for two. Subtype 0 and subtype
        // 11 therefore do not disturb each other's count.
        EXPECT_TRUE(WaitLogged(command, ++resets_[command])) << Log();
        int status = 0;
        // WNOHANG makes each try return at once, so the wait keeps its limit of 20 seconds. A
        // match also collects the ended process, after which the number no longer belongs to a
        // child of the test and is cleared below.
        EXPECT_TRUE(bbtest::WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::seconds(20)))
            << "the reset ends the supervisor";
        pid_ = -1;
        // The simulated reboot ends every process of the unit; the next
        // start must not be taken down with them.
        EXPECT_TRUE(
            bbtest::WaitFor([&] { return bbtest::UnitProcesses(sb_.root()).empty(); }, std::chrono::seconds(20)));
    }
    void Bbsim(std::vector<std::string> args)
    {
        std::string out;
        args.insert(args.begin(), "card");
        ASSERT_EQ(sb_.run("bbsim", args, &out), 0) << out;
    }
    // The payload is the card index as a four-byte integer, and 0 is the first card.
    void SendFormat(int card) { bbtest::SendToTarsk(IPC_MSG_ID_TARSK_SD_FORMAT, &card, 4); }
    // Returns the plain listing including hidden names, so callers search it for parts of file
    // names. An empty or missing folder simply matches nothing.
    std::string Files(const std::string& folder)
    {
        std::string out;
        sb_.run("/bin/ls", {"-A", sb_.path(folder)}, &out);
        return out;
    }
    // Reads the type of the first partition from the boot sector: the table starts at 0x1BE and
    // the type is the fifth byte of an entry, giving 0x1C2. The cast to unsigned char keeps types
    // from 0x80 up positive, so -1 can only mean that less than a full sector was read.
    int TypeByte()
    {
        const std::string sector = sb_.read("/dev/mmcblk0");
        return sector.size() >= 512 ? static_cast<unsigned char>(sector[0x1C2]) : -1;
    }

    size_t started_ = 0;
    std::map<std::string, size_t> resets_;
};

TEST_F(CardUnit, RemovalDuringRecordingStopsInOrderAndReinsertionRestartsRecording)
{
    StartTarsk();
    ExpectRecording();
    // Waits until the recorder has a temporary file open. Only then does the removal hit a
    // recording in progress, and the later check that no .tmp is left has something to prove.
    ASSERT_TRUE(bbtest::WaitFor([&] { return Files("/mnt/mmc/INF").find(".tmp") != std::string::npos; }))
        << Files("/mnt/mmc/INF");

    Bbsim({"remove"});
    ExpectReset("AppSystemPowerOff - command:7, subtype:0");
    // The stop must be finished before the reset: the removal starts a stop of type 9, the
    // recorder's stopped report carries the same 9, and only then is the power-off command logged.
    EXPECT_TRUE(
        InOrder(Log(), {"app Ui msg : APP_MSG_ID_SYSTEM_SD0_REMOVE",
                        "AppRecordStop start. lcd:1, audio:1, notification:1, record:0, type:9",
                        "app Ui msg : APP_MSG_ID_UI_ENCODING_STOPPED(9)", "AppSystemPowerOff - command:7, subtype:0"}))
        << Log();
    const std::string files = Files("/mnt/mmc/INF");
    EXPECT_EQ(files.find(".tmp"), std::string::npos) << "the recorder finished its file: " << files;
    EXPECT_NE(files.find("_INF_1.avi"), std::string::npos) << files;

    // Started again without the card: the empty slot is announced, nothing records.
    StartTarsk();
    ASSERT_TRUE(WaitLogged("app Ui msg : APP_MSG_ID_UI_SD0_EMPTY")) << Log();
    // The log still holds the first run, which had a card, so one insertion is the right number
    // for two runs. The third run at the end brings it to two.
    EXPECT_EQ(LogCount("APP_MSG_ID_SYSTEM_SD0_INSERT"), 1u) << "only the first run's";

    // The card goes in: the unit resets and records on it.
    Bbsim({"insert"});
    // Waits for the second reset with this text, as the first one came from the removal. The
    // supervisor was not recording this time, so no stop comes before it.
    ExpectReset("AppSystemPowerOff - command:7, subtype:0");
    EXPECT_TRUE(InOrder(Log(), {"app Ui msg : APP_MSG_ID_UI_SD0_EMPTY", "app Ui msg : APP_MSG_ID_UI_SD_RE_INSERT",
                                "AppSystemPowerOff - command:7, subtype:0"}))
        << Log();
    StartTarsk();
    ExpectRecording();
    EXPECT_EQ(LogCount("APP_MSG_ID_SYSTEM_SD0_INSERT"), 2u);
}

TEST_F(CardUnit, FormatThroughTheStateMachineThenRecordingOnTheEmptyCard)
{
    // The partition type starts as 0x0B, so the 0x0C found after the format shows that the boot
    // sector was really rewritten.
    Bbsim({"set", "mbr=0b"});
    sb_.write("/mnt/mmc/EVENT/20200101_000000_EVT_1.avi", "old recording");
    StartTarsk();
    ExpectRecording();

    SendFormat(0);
    ExpectReset("AppSystemPowerOff - command:7, subtype:11");
    const std::string log = Log();
    // The format request appears twice on purpose. The first one only stops the recorder with type
    // 11; the stopped report posts it again, and the second one formats. Subtype 11 marks the
    // reset after a successful format.
    EXPECT_TRUE(InOrder(
        log,
        {"app Ui msg : APP_MSG_ID_UI_SD0_FORMAT_BY_GUI", "type:11", "app Ui msg : APP_MSG_ID_UI_ENCODING_STOPPED(11)",
         "app Ui msg : APP_MSG_ID_UI_SD0_FORMAT_BY_GUI", "Format OK", "AppSystemPowerOff - command:7, subtype:11"}))
        << log;
    const std::string calls = sb_.read("/sim/calls.log");
    // The line break at the end ties the match to the complete command, and the count of 1 shows
    // that the repeated request did not format twice. With sectors of 512 bytes, -s64 gives
    // clusters of 32 KiB.
    EXPECT_EQ(::Count(calls, "mkfs.fat -I -v -n K47-R9M_1CH -s64 -F32 " + sb_.root() + "/dev/mmcblk0p1\n"), 1u)
        << calls;
    EXPECT_EQ(TypeByte(), 0x0C);
    EXPECT_FALSE(sb_.exists("/mnt/mmc/EVENT/20200101_000000_EVT_1.avi"));

    // The unit comes back and records on the empty card.
    StartTarsk();
    ExpectRecording();
    EXPECT_TRUE(bbtest::WaitFor([&] { return Files("/mnt/mmc/INF").find("_INF_1.") != std::string::npos; }))
        << Files("/mnt/mmc");
    // Covers both runs in the log: the freshly formatted card must not be taken for one that needs
    // formatting again, which would make the unit format in a circle.
    EXPECT_EQ(LogCount("Detect diffrent model config"), 0u) << Log();
}

TEST_F(CardUnit, FailingFormatKeepsTheRecordingsAndIsReported)
{
    sb_.write("/mnt/mmc/EVENT/20200101_000000_EVT_1.avi", "old recording");
    StartTarsk();
    ExpectRecording();
    // The write error is switched on only after recording has started, so the start itself works
    // on a healthy card and the format is what reports the failure.
    Bbsim({"set", "ioerror=1"});

    SendFormat(0);
    // This is the last message of the failing path, so once it is logged the checks below look at
    // a finished sequence and need no waiting of their own.
    ASSERT_TRUE(WaitLogged("app Ui msg : APP_MSG_ID_UI_SD0_MOUNT_ERROR")) << Log();
    EXPECT_TRUE(
        InOrder(Log(), {"app Ui msg : APP_MSG_ID_UI_ENCODING_STOPPED(11)", "mkfs.fat: failed whilst writing FAT",
                        "Format Fail", "app Ui msg : APP_MSG_ID_UI_SD0_MOUNT_ERROR"}))
        << Log();
    EXPECT_EQ(LogCount("Format OK"), 0u);
    EXPECT_EQ(sb_.read("/mnt/mmc/EVENT/20200101_000000_EVT_1.avi"), "old recording");
    // The stop before the format closed the current recording properly, so it is there as an .avi
    // file beside the old one.
    EXPECT_NE(Files("/mnt/mmc/INF").find("_INF_1.avi"), std::string::npos) << Files("/mnt/mmc/INF");
    EXPECT_EQ(LogCount("AppSystemPowerOff"), 0u) << "the unit stays up with its error announcement";
    EXPECT_TRUE(sb_.running(pid_));
}

// The screen's answers from anyone while no question is open change nothing;
// the format question of a card that needs it, answered yes, formats.
TEST_F(CardUnit, PopUpAnswersCountOnlyWhileTheirQuestionIsOpen)
{
    sb_.write("/mnt/mmc/EVENT/20200101_000000_EVT_1.avi", "old recording");
    StartTarsk();
    ExpectRecording();
    const int32_t yes = 1;
    for (int id : {IPC_MSG_ID_TARSK_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP, IPC_MSG_ID_TARSK_FORMAT_SUCCESS_CHECK_POPUP,
                   IPC_MSG_ID_TARSK_FORMAT_FAIL_CHECK_POPUP}) {
        // The format answer carries the chosen button as four bytes. The two result answers carry
        // nothing, so their length is 0 although the pointer is passed.
        bbtest::SendToTarsk(id, &yes, id == IPC_MSG_ID_TARSK_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP ? 4 : 0);
    }
    // Waiting for all three refusals makes sure the messages were handled. Without it, the checks
    // that nothing was formatted or reset could pass just because they ran too early.
    for (const char* answer : {"APP_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP dropped: no question open",
                               "APP_MSG_ID_UI_FORMAT_SUCCESS_CHECK_POPUP dropped: no question open",
                               "APP_MSG_ID_UI_FORMAT_FAIL_CHECK_POPUP dropped: no question open"})
        EXPECT_TRUE(WaitLogged(answer)) << Log();
    EXPECT_EQ(sb_.read("/mnt/mmc/EVENT/20200101_000000_EVT_1.avi"), "old recording");
    EXPECT_EQ(sb_.read("/sim/calls.log").find("mkfs.fat"), std::string::npos);
    EXPECT_EQ(Logged("AppSystemPowerOff"), 0u);
    EXPECT_TRUE(sb_.running(pid_));

    // A card with clusters too small for recording: the unit asks for the format.
    Bbsim({"remove"});
    ExpectReset("AppSystemPowerOff - command:7, subtype:0");
    // The cluster size is changed while the card is out and the supervisor is down, so the next
    // start finds the card already in this state.
    Bbsim({"set", "cluster=16K"});
    Bbsim({"insert"});
    StartTarsk();
    ASSERT_TRUE(WaitLogged("app Ui msg : APP_MSG_ID_UI_SD0_NEED_FORMAT")) << Log();
    // The same message and value that were refused above. It is accepted now because the
    // need-format message, which the line before waited for, has opened the format question.
    bbtest::SendToTarsk(IPC_MSG_ID_TARSK_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP, &yes, 4);
    ExpectReset("AppSystemPowerOff - command:7, subtype:11");
    EXPECT_TRUE(InOrder(Log(), {"APP_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP(btn:1)",
                                "app Ui msg : APP_MSG_ID_UI_SD0_FORMAT_BY_GUI", "Format OK"}))
        << Log();
    EXPECT_FALSE(sb_.exists("/mnt/mmc/EVENT/20200101_000000_EVT_1.avi"));
}

}  // namespace
