// Power-off sequencing (see app_power_off.h).
#include "app_power_off.h"

#include <unistd.h>

#include "app_debug_files.h"
#include "app_drivers.h"
#include "app_log.h"
#include "app_park_event.h"
#include "app_prompt.h"
#include "app_record.h"
#include "app_state.h"
#include "battery.h"
#include "card_fs.h"
#include "driver_manager.h"
#include "gsensor.h"
#include "lcd.h"
#include "log_driver.h"
#include "rearcam.h"
#include "settings_access.h"

namespace {

constexpr int kLedStatusPowerOff = 4;
constexpr int kWatchdogHighTempSeconds = 10;
constexpr int kByeByeMs = 500;
constexpr int kSleepReasonVoltage = 1;
constexpr int kSleepReasonParkTimeOut = 2;
constexpr int kSleepReasonHighTemp = 3;

// One row of the command table: what goes to the boot log and which prompt
// plays before the unit goes off or reboots.
struct PowerStep {
    int bootCode;
    int bootOnOff;
    int bootValue;
    int sound;
    // 0 leaves the choice between sleep and off to SleepOrOff.
    int mode;
};

// The reset reasons 1 to 11: the boot-log code, the state's code the record
// carries (null: 0) and the prompt. Any other reason resets plainly.
struct ResetReason {
    int bootCode;
    // A pointer, so that the code is read when the reset happens and not when the table is set up.
    const int32_t* value;
    int sound;
};

// The position is the key: reset reason n uses row n - 1, so reason 5 takes the fifth row,
// BOOT_LOG_START_ERROR with encoderStartTimeoutCode. A new reason goes at the end; inserting one
// shifts those behind it.
const ResetReason kResetReasons[] = {
    {BOOT_LOG_RESET_PARK, nullptr, kSoundResetForPark},
    {BOOT_LOG_RESET_DRIVE, nullptr, kSoundResetForDrive},
    {16, nullptr, kSoundSystemReset},
    {17, nullptr, kSoundSystemReset},
    {BOOT_LOG_START_ERROR, &g_app.encoderStartTimeoutCode, kSoundSystemReset},
    {BOOT_LOG_STOP_ERROR, nullptr, kSoundSystemReset},
    {BOOT_LOG_SIG_ERROR, &g_app.encoderErrorCode, kSoundSystemReset},
    {BOOT_LOG_ENC_ERROR, &g_app.encoderErrorCode, kSoundSystemReset},
    {BOOT_LOG_ENC_DEAD, nullptr, kSoundSystemReset},
    {BOOT_LOG_GUI_ERROR, &g_app.encoderErrorCode, kSoundSystemReset},
    {BOOT_LOG_FORMAT, nullptr, kSoundSystemReset},
};
constexpr int kResetReasonCount = int(sizeof kResetReasons / sizeof kResetReasons[0]);

// A reset: the reason's record and prompt; the unit reboots.
PowerStep ResetStep(int subtype)
{
    // The range test comes before the index, so 0, negative and too large reasons get the plain
    // BOOT_LOG_RESET record.
    const ResetReason r = subtype >= 1 && subtype <= kResetReasonCount
                              ? kResetReasons[subtype - 1]
                              : ResetReason{BOOT_LOG_RESET, nullptr, kSoundSystemReset};
    return {r.bootCode, 1, r.value ? *r.value : 0, r.sound, APP_POWER_MODE_REBOOT};
}

// Voltage cut-off, park time-out, high temperature: sleep when the sleep
// check grants it, else off. `command` is 9 for a converted 10.
int SleepOrOff(int command)
{
    // The sleep check is asked about a high-temperature off as if it were a park time-out. The
    // original command still selects the sleep reason below.
    const int checked = command == MICOM_CMD_HITH_TEMP_OFF ? MICOM_CMD_PARK_TIME_OUT : command;
    if (AppSleepOffCheck(checked) <= 0) return APP_POWER_MODE_OFF;
    if (command == MICOM_CMD_VOLTAGE_CUT_OFF) {
        g_app.sleepReason = kSleepReasonVoltage;
    } else if (command == MICOM_CMD_PARK_TIME_OUT) {
        g_app.sleepReason = kSleepReasonParkTimeOut;
        // AppSystemPowerOff turns 10 into 9 when sleep is enabled, so here the high-temperature
        // status tells the two apart. It is reset once used, so that a later park time-out is not
        // given reason 3 because of it.
        if (GetHighTempStatus()) {
            SetHighTempStatus(0);
            g_app.sleepReason = kSleepReasonHighTemp;
        }
    } else {
        g_app.sleepReason = kSleepReasonHighTemp;
    }
    return APP_POWER_MODE_SLEEP;
}

bool CardReady()
{
    return AppSdCardReady() > 0;
}

// The boot-log code of a quick power-off's stop type, 0 for none.
int QuickOffBootCode(int stopType)
{
    // The 0 has a second use: AppQuickPowerOff does not cut the power for a type without a code.
    // Adding a type here therefore also sends it through EndNow.
    switch (stopType) {
        case APP_STOP_DC_OUT:
            return BOOT_LOG_OFF_DC_OUT;
        case APP_STOP_POWER_KEY:
            return BOOT_LOG_OFF_KEY;
        case APP_STOP_ACC_POWER_OFF:
            return BOOT_LOG_OFF_ACC_OUT;
        case APP_STOP_RESET_2:
            return BOOT_LOG_RESET_DRIVE;
        default:
            return 0;
    }
}

void QuickOffBootLog(int stopType)
{
    // Factory mode leaves no power-off record in the boot log.
    if (g_app.factoryMode != 0) return;
    if (int code = QuickOffBootCode(stopType)) AppLogDriverBootPush(1, code, 0);
}

// The power is cut here, unless DC keeps the unit alive.
void EndNow(int stopType)
{
    // The power goes whether or not the recorder has finished, so a pending stop request is
    // dropped.
    if (g_app.stopRequestType != APP_STOP_NONE) {
        AppLog(-1, "Encoder stop is not finished. But power off is first. Goto power off.\n");
        g_app.stopRequestType = APP_STOP_NONE;
    }
    AppLog(-1, "\n--------------------------------------------------\n");
    AppLog(-1, "\t  End Of Zurirevo Application(Quick Off-%d)\t\n", stopType);
    AppLog(-1, "--------------------------------------------------\n\n");
    if (g_app.factoryMode == 0) {
        QuickOffBootLog(stopType);
        // Settings, logs and the parking period are written first, then the card is synced, and
        // all of it has to come before the power hold is released. The card is asked for again at
        // each stage, as it may have gone in the meantime.
        if (CardReady()) CloseSetting(1);
        if (CardReady()) {
            AppLogClose(1, 1);
            AppParkEventSave();
        }
    }
    if (CardReady()) BBCardSync();
    DeviceDrvPowerCtrlPrepare();
    if (CLcd* lcd = g_driverRefs.lcd)
        if (lcd->IsPresent()) lcd->Destroy();
    DeviceDrvWatchdogRunExt();
    AppPlayStopNoWait(1);
    AppLog(-1, "Bye-Bye\n");
    // Half a second passes between the last log line and the release of the power hold.
    usleep(kByeByeMs * 1000);
    DeviceDrvPowerHoldOff();
}

}  // namespace

