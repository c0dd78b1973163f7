/*
 * Brings the supervisor process up, runs it in cycles and finally takes the unit down. AppMain
 * sets defaults, reads the options, then creates the queues, timers, threads and drivers in that
 * order before entering its loop. Each pass calls AppRun, which runs the state machine until it
 * hands back a power command; that command decides between sleeping and starting another cycle, or
 * leaving for Tail. Stop signals are looked for after each long wait, so they take precedence over
 * the power command. Tail does not return: it repeats the power-off or reboot request until the
 * unit goes down.
 */
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include "app_core.h"
#include "app_device.h"
#include "app_drivers.h"
#include "app_ipc.h"
#include "app_log.h"
#include "app_power_off.h"
#include "app_process.h"
#include "app_record.h"
#include "app_send.h"
#include "app_signal.h"
#include "app_sleep.h"
#include "app_state.h"
#include "app_threads.h"
#include "app_transfer_queue.h"
#include "bbroot.h"
#include "card_fs.h"
#include "driver_manager.h"
#include "ipc_service.h"
#include "settings.h"
#include "system_msg.h"
#include "timer_service.h"

namespace {

constexpr int kSystemMessageKey = 43214321;
constexpr int kTimerCount = 44;
constexpr int kTailPassUs = 100000;
// Tail counts from 0 and tests count < 5, so passes one to five only release the power hold, and
// from the sixth pass on a reboot is requested as well.
constexpr int kPowerOffTriesBeforeReboot = 5;
constexpr int kSleepReasonHighTemp = 3;

void PrintBanner()
{
    std::puts("\n\n===================================================");
    std::puts(" WQ& Zurirevo ");
    std::printf(" %s - %s(Version - %01d.%01d%01d) \n", "WQ&", AppGetModelName(), 1, 1, 2);
    std::puts(" DDR 256M ");
    std::puts("===================================================\n");
    std::puts("----------------------------------------");
    std::puts(" Zurirevo Application Info");
    std::puts("----------------------------------------");
    std::printf(" Build   - %s, %s\n", __DATE__, __TIME__);
    // These three digits print "0.20", the same text AppStateCycleReset writes into the status
    // block, so change both together.
    std::printf(" Version - %d.%d%d\n", 0, 2, 0);
    std::puts("----------------------------------------");
}

void PrintUsage()
{
    std::puts("----------------------------------------");
    std::puts("Usage: ./tarsk [OPTION]");
    std::puts("----------------------------------------");
    std::puts("-h\t\t\t\t: help");
    std::puts("-s [Start Mode] : app start mode");
    std::puts("PLAY\t\t\t: player");
}

// false: "-h" was given.
bool ParseOptions(int argc, char** argv)
{
    if (argc < 2) {
        std::puts("blackbox normal mode.");
        return true;
    }
    // Turns off getopt's own error output. An unknown option or a missing argument comes back as
    // '?' and is skipped by the loop.
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, "hs:")) != -1) {
        if (c == 'h') {
            PrintUsage();
            return false;
        }
        if (c != 's' || !optarg) continue;
        // The match is exact, so another word leaves the start type at the 0 AppMain has set.
        // UPGRADE sets its own mode and does not touch the start type.
        if (std::strcmp(optarg, "PLAY") == 0) {
            std::puts("blackbox player mode.");
            AppSetStartType(1);
        } else if (std::strcmp(optarg, "IMAGE") == 0) {
            std::puts("blackbox image viewer mode.");
            AppSetStartType(2);
        } else if (std::strcmp(optarg, "UPGRADE") == 0) {
            std::puts("blackbox upgrade mode.");
            AppSetUpgradeMode();
        }
    }
    return true;
}

// Final stage, reached with power-off or reboot as the mode. The services are released first, then
// the card is synced, and only then is the power request made, since nothing after it can be
// relied on to run.
[[noreturn]] void Tail(int powerMode)
{
    std::puts("tarsk DeviceDrvWatchdogOff");
    DeviceDrvWatchdogOff();
    std::puts("tarsk AppDestroy");
    AppDestroy(1);
    std::puts("tarsk unregister_signal");
    AppSignalIgnore();
    std::puts("tarsk DeInit");
    AppReleaseServices();
    AppSignalServicesReleased();

    std::puts("\n----------------------------------------");
    std::printf("      End Of Zurirevo Application(%d)   \n\n", powerMode);
    std::puts("----------------------------------------\n");
    // The process never exits normally from here, so the output has to be flushed by hand before
    // the power goes.
    std::fflush(stdout);

    DeviceDrvWatchdogRunExt();
    if (AppSdCardReady() > 0) BBCardSync();
    DeviceDrvPowerCtrlPrepare();

    int count = 0;
    for (;;) {
        // A stop that was under way when the tail began still ends here.
        if (int sig = AppStopRequested()) AppSignalStop(sig);
        if (powerMode == APP_POWER_MODE_OFF) {
            std::printf("System power off(%d)\n", count);
            std::fflush(stdout);
            DeviceDrvPowerHoldOff();
            if (count < kPowerOffTriesBeforeReboot) {
                ++count;
            } else {
                std::puts("System reboot(Tried power off. but system alive because of DC in)");
                std::fflush(stdout);
                DeviceDrvReboot(0);
            }
        } else {
            std::puts("System reboot");
            std::fflush(stdout);
            DeviceDrvReboot(0);
        }
        usleep(kTailPassUs);
    }
}

}  // namespace

