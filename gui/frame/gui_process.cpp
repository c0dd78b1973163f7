/*
 * Parses the command line, brings up the GUI's services in a fixed order and then sits in a
 * message loop until something asks it to stop. GuiMain fills a GuiOptions through GuiReadOptions,
 * which looks start keywords up in a table, and hands the resulting mode to GuiInit. Signals are
 * installed before the queues, timers and screens are set up. Two routes end the loop, a stop flag
 * polled between waits and a control message on the process's own queue, and both run GuiCleanup
 * before returning 1.
 */
#include "gui_process.h"

#include <cstring>
#include <getopt.h>

#include "gui_app_base.h"
#include "gui_msg_ids.h"
#include "gui_send.h"
#include "ipc_msg.h"
#include "ipc_service.h"
#include "settings.h"
#include "system_msg.h"
#include "timer_service.h"

namespace {

// A macro rather than a constant, because the adjacent "\n" literal is joined to it at compile
// time.
#define GUI_DASHES "----------------------------------------"

struct StartModeKeyword {
    const char* keyword;
    int mode;
    const char* help;  // null: not listed by -h
};

// Keywords match whole and in exact case, so UPGRADE and UPGRADE_MODE stay distinct and "drive"
// matches nothing. Two keywords may share a mode: NORMAL and DRIVE both give 5.
const StartModeKeyword kStartModes[] = {
    {"POWERON", GUI_START_MODE_POWERON, "POWERON         : power on gui"},
    {"INITPOWERON", GUI_START_MODE_INITPOWERON, nullptr},
    {"POWEROFF", GUI_START_MODE_POWEROFF, "POWEROFF        : power off gui"},
    {"RESET", GUI_START_MODE_RESET, "RESET           : reset gui"},
    {"CALIBRATION", GUI_START_MODE_CALIBRATION, "CALIBRATION     : calibration gui"},
    {"DRIVE", GUI_START_MODE_DRIVE, "DRIVE           : drive record start gui"},
    {"NORMAL", GUI_START_MODE_DRIVE, nullptr},
    {"PARK", GUI_START_MODE_PARK, "PARK            : park record start gui"},
    {"PLAY", GUI_START_MODE_PLAY, "PLAY            : play list gui"},
    {"SETTING", GUI_START_MODE_SETTING, "SETTING         : setting gui"},
    {"NOSD", GUI_START_MODE_NOSD, "NOSD            : no sd gui"},
    {"NOTSUPPORTSD", GUI_START_MODE_NOTSUPPORTSD, "NOTSUPPORTSD    : not support sd gui"},
    {"SDERROR", GUI_START_MODE_SDERROR, "SDERROR         : sd error gui"},
    {"SDFORMAT", GUI_START_MODE_SDFORMAT, "SDFORMAT        : sd format gui"},
    {"SDREVERSE", GUI_START_MODE_SDREVERSE, nullptr},
    {"SDSELECT", GUI_START_MODE_SDSELECT, nullptr},
    {"UPGRADE", GUI_START_MODE_UPGRADE, "UPGRADE         : firmware upgrade gui"},
    {"UPGRADE_MODE", GUI_START_MODE_UPGRADE_MODE, nullptr},
    {"EVENT", GUI_START_MODE_EVENT, "EVENT           : event notificaton"},
    {"SLEEP", GUI_START_MODE_SLEEP, "SLEEP           : power on wait."},
    {"POPUP", GUI_START_MODE_POPUP, "POPUP           : show all popups"},
    {"CAPTURE", GUI_START_MODE_CAPTURE, "CAPTURE         : capture(bmp image) all popups"},
    {"IMAGE", GUI_START_MODE_IMAGE, "IMAGE           : image viewer"},
    {"IMG", GUI_START_MODE_IMG, "IMG             : resource validation test"},
    {"KS", GUI_START_MODE_KS, nullptr},
    {"FBTEST", GUI_START_MODE_FBTEST, nullptr},
    {"ONGPS", GUI_START_MODE_ONGPS, nullptr},
    {"SPEEDCAM", GUI_START_MODE_SPEEDCAM, nullptr},
};

// The order in which -h lists them.
const char* const kHelpOrder[] = {
    "CALIBRATION", "DRIVE", "PARK",    "PLAY",  "SETTING", "NOSD",  "NOTSUPPORTSD", "SDERROR", "SDFORMAT", "POWERON",
    "POWEROFF",    "RESET", "UPGRADE", "EVENT", "SLEEP",   "IMAGE", "IMG",          "POPUP",   "CAPTURE"};

// The result points into the static table, or is null for an unknown keyword, which a caller
// passing user input has to check.
const StartModeKeyword* FindKeyword(const char* keyword)
{
    for (const auto& k : kStartModes)
        if (std::strcmp(k.keyword, keyword) == 0) return &k;
    return nullptr;
}

void PrintUsage()
{
    GuiPrint(GUI_DASHES "\n");
    GuiPrint("Usage: ./velmo [OPTION]\n");
    GuiPrint(GUI_DASHES "\n");
    GuiPrint("-h              : help\n");
    GuiPrint("-s [Start Mode] : gui start mode\n");
    // The lookup result is used without a null check, so a name added to kHelpOrder must also
    // stand in kStartModes with a non-null help text.
    for (const char* keyword : kHelpOrder) GuiPrint("%s\n", FindKeyword(keyword)->help);
}

void SetModel(GuiOptions* options, const char* name)
{
    // Clearing first and copying at most size - 1 characters keeps the array terminated, since
    // strncpy adds no terminator when the name fills its limit. A longer name is cut.
    std::memset(options->model, 0, sizeof options->model);
    std::strncpy(options->model, name, sizeof options->model - 1);
}

void TimerExpired(int timerId)
{
    GuiTimerCallback(timerId);
}

void PrintStopBanner(const char* text)
{
    GuiPrint(GUI_DASHES "\n");
    GuiPrint("%s\n", text);
    GuiPrint(GUI_DASHES "\n");
}

}  // namespace

