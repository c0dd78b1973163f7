// State machine: the first card. Its status report, the card-ready sequence
// that takes the unit from a ready card to recording, the card errors with
// their repeated announcements, removal and re-insertion, the format requests
// and the format itself, the emptying of a recording folder, the firmware
// upgrade a card may carry, the recorder's card reports and the GUI's answers
// to the card pop-ups.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app_card_files.h"
#include "app_debug_files.h"
#include "app_device.h"
#include "app_drivers.h"
#include "app_fwup.h"
#include "app_ids.h"
#include "app_log.h"
#include "app_park_event.h"
#include "app_power_off.h"
#include "app_process.h"
#include "app_prompt.h"
#include "app_question.h"
#include "app_record.h"
#include "app_send.h"
#include "app_state.h"
#include "app_state_card.h"
#include "app_ui.h"
#include "bbroot.h"
#include "board_io.h"
#include "card_fs.h"
#include "driver_manager.h"
#include "history_db.h"
#include "ipc_ids.h"
#include "lcd.h"
#include "log_driver.h"
#include "sdcard.h"
#include "settings.h"
#include "settings_access.h"
#include "timer_service.h"

namespace {

// LED status modes.
constexpr int kLedNoSd = 22;
constexpr int kLedSdError = 23;
constexpr int kLedFormat = 26;
constexpr int kLedUpgrade = 27;

constexpr int kErrorAnnounceMs = 20000;
constexpr int kFormatAnnounceMs = 30000;
constexpr int kSleepTypeAcc = 2;  // woken by ignition on
// Limit for a card without this unit's configuration: at 90 % free or less it is formatted, at 91
// % it is kept and recorded on.
constexpr int kFreeKeepPercent = 90;

const char kCardRoot[] = "/mnt/mmc";
const char kSecondCardRoot[] = "/mnt/mmc1";
// A format.txt in either place asks for a format at start. The one in the bin directory is deleted
// when it is found, the one on the card is not removed by hand.
const char kCardFormatFile[] = "/mnt/mmc/format.txt";
const char kBinFormatFile[] = "/mnt/blackbox/bin/format.txt";
const char kNoFormatFile[] = "/mnt/mmc/CONFIG/no_format.txt";

void KillCardAnnouncements()
{
    KillTimer(APP_TIMER_ID_ERROR_ANNOUNCE);
    KillTimer(APP_TIMER_ID_FORMAT_ANNOUNCE);
}

CSDcard* Card()
{
    // May be null, so callers check it before use.
    return g_driverRefs.sdcard;
}

int FreePercent()
{
    CSDcard* sd = Card();
    // Returns 0 without a driver, which looks the same as a full card. FormatTriggers therefore
    // checks the disk size before it trusts this figure.
    return sd ? sd->GetFreePercent(0) : 0;
}

void LcdOn()
{
    if (CLcd* lcd = g_driverRefs.lcd) {
        if (lcd->IsPresent()) lcd->LcdOn();
    }
}

// The upgrade check of a card that became ready or must be formatted (a
// card to be formatted may still carry the firmware). In upgrade mode a
// found file is announced to the own queue; without one the unit resets.
// True when the check ends the handling, with its answer in *answer.
bool UpgradeHandled(AppPowerCommand* out, int* answer)
{
    if (!AppIsUpgradeMode()) {
        g_app.upgradeCode = 0;
        return false;
    }
    // The code is kept in g_app because AppUiFirmwareUpgradePopup sends it again when the user
    // answers.
    g_app.upgradeCode = FWUpgradeFileCheck();
    if (g_app.upgradeCode != 0) {
        // Opened before the message is queued, because AppUiFirmwareUpgrade closes this question
        // when it handles that message.
        AppQuestionOpen(APP_QUESTION_FIRMWARE);
        AppLog(0, "<<< Firmware-Upgrade:%x >>>\n", g_app.upgradeCode);
        AppSendUiMsgParam(APP_MSG_ID_UI_FIRMWARE_UPGRADE, g_app.upgradeCode);
        DeviceDrvPowerHoldOn();
        *answer = APP_UI_CONTINUE;
        return true;
    }
    AppLog(-1, "App is upgrade mode. but upgrade file is not exist.\n");
    *answer = AppUiReset(out, 0);
    return true;
}

// ------------------------------------------------------------ card errors

struct CardError {
    int id;
    const char* line;  // first line, with the card index
    int level;
    int sdStatus;  // -1: unchanged
    int led;
    int sound;
};

// One row for each message AppUiSdCardError handles, filled by position. The sdStatus of an empty
// card is 0, the same as after a removal, so the next insertion takes the reset path in
// AppUiSdInsert. The cancel row's text has no %d; the card index passed with it is simply ignored.
const CardError kCardErrors[] = {
    {APP_MSG_ID_UI_SD_EMPTY, "app Ui msg : APP_MSG_ID_UI_SD%d_EMPTY\n", 1, 0, kLedNoSd, kSoundNoSd},
    {APP_MSG_ID_UI_SD_ERROR, "app Ui msg : APP_MSG_ID_UI_SD%d_ERROR\n", 0, 2, kLedSdError, kSoundSdError},
    {APP_MSG_ID_UI_SD_MOUNT_ERROR, "app Ui msg : APP_MSG_ID_UI_SD%d_MOUNT_ERROR\n", 1, 3, kLedSdError, kSoundSdError},
    {APP_MSG_ID_UI_SD_NOT_SUPPORT, "app Ui msg : APP_MSG_ID_UI_SD%d_NOT_SUPPORT\n", 1, 4, kLedSdError,
     kSoundNotSupport},
    {APP_MSG_ID_UI_SD_REVERSE_INSERT, "app Ui msg : APP_MSG_ID_UI_SD%d_REVERSE_INSERT\n", 1, 6, kLedSdError,
     kSoundSdReverse},
    {APP_MSG_ID_UI_SD_WRITE_PROTECT_ERROR, "app Ui msg : APP_MSG_ID_UI_SD%d_WRITE_PROTECT_ERROR\n", 0, 8, kLedSdError,
     kSoundSdError},
    {APP_MSG_ID_UI_SD_FORMAT_CANCEL, "app Ui msg : APP_MSG_ID_UI_SD_FORMAT_CANCEL\n", 1, -1, kLedSdError,
     kSoundSdError},
};

// The message a status report of card 0 leads to when the card is not ready.
int MessageForStatus(int status)
{
    switch (status) {
        case SD_STATUS_EMPTY:
            return APP_MSG_ID_UI_SD_EMPTY;
        case 3:
            return APP_MSG_ID_UI_SD_MOUNT_ERROR;
        case SD_STATUS_NOT_SUPPORT:
            return APP_MSG_ID_UI_SD_NOT_SUPPORT;
        // Does not ask for the format straight away: the message goes through AppUiSdUpgradeCheck,
        // which looks for firmware first and then sends the need-format message.
        case SD_STATUS_NEED_FORMAT:
            return APP_MSG_ID_UI_SD_NEED_FORMAT_UPGRADE_CHECK;
        case SD_STATUS_EXFAT:
            return APP_MSG_ID_UI_SD_EXFAT;
        case SD_STATUS_WRITE_PROTECT:
            return APP_MSG_ID_UI_SD_WRITE_PROTECT_ERROR;
        // Any status without a case of its own counts as a general card error. A ready card does
        // not get here, since AppUiSdStatus has returned by then.
        default:
            return APP_MSG_ID_UI_SD_ERROR;
    }
}

// ------------------------------------------------------------ card ready

// The request to format a card that is not this unit's (another model's
// configuration, a forced format, or no configuration on a card that is
// already in use).
int FormatRequest(int code)
{
    // Only queues the request; AppUiSdFormat does the work once the current handler has returned.
    // The code serves the log line alone.
    AppLogRuled(-1, '-', 44, " Detect diffrent model config. Need format.(%d) \n", code);
    AppPlayPrompt(kSoundPopup, 0);
    AppSendUiMsgParam(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0);
    DeviceDrvPowerHoldOn();
    return APP_UI_CONTINUE;
}

void ForceFormatLines(const char* path)
{
    AppLogRuled(-1, '-', 56, " Force format. Need format(%s). \n", path);
}

void DeleteBinFormatFile()
{
    ForceFormatLines(kBinFormatFile);
    AppRemoveFileLogged(kBinFormatFile, "file");
}

bool NoFormatOverride()
{
    if (!BBFileExists(kNoFormatFile)) return false;
    AppLogRuled(-1, '-', 56, " Detect diffrent model config. Need format. But ignore. \n");
    return true;
}

// Steps of the card-ready sequence that decide whether the card is formatted
// instead of recorded on. True when the format request was made.
bool FormatTriggers(int code)
{
    // With code 0 the configuration gives no cause to format, so only the marker files can, and
    // only outside sleep mode. In sleep mode code 0 drops to the next test and returns false.
    if (code == 0 && AppGetSleepMode() == 0) {
        const bool onCard = BBFileExists(kCardFormatFile);
        const bool inBin = BBFileExists(kBinFormatFile);
        if (!onCard && !inBin) return false;
        if (onCard) ForceFormatLines(kCardFormatFile);
        // Done before the no_format check, so a request left in the bin directory is used up even
        // when the override then cancels it.
        if (inBin) DeleteBinFormatFile();
        if (NoFormatOverride()) return false;
        AppLog(-1, "Error code:%d. Free size:%d\n", 1, FreePercent());
        FormatRequest(1);
        return true;
    }
    if (code <= 0) return false;
    if (NoFormatOverride()) return false;
    const int free = FreePercent();
    AppLog(-1, "Error code:%d. Free size:%d\n", code, free);
    // Code 1 asks for the format whatever the free space is; higher codes go on to the free-space
    // test.
    if (code == 1) {
        FormatRequest(code);
        return true;
    }
    // The free space counts only once the card's status report said ready:
    // until then the card may still be being measured, and an unknown size
    // reads as 0 % free, which says nothing about what is on the card.
    int32_t disk[3] = {0, 0, 0};
    CSDcard* sd = Card();
    if ((g_tarskInfo.sdReady & 1) && sd && sd->GetDiskInfo(0, disk) > 0 && disk[0] > 0) {
        // For example, code 2 with 40 % free makes the request, while code 2 with 95 % free goes
        // on to save the settings and record.
        if (free <= kFreeKeepPercent) {
            FormatRequest(code);
            return true;
        }
    } else {
        AppLog(-1, "SD-Card size is not known. No format for the free size.\n");
    }
    AppLog(-1, "There is no config in SD-Card(code:%d). But Free size is %d. GO record.\n", code, free);
    // The settings are kept in the unit, not on the card: without this save
    // the store stays without a file, and once the unit's own recordings
    // fill a tenth of the card the next start would take it for a foreign
    // card and format it.
    if (sd && sd->SDReady(0) > 0 && SettingSave(1) != 1) AppLog(-1, "Setting save error. config is not kept.\n");
    // Also reached when the save failed: the error is logged and recording still goes ahead.
    return false;
}

void PendingBootLog()
{
    // While the log driver is not ready the type stays pending, and a later call can still push
    // it.
    if (g_app.pendingBootLogType == -1 || AppLogDriverBootReady() <= 0) return;
    const int type = g_app.pendingBootLogType;
    // A type outside the Wi-Fi range is not pushed, but the next line clears it all the same, so
    // it is not tried again.
    if (type >= BOOT_LOG_WIFI_IN && type <= BOOT_LOG_NO_WIFI) AppLogDriverBootPush(0, type, 0);
    g_app.pendingBootLogType = -1;
}

// ------------------------------------------------------------ folders

struct Folder {
    const char* name;
    const char* kind;
};

// The position is the index AppUiFolderEmpty receives: 0 is INF, 1 EVENT, 2 USER and 3 PARK.
// Changing the order changes which recordings are deleted.
const Folder kFolders[] = {{"INF", "Drive"}, {"EVENT", "Event"}, {"USER", "Manual"}, {"PARK", "Park"}};
// The index just past the table, meaning no folder was chosen. It has to move up when a folder is
// added, or the new entry would take its place.
constexpr int kFolderNone = 4;

void EmptyFolder(const Folder& f)
{
    const char* roots[] = {kCardRoot, kSecondCardRoot};
    for (int card = 0; card < 2; ++card) {
        // Built before the removal, so that the string work cannot disturb the errno read after a
        // failure.
        const std::string path = std::string(roots[card]) + "/" + f.name;
        const int r = AppCardFolderRemove(roots[card], f.name);
        if (r > 0) {
            AppLog(0, "SD%d %s Folder Empty(%s)\n", card, f.kind, path.c_str());
        } else if (r == 0) {
            AppLog(0, "There is no SD%d %s Folder(%s)\n", card, f.kind, path.c_str());
        } else {
            // Saved at once, because the logging call may change errno before it is printed.
            const int err = errno;
            AppLog(-1, "SD%d %s Folder Empty Error(%s). error:%d(%s)\n", card, f.kind, path.c_str(), err,
                   std::strerror(err));
        }
    }
}

}  // namespace