// One supervisor cycle. The result is written into the caller's own object, and the same pointer
// is returned.
AppPowerCommand* AppRun(AppPowerCommand* out)
{
    AppLogElapse("Init");
    // Comes first because it zeroes the whole status block; a value written there earlier in the
    // cycle would be lost.
    AppStateCycleReset();
    AppLog(0, ">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>> TARSK_INFO size is OK(%d/%d).\n", int(sizeof(TARSK_INFO)),
           IPC_MSG_PAYLOAD_SIZE);
    AppLog(0, ">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>> QUONTA_INFO size is OK(%d/%d).\n", int(sizeof(QUONTA_INFO)),
           IPC_MSG_PAYLOAD_SIZE);
    TransferQueueInit();
    DeviceDrvSensorDisable();
    g_tarskInfo.menuOn = 0;
    g_tarskInfo.tempDisplay = 0;
    g_tarskInfo.voltageDisplay = 0;
    g_tarskInfo.lcdOn = 0;
    // Starts as "no command". If AppUiThread leaves it at 0, AppMain takes that as a power-off.
    out->command = 0;
    out->subtype = 0;
    AppUiThread(out);
    AppExitGuiState(1);
    KillAllTimer();
    TransferQueueDeInit();
    return out;
}

int AppMain(int argc, char** argv)
{
    // Every thread started from here on leaves SIGINT, SIGTERM and SIGCHLD
    // to the signal thread.
    AppSignalBlock();
    // Line buffering makes each finished line appear at once, even when stdout is a pipe or a
    // file.
    setvbuf(stdout, nullptr, _IOLBF, 0);

    AppLogInit();
    AppSetModelName();
    AppSetChipID();
    PrintBanner();
    AppStateInit();
    AppRecordTimeoutsFromEnvironment();

    AppDisableGpsEcho();
    // Defaults go in before ParseOptions, which may replace the start type.
    AppSetStartType(0);
    AppSetInitMode(0);
    AppSetBinPath(argc > 0 ? argv[0] : "");
    AppSetSleepMode(0, 0);

    // Help leaves here, before the signal handling, queues, threads and drivers are set up, so
    // there is nothing to tear down.
    if (!ParseOptions(argc, argv)) return 0;

    FWUpgradeLogInit();
    AppSignalInstall();

    SettingSetDebeg(1, AppGetModelName(), "APP-Config");
    IPCMessageInit(1, "Tarsk");
    AppSignalNoteQueues();
    SystemMessageInit(kSystemMessageKey, "Tarsk");
    TimerInit("App", kTimerCount, AppTimerCallback);

    AppSettingBackupLoad();
    AppStartThreads();
    DeviceDrvInit();
    AppSettingApply();

    int powerMode = APP_POWER_MODE_OFF;
    for (;;) {
        AppPowerCommand cmd = {0, 0};
        AppRun(&cmd);
        if (int sig = AppStopRequested()) AppSignalStop(sig);
        if (cmd.command <= 0) {
            powerMode = APP_POWER_MODE_OFF;
            break;
        }
        // Both the command and the recorded sleep reason must say high temperature; with only one
        // of them the plain watchdog call is used.
        if (cmd.command == MICOM_CMD_HITH_TEMP_OFF && g_app.sleepReason == kSleepReasonHighTemp)
            DeviceDrvWatchdogPowerOffSetTime(10);
        else
            DeviceDrvWatchdogPowerOffSet();
        AppDestroy(0);
        powerMode = AppSystemPowerOff(cmd.command, cmd.subtype);
        std::printf("AppSystemPowerOff - power_mode : %d\n", powerMode);
        DeviceDrvPowerOffPrepare();
        if (powerMode == APP_POWER_MODE_SLEEP) {
            DeviceDrvWatchdogSleep(1);
            std::puts("\n--------------------------");
            std::puts("     Enter Sleep Mode     ");
            std::puts("--------------------------\n");
            AppPowerCommand wake = {0, 0};
            AppPowerOnWait(&wake);
            if (int sig = AppStopRequested()) AppSignalStop(sig);
            // A command received while asleep means power off. Without one the unit wakes and the
            // loop starts a fresh cycle.
            if (wake.command > 0) {
                powerMode = APP_POWER_MODE_OFF;
                std::puts("\n------------------------------------");
                std::puts("     Exit Sleep Mode(Power Off)     ");
                std::puts("------------------------------------\n");
                break;
            }
            std::puts("\n----------------------------------");
            if (DeviceDrvGetAccRaw() > 0)
                std::puts("\t Exit Sleep Mode(Restart)\t  ");
            else
                std::puts("\tExit Sleep Mode(Ongoing)");
            std::puts("----------------------------------\n");
            DeviceDrvWakeup();
            continue;
        }
        DeviceDrvWatchdogOff();
        // A mode that is neither sleep, off nor reboot falls through to another cycle.
        if (powerMode == APP_POWER_MODE_OFF || powerMode == APP_POWER_MODE_REBOOT) break;
    }
    Tail(powerMode);
}