int AppSystemPowerOff(int command, int subtype)
{
    AppLog(-1, "AppSystemPowerOff - command:%d, subtype:%d\n", command, subtype);
    if (CLcd* lcd = g_driverRefs.lcd) {
        if (g_app.quickPowerOff) {
            lcd->LcdOff();
        } else {
            CBattery* battery = g_driverRefs.battery;
            if (lcd->IsPresent() && battery && battery->GetAccStatus() > 0) lcd->LcdOn();
        }
    }
    // powerStatus goes from 0 to 1 when the sequence starts and to 2 when it is done. Any value
    // but 0 turns the call away, so the record, the prompt and the park save are not repeated;
    // only the screen handling above has run by then.
    if (g_tarskInfo.powerStatus != 0) {
        AppLog(-1, "AppSystemPowerOff - power status error : %d\n", g_tarskInfo.powerStatus);
        return APP_POWER_MODE_OFF;
    }
    const bool sleepSetting = GetSleepMode() >= 1;
    // With sleep enabled, high temperature follows the park time-out path and gets its boot-log
    // record. Without it, command 10 keeps its own row below.
    if (sleepSetting && command == MICOM_CMD_HITH_TEMP_OFF) {
        AppLog(-1, "AppSystemPowerOff - MICOM_CMD_HITH_TEMP_OFF => MICOM_CMD_PARK_TIME_OUT\n");
        command = MICOM_CMD_PARK_TIME_OUT;
    }
    g_tarskInfo.powerStatus = 1;
    AppLedSetStatusMode(kLedStatusPowerOff);

    PowerStep step{};
    switch (command) {
        case MICOM_CMD_DCOUT_POWER_OFF:
            step = {BOOT_LOG_OFF_DC_OUT, 1, 0, kSoundTurnOff, APP_POWER_MODE_OFF};
            break;
        case MICOM_CMD_KEY_POWER_OFF:
            step = {BOOT_LOG_OFF_KEY, 1, 0, kSoundTurnOff, APP_POWER_MODE_OFF};
            break;
        case MICOM_CMD_ACC_POWER_OFF:
            step = {BOOT_LOG_OFF_ACC_OUT, 1, 0, kSoundTurnOff, APP_POWER_MODE_OFF};
            break;
        case MICOM_CMD_RESET:
            step = ResetStep(subtype);
            break;
        case MICOM_CMD_VOLTAGE_CUT_OFF:
            step = {BOOT_LOG_OFF_LOW_VOLT, 1, 0, kNoSound, 0};
            break;
        case MICOM_CMD_PARK_TIME_OUT:
            // The one step that passes 0 as the on/off value; the others, resets included, pass 1.
            if (sleepSetting)
                step = {BOOT_LOG_SLEEP_IN, 0, 0, kNoSound, 0};
            else
                step = {BOOT_LOG_OFF_TIME_OUT, 1, 0, kNoSound, 0};
            break;
        case MICOM_CMD_HITH_TEMP_OFF:
            step = {BOOT_LOG_OFF_HIGH_TEMP, 1, 0, kNoSound, 0};
            break;
        default:
            AppLog(-1, "AppSystemPowerOff - command error : %d\n", command);
            return APP_POWER_MODE_OFF;
    }
    // The on/off value comes first here, while PowerStep lists the code first.
    AppLogDriverBootPush(step.bootOnOff, step.bootCode, step.bootValue);
    if (step.sound != kNoSound) AppPlayPrompt(step.sound, 0);
    // Commands 4 to 7 bring a mode from the table. Voltage cut-off, park time-out and high
    // temperature have 0 and are decided by SleepOrOff, which also stores the sleep reason.
    const int mode = step.mode != 0 ? step.mode : SleepOrOff(command);

    AppPlayStopWait(1);
    if (CardReady()) {
        AppLogClose(1, 0);
        AppParkEventSave();
    }
    AppLcdSetOn(0);
    g_tarskInfo.powerStatus = 2;
    return mode;
}