// ------------------------------------------------------------ status report

int AppUiSdStatus(SYSTEM_MSG* msg, AppPowerCommand*)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_SD_STATUS\n");
    // Whatever was being announced belonged to the previous status, so both timers stop even when
    // the report turns out to be invalid.
    KillTimer(APP_TIMER_ID_FORMAT_ANNOUNCE);
    KillTimer(APP_TIMER_ID_ERROR_ANNOUNCE);
    // param2 is the length of the data. A missing or short record is refused before the status
    // block is touched, so the old sizes and ready flag stay.
    if (!msg->data || msg->param2 < int(sizeof(SdStatusRecord))) {
        AppLog(-1, "app Ui msg : APP_MSG_ID_UI_SD_STATUS - data is invalid.\n");
        return APP_UI_CONTINUE;
    }
    SdStatusRecord rec;
    // Copied out rather than read through a cast pointer, so the alignment of the message data
    // does not matter.
    std::memcpy(&rec, msg->data, sizeof rec);
    AppLog(0, "sd1Status:%d(%x),%dM, sd2Status:%d(%x),%dM\n", rec.sd0Status, rec.sd0Status, rec.sd0SizeMB,
           rec.sd1Status, rec.sd1Status, rec.sd1SizeMB);
    // The record counts cards from 0 and the status block from 1: sd0SizeMB goes to sd1Size,
    // sd1SizeMB to sd2Size.
    g_tarskInfo.sd1Size = rec.sd0SizeMB;
    g_tarskInfo.sd2Size = rec.sd1SizeMB;
    g_tarskInfo.sdReady = 0;
    if (rec.sd0Status == SD_STATUS_READY) {
        // Bit 0 stands for the first card, and FormatTriggers tests it before it relies on the
        // free space. The second card's status is logged but decides nothing here.
        g_tarskInfo.sdReady = 1;
        AppLog(0, "SD OK - %x\n", 1);
        AppSendUiMsgParam(APP_MSG_ID_SYSTEM_SD_INSERT, 0);
        return APP_UI_CONTINUE;
    }
    AppLog(0, "SD OK - %x\n", 0);
    AppLog(-1, "SD0 error. status:%d\n", rec.sd0Status);
    // The screen may be off, and the error message queued next has to be seen.
    LcdOn();
    AppSendUiMsgParam(MessageForStatus(rec.sd0Status), 0);
    DeviceDrvPowerHoldOn();
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ card ready