void GuiPrintBanner(void)
{
    GuiPrint(GUI_DASHES "\n");
    GuiPrint(" Zurirevo Gui Info\n");
    GuiPrint(GUI_DASHES "\n");
    // Both values are fixed when this source file is compiled, so a build that recompiles only
    // other files leaves them unchanged.
    GuiPrint(" Build   - %s, %s\n", __DATE__, __TIME__);
    // The last two numbers have no separator between them: 0, 2, 0 prints as "0.20".
    GuiPrint(" Version - %d.%d%d\n", 0, 2, 0);
    GuiPrint(GUI_DASHES "\n");
}

int GuiReadOptions(int argc, char** argv, GuiOptions* options)
{
    // Both defaults are written before the early return, so the fields are valid even when there
    // are no arguments.
    SetModel(options, GUI_DEFAULT_MODEL_NAME);
    options->startMode = GUI_START_MODE_NONE;
    if (argc <= 1) return 0;
    optind = 0;  // glibc: start afresh (the options may be read more than once in a process)
    int c;
    while ((c = getopt(argc, argv, "hn:s:")) != -1) {
        switch (c) {
            case 'h':
                PrintUsage();
                // Parsing ends at -h and later options are not read. GuiMain then returns before
                // any service is started.
                return 1;
            case 'n':
                SetModel(options, optarg);
                break;
            case 's': {
                const StartModeKeyword* k = FindKeyword(optarg);
                if (k) {
                    if (k->mode == GUI_START_MODE_IMAGE) GuiPrint("***** Image Viewer Mode *****\n");
                    options->startMode = k->mode;
                }
                // An unknown keyword keeps the mode set so far: "-s PARK -s FOO" prints "FOO(6)",
                // while "-s FOO" alone prints "FOO(-1)".
                GuiPrint("Start Mode - %s(%d)\n", optarg, options->startMode);
                break;
            }
            // getopt returns '?' for an unknown option or a missing argument; it is skipped and
            // parsing goes on.
            default:
                break;
        }
    }
    return 0;
}

int GuiMain(int argc, char** argv)
{
    GuiContextInit();
    GuiOptions options;
    SetModel(&options, GUI_DEFAULT_MODEL_NAME);
    GuiPrintBanner();
    GuiSetBinPath(argc > 0 ? argv[0] : "");
    if (GuiReadOptions(argc, argv, &options)) return 0;

    GuiSignalInstall();
    SettingSetDebeg(0, options.model, "Gui-Config");
    IPCMessageInit(0, "Velmo");
    // The fatal-signal handler reports to the supervisor through this queue.
    IPCMessagePrepareSignalSend(IPC_MSG_TYPE_TARSK);
    SystemMessageInit(GUI_SYSTEM_MSG_KEY, "Velmo");
    TimerInit("Gui", GUI_TIMER_COUNT, TimerExpired);

    GuiPrint("Gui start. type:%d\n", options.startMode);
    GuiInit(options.startMode);

    for (;;) {
        // Tested at the top of every pass. The receive below is timed, so a stop is noticed even
        // when no message arrives.
        if (GuiStopRequested()) {
            GuiCleanup();
            PrintStopBanner("         gui stoppped in handler        ");
            return 1;
        }
        SYSTEM_MSG msg;
        if (SystemMessageReceiveTimed(&msg, GUI_MSG_TYPE_SYSTEM, 100) <= 0) continue;
        // No id handled here uses the payload, so it is freed before the switch, which also covers
        // the ids that are dropped.
        if (msg.data) bbMemFree(msg.data);
        const char* what = nullptr;
        switch (msg.id) {
            case GUI_MSG_ID_SYSTEM_EXIT:
                what = "GUI_MSG_ID_SYSTEM_EXIT";
                break;
            case GUI_MSG_ID_SYSTEM_RESET:
                what = "GUI_MSG_ID_SYSTEM_RESET";
                break;
            case GUI_MSG_ID_SYSTEM_POWER_OFF:
                what = "GUI_MSG_ID_SYSTEM_POWER_OFF";
                break;
            default:
                continue;  // other ids (the signal thread's wake-up among them) are dropped
        }
        GuiPrint("Gui control msg : %s\n", what);
        GuiCleanup();
        PrintStopBanner("               gui stoppped             ");
        return 1;
    }
}