int AppQuickPowerOff(int notify, int recording, int stopType, AppPowerCommand* out)
{
    AppLog(0, "Quick Power Off - Noti:%d, Record:%d, Type:%d\n", notify, recording, stopType);
    // No shock may start an event from here on.
    if (CGsensor* gsensor = g_driverRefs.gsensor) gsensor->Disable();
    // Set before the steps that can wait: AppExitGuiState alone may take two seconds, and the ring
    // is waited for as well.
    if (stopType == APP_STOP_HIGH_TEMP)
        DeviceDrvWatchdogPowerOffSetTime(kWatchdogHighTempSeconds);
    else
        DeviceDrvWatchdogPowerOffSet();
    AppExitGuiState(0);
    if (notify > 0) {
        AppLcdSetOn(0);
        // What is playing is stopped so the ring is heard at once. The ring must be started before
        // AppAudioSetPowerOff, after which prompts are skipped.
        AppPlayStopNoWait(0);
        AppPlayPrompt(kSoundPowerOffRing, 0);
        AppAudioSetPowerOff(1);
        // Makes a following AppSystemPowerOff switch the screen off instead of lighting it again.
        g_app.quickPowerOff = 1;
        // While recording, the wait moves behind AppRecordStop below, so the recorder is already
        // stopping as the ring plays.
        if (recording == 0) AppPowerOffPlayStopWait(0);
    }
    if (CRearCam* rearCam = g_driverRefs.rearCam) rearCam->SetPower(0);
    AppGpsSetPower(0, 0, 1);
    AppLedSetSecurityMode(0);
    AppLedSetStatusMode(kLedStatusPowerOff);
    QuickOffBootLog(stopType);

    if (recording != 0) {
        // The settings are closed before the recorder is asked to stop. The 0 returned below tells
        // the caller to stay in its cycle until the recorder reports.
        if (CardReady()) CloseSetting(1);
        if (notify > 0) {
            AppRecordStop(0, 0, 1, stopType);
            AppPowerOffPlayStopWait(0);
        } else {
            AppRecordStop(0, 0, 0, stopType);
        }
        return 0;
    }
    // For a stop type without a boot-log code the cycle ends, but the power stays on and *out is
    // left as it was, so the caller has to supply the command itself.
    if (QuickOffBootCode(stopType) == 0) return 1;
    EndNow(stopType);
    // Reached only if the unit is still powered after EndNow. The command then given is a plain
    // off, whatever the stop type was.
    if (out) {
        out->command = MICOM_CMD_DCOUT_POWER_OFF;
        out->subtype = 0;
    }
    return 1;
}

void AppExitGuiState(int delay)
{
    // Play is left before setting. The one-second pause is taken only for a state that was active,
    // so the call lasts from nothing up to two seconds.
    if (g_tarskInfo.playEnter > 0) {
        AppLog(0, "Gui status is play(delay:%d). Exit play.\n", delay);
        AppSoundSetPlayEnable(1);
        g_tarskInfo.playEnter = 0;
        sleep(1);
    }
    if (g_tarskInfo.settingEnter > 0) {
        AppLog(0, "Gui status is setting(delay:%d). Exit setting.\n", delay);
        AppSoundSetPlayEnable(1);
        g_tarskInfo.settingEnter = 0;
        sleep(1);
    }
}