int AppUiSdInsert(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    // Works down a list of reasons not to record and leaves at the first that applies: a running
    // recording, a card that came back, a firmware upgrade, a format request, parking without
    // recording, factory mode. What is left depends on the start type.
    AppLog(1, "app Ui msg : APP_MSG_ID_SYSTEM_SD%d_INSERT\n", msg->param1);
    AppLogElapse("Insert");
    KillCardAnnouncements();
    if (AppIsRecording()) {
        // A card while recording: the stopped report resets the unit.
        AppRecordStop(1, 1, 1, APP_STOP_RESET);
        return APP_UI_CONTINUE;
    }
    // A removal or an empty slot sets 0. At the start of a cycle the value is -1, so the first
    // insertion passes this test and goes on to the set-up.
    if (g_tarskInfo.sdStatus == 0) {
        // The card came back after a removal.
        g_tarskInfo.parkChangeRequest = 0;
        g_tarskInfo.adasWarning = 0;
        g_tarskInfo.recordStatus = 0;
        g_tarskInfo.eventStatus = 0;
        return AppUiReset(out, 0);
    }
    int answer = APP_UI_CONTINUE;
    if (UpgradeHandled(out, &answer)) return answer;

    AppLogElapse("Start");
    g_tarskInfo.ispFirstSet = 1;
    // The result goes to FormatTriggers: 0 brings in the marker files, 1 asks for a format, and
    // higher values depend on the free space.
    const int code = AppRecordModeSetup(1);
    AppRunZorail();
    AppLogElapse("1");
    if (FormatTriggers(code)) return APP_UI_CONTINUE;

    AppLogElapse("2");
    // The start sound is left out when the unit is in sleep mode or was woken by the ignition.
    if (AppGetSleepMode() == 0 && AppGetSleepType() != kSleepTypeAcc) AppPlayPrompt(kSoundStartSystem, 0);
    AppLogElapse("3");
    AppLogElapse("4");
    AppConfigFileCheck();
    AppLogElapse("5");
    AppInfoUpdate();
    AppLogElapse("6");
    AppPowerOnTime();
    AppLogElapse("7");
    AppLogElapse("8");
    AppLogElapse("Middle");

    // Set only once the card is known to be kept; when a format is requested the function has
    // already returned and the status stays as it was.
    g_tarskInfo.sdStatus = 1;
    PendingBootLog();
    // Sleep mode ends here when the record mode is 0; in other modes it is kept.
    if (AppGetSleepMode() > 0 && g_tarskInfo.recordMode == 0) AppSetSleepMode(0, 0);
    // Record mode 1 is parking. One of the three settings is enough to switch the unit off instead
    // of recording.
    if (g_tarskInfo.recordMode == 1 && (GetParkOffValue() != 0 || GetAutoParkValue() == 0 || GetParkModeValue() > 1)) {
        // Parking does not record: the unit goes off.
        g_tarskInfo.recordStatus = 0;
        return AppQuickPowerOff(1, 0, APP_STOP_ACC_POWER_OFF, out) ? APP_UI_RETURN : APP_UI_CONTINUE;
    }
    if (g_app.factoryMode) {
        AppFactoryModeStart();
        return APP_UI_CONTINUE;
    }
    g_tarskInfo.recordStatus = 1;
    // The park events and the park time-out are prepared for the current mode before the recorder
    // is started below.
    AppParkEventLoad(g_tarskInfo.recordMode);
    AppParkTimeOutSet(g_tarskInfo.recordMode);
    // Type 0 records and type 1 (PLAY) starts the decoder. Other types, such as 2 for IMAGE, only
    // hold the power on.
    switch (AppGetStartType()) {
        case 0:
            AppRecordStart(0, 0);
            break;
        case 1:
            AppFenwikCommand(IPC_MSG_ID_FENWIK_DECODER_START);
            DeviceDrvPowerHoldOn();
            break;
        default:
            DeviceDrvPowerHoldOn();
            break;
    }
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ removal

int AppUiSdRemove(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    // One handler for two messages, a real removal and a re-insert request; they differ only in
    // the log text.
    const bool reinsert = msg->id == APP_MSG_ID_UI_SD_RE_INSERT;
    if (reinsert)
        AppLog(1, "app Ui msg : APP_MSG_ID_UI_SD_RE_INSERT\n");
    else
        AppLog(1, "app Ui msg : APP_MSG_ID_SYSTEM_SD%d_REMOVE\n", msg->param1);
    KillCardAnnouncements();
    AppQuestionClose(APP_QUESTION_FORMAT);  // the card it was about is gone
    // Makes the next AppUiSdInsert treat the card as one that came back, and so reset the unit.
    g_tarskInfo.sdStatus = 0;
    g_tarskInfo.sdIndex = msg->param1;
    // While recording, the reset is left to the stop that is requested here.
    if (AppIsRecording()) {
        AppRecordStop(1, 1, 1, APP_STOP_RESET);
        return APP_UI_CONTINUE;
    }
    // With no recording running, a true answer resets at once. Otherwise a stop is still under way
    // and the handler only logs that it is waiting.
    if (AppStopDuplicateCheck(msg->id)) return AppUiReset(out, 0);
    AppLog(-1, reinsert ? ">>>>> wait for stopping(APP_MSG_ID_UI_SD_RE_INSERT) <<<<<\n"
                        : ">>>>> wait for stopping(APP_MSG_ID_UI_SD_REMOVE) <<<<<\n");
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ card errors

int AppUiSdCardError(SYSTEM_MSG* msg, AppPowerCommand*)
{
    // The row is looked up by message id; an id that is not in the table is ignored without a log
    // line.
    const CardError* e = nullptr;
    for (const CardError& c : kCardErrors)
        if (c.id == msg->id) e = &c;
    if (!e) return APP_UI_CONTINUE;
    AppLog(e->level, e->line, msg->param1);
    // A cancelled format leaves the card's status and index as they are, which is why its row
    // carries -1.
    if (msg->id == APP_MSG_ID_UI_SD_FORMAT_CANCEL) {
        KillTimer(APP_TIMER_ID_FORMAT_ANNOUNCE);
    } else {
        KillCardAnnouncements();
        g_tarskInfo.sdStatus = e->sdStatus;
        g_tarskInfo.sdIndex = msg->param1;
    }
    // Counting starts at 1 for an error while parking; in other modes the count goes back to 0.
    if (msg->id == APP_MSG_ID_UI_SD_WRITE_PROTECT_ERROR) g_app.writeProtectCount = g_tarskInfo.recordMode == 1 ? 1 : 0;
    // Unlike a removal, the stop carries APP_STOP_CARD and not APP_STOP_RESET.
    if (AppIsRecording()) AppRecordStop(1, 1, 1, APP_STOP_CARD);
    AppLedSetStatusMode(e->led);
    AppPlayPrompt(e->sound, 0);
    // Started after the old timers were killed, so the 20 seconds run from this error. A later
    // card message that calls KillCardAnnouncements ends it.
    StartTimer(APP_TIMER_ID_ERROR_ANNOUNCE, kErrorAnnounceMs);
    return APP_UI_CONTINUE;
}

int AppUiSdNeedFormat(SYSTEM_MSG* msg, AppPowerCommand*)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_SD%d_NEED_FORMAT\n", msg->param1);
    // Clears a pending error announcement too, so that it does not run alongside the format one
    // started below.
    KillCardAnnouncements();
    g_tarskInfo.sdIndex = msg->param1;
    g_tarskInfo.sdStatus = SD_STATUS_NEED_FORMAT;
    // The screen asks whether to format it (the answer is 1158).
    AppQuestionOpen(APP_QUESTION_FORMAT);
    AppLedSetStatusMode(kLedFormat);
    AppPlayPrompt(kSoundNeedFormat, 0);
    // Runs on a 30-second period, until the format starts, is cancelled or a new card report
    // arrives.
    StartTimer(APP_TIMER_ID_FORMAT_ANNOUNCE, kFormatAnnounceMs);
    return APP_UI_CONTINUE;
}

int AppUiSdUpgradeCheck(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    // An exFAT card takes the same path as one that needs formatting: firmware is looked for
    // first, then the format question follows.
    if (msg->id == APP_MSG_ID_UI_SD_EXFAT)
        AppLog(1, "app Ui msg : APP_MSG_ID_UI_SD(%d)_EXFAT\n", msg->param1);
    else
        AppLog(1, "app Ui msg : APP_MSG_ID_UI_SD_NEED_FORMAT_UPGRADE_CHECK\n");
    KillCardAnnouncements();
    int answer = APP_UI_CONTINUE;
    if (UpgradeHandled(out, &answer)) return answer;
    AppSendUiMsgParam(APP_MSG_ID_UI_SD_NEED_FORMAT, 0);
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ format

int AppUiSdFormatNotice(SYSTEM_MSG* msg, AppPowerCommand*)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_SD_FORMAT_NOTI_BY_GUI(%d)\n", msg->param1);
    // Only plays the sound. The format itself comes with its own message, handled by
    // AppUiSdFormat.
    AppPlayPrompt(kSoundPopup, 0);
    return APP_UI_CONTINUE;
}

int AppUiSdFormat(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    // Runs only with the recorder at rest. If it is recording, or a stop is still pending, the
    // handler passes on the stop type and returns, and the format is asked for again after the
    // stop.
    const int card = msg->param1;
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_SD%d_FORMAT_BY_GUI\n", card);
    // The request itself settles the question, so a pop-up that is still open has nothing left to
    // ask.
    AppQuestionClose(APP_QUESTION_FORMAT);
    KillCardAnnouncements();
    AppLedSetStatusMode(kLedFormat);
    const int stopType = card == 0 ? APP_STOP_FORMAT : APP_STOP_FORMAT_OTHER;
    if (AppIsRecording()) {
        // The stopped report asks for the format again.
        AppRecordStop(1, 0, 0, stopType);
        return APP_UI_CONTINUE;
    }
    if (!AppIsStopNone()) {
        // The recorder has not reported its stop yet and may still write to
        // the card: the format waits for that report, unless a reset or a
        // power-off is what the stop leads to.
        AppLog(-1, ">>>>> wait for stopping(APP_MSG_ID_UI_SD_FORMAT_BY_GUI) <<<<<\n");
        AppStopRequestTypeChange(stopType);
        return APP_UI_CONTINUE;
    }

    AppPlayPrompt(kSoundSdFormat, 0);
    // The log and the history are closed and the history backed up before the card is wiped. Both
    // outcomes below call history_restore, so a path added here must do so too.
    AppLogClose(1, 0);
    std::memset(g_app.logOption, 0, sizeof g_app.logOption);
    // Makes the switch files count as unread, since the logs they opened have just been closed.
    g_app.logOptionRead = 0;
    history_terminate();
    history_backup();

    CSDcard* sd = Card();
    // Card 2 is mapped to index 0, while 0 and 1 pass unchanged. Without a driver the result is 0,
    // which takes the failure path; that is why sd can be used unchecked after a success.
    const int result = sd ? sd->Format(card == 2 ? 0 : card) : 0;
    // Opened for either outcome, because the success and the failure pop-up both answer this one
    // question.
    AppQuestionOpen(APP_QUESTION_FORMAT_RESULT);
    if (result != 0) {
        AppLog(0, "Format OK\n");
        history_restore();
        if (sd->SDReady(0) > 0 && SettingSave(1) != 1) AppLog(-1, "Setting save error after format.\n");
        AppDebugSet();
        // The value 11 goes with a successful format, here and in AppUiFormatResultPopup; the
        // other resets in these handlers pass 0.
        return AppUiReset(out, 11);
    }
    AppLog(-1, "Format Fail. SD%d is not formatted.\n", card);
    // Reported as a mount error, so AppUiSdCardError sets status 3, plays the error sound and
    // starts the repeated announcement.
    AppSendUiMsgParam(APP_MSG_ID_UI_SD_MOUNT_ERROR, 0);
    history_restore();
    return APP_UI_CONTINUE;
}

int AppUiFolderEmpty(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const int index = msg->param1;
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_FOLDER_EMPTY_BY_GUI(%d)\n", index);
    // The bound comes from the table itself, so it follows when folders are added. A negative
    // index ends up in the error branch.
    if (index >= 0 && index < int(sizeof kFolders / sizeof kFolders[0])) {
        EmptyFolder(kFolders[index]);
    } else if (index == kFolderNone) {
        AppLog(0, "Folder Empty. No folder is selected(%d).\n", index);
    } else {
        AppLog(-1, "Folder Empty Error. Folder index is invalid(%d)\n", index);
    }
    // The reset follows in each case, also when nothing was selected or the index was invalid.
    return AppUiReset(out, 0);
}

int AppUiSdLogOnly(SYSTEM_MSG* msg, AppPowerCommand*)
{
    AppLog(1, msg->id == APP_MSG_ID_UI_SD_WAIT_FORMAT ? "app Ui msg : APP_MSG_ID_UI_SD_WAIT_FORMAT\n"
                                                      : "app Ui msg : APP_MSG_ID_UI_FORMAT_ALARM\n");
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ firmware upgrade

int AppUiFirmwareUpgrade(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const int type = msg->param1;
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_FIRMWARE_UPGRADE(type:%x)\n", type);
    // Code 0 means that no upgrade file was found, so nothing is closed or changed.
    if (type == 0) return APP_UI_CONTINUE;
    AppQuestionClose(APP_QUESTION_FIRMWARE);
    // Recording, event and warning states are cleared before the upgrade begins.
    g_tarskInfo.recordStatus = 0;
    g_tarskInfo.eventStatus = 0;
    g_tarskInfo.adasWarning = 0;
    AppLedSetStatusMode(kLedUpgrade);
    FWUpgradeStart();
}

int AppUiUpgradeDone(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, msg->id == APP_MSG_ID_UI_MICOM_UPGRADE_DONE ? "app Ui msg : APP_MSG_ID_UI_MICOM_UPGRADE_DONE\n"
                                                          : "app Ui msg : APP_MSG_ID_UI_AP_UPGRADE_DONE\n");
    return AppUiReset(out, 0);
}

// ------------------------------------------------------------ recorder reports

int AppUiEncodingSdNeedFormat(SYSTEM_MSG* msg, AppPowerCommand*)
{
    switch (msg->id) {
        // The recorder counts cards from 1, so SD1 is card 0. Its record state, history and
        // supervision are shut down before the format question is raised through
        // AppUiSdNeedFormat.
        case APP_MSG_ID_UI_ENCODING_SD1_NEED_FORMAT:
            AppLog(0, "app Ui msg : APP_MSG_ID_UI_ENCODING_SD1_NEED_FORMAT\n");
            DeviceDrvPowerHoldOn();
            AppClearRecordState();
            history_terminate();
            AppKillRecordSupervision();
            AppSendUiMsgParam(APP_MSG_ID_UI_SD_NEED_FORMAT, 0);
            break;
        // A report about the second card, like the one for all cards below, only holds the power
        // on; no format is requested.
        case APP_MSG_ID_UI_ENCODING_SD2_NEED_FORMAT:
            AppLog(0, "app Ui msg : APP_MSG_ID_UI_ENCODING_SD2_NEED_FORMAT\n");
            DeviceDrvPowerHoldOn();
            break;
        default:
            AppLog(1, "app Ui msg : APP_MSG_ID_UI_ENCODING_SD_ALL_NEED_FORMAT\n");
            DeviceDrvPowerHoldOn();
            break;
    }
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ GUI pop-up answers

int AppUiFirmwareUpgradePopup(SYSTEM_MSG*, AppPowerCommand*)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_FIRMWAREUPGRADE_CHECK_POPUP\n");
    // An answer to a question that is not open is dropped, so a late or repeated button press has
    // no effect.
    if (!AppQuestionAnswered(APP_QUESTION_FIRMWARE, "APP_MSG_ID_UI_FIRMWAREUPGRADE_CHECK_POPUP"))
        return APP_UI_CONTINUE;
    AppLog(0, "<<< Firmware-Upgrade:%x >>>\n", g_app.upgradeCode);
    // The same message UpgradeHandled queues, with the code found by that check.
    AppSendUiMsgParam(APP_MSG_ID_UI_FIRMWARE_UPGRADE, g_app.upgradeCode);
    return APP_UI_CONTINUE;
}

int AppUiNonFormatFreePopup(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP(btn:%d)\n", msg->param1);
    if (!AppQuestionAnswered(APP_QUESTION_FORMAT, "APP_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP"))
        return APP_UI_CONTINUE;
    // A positive button value means yes and leads to the format of card 0; 0 or less is a refusal.
    if (msg->param1 > 0) {
        AppSendUiMsgParam(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0);
        return APP_UI_CONTINUE;
    }
    // After a refusal the card is marked as faulty before the reset, so it is not left in the
    // need-format state.
    if (CSDcard* sd = Card()) sd->SetSDStatus(0, SD_STATUS_ERROR);
    sleep(1);
    return AppUiReset(out, 0);
}

int AppUiFormatResultPopup(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const bool success = msg->id == APP_MSG_ID_UI_FORMAT_SUCCESS_CHECK_POPUP;
    AppLog(1, success ? "app Ui msg : APP_MSG_ID_UI_FORMAT_SUCCESS_CHECK_POPUP\n"
                      : "app Ui msg : APP_MSG_ID_UI_FORMAT_FAIL_CHECK_POPUP\n");
    if (!AppQuestionAnswered(APP_QUESTION_FORMAT_RESULT, success ? "APP_MSG_ID_UI_FORMAT_SUCCESS_CHECK_POPUP"
                                                                 : "APP_MSG_ID_UI_FORMAT_FAIL_CHECK_POPUP"))
        return APP_UI_CONTINUE;
    // Waits a second before the reset. It blocks the calling thread, so no other message is
    // handled there in the meantime.
    sleep(1);
    return AppUiReset(out, success ? 11 : 0);
}

int AppUiCalibrationDone(SYSTEM_MSG*, AppPowerCommand*)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_CALIBRATION_DONE\n");
    // The card is reported again, which leads to the card-ready sequence.
    if (CSDcard* sd = Card()) sd->SendSDStatus();
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ readiness

int AppSdCardReady(void)
{
    CSDcard* sd = Card();
    // Asks about the first card only. Without a driver it returns 0, which callers testing for
    // more than 0 read as not ready.
    return sd ? sd->SDReady(0) : 0;
}

void AppSettingSaveWhenCardReady(void)
{
    // Without a ready card the save is skipped silently, and the result of a save that does run is
    // not passed on to the caller.
    if (AppSdCardReady() > 0) SettingSave(1);
}
