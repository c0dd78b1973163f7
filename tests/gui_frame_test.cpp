// The GUI process frame: its command line and bin path in-process, and the
// real velmo in a sandbox: usage, display start with and without a panel,
// the signals and the orderly stop.
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "gui_context.h"
#include "gui_process.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "log_capture.h"
#include "sandbox.h"
#include "text_order.h"
#include "velmo_unit.h"

namespace {

using bbtest::InOrder;

// ---------------------------------------------------------------- options

struct OptionsCase {
    std::vector<std::string> args;  // after argument 0
    int mode;
    std::string model;
    // Fragments expected in the captured log. An empty list demands nothing, so silence has to be
    // asked for through noModeLine.
    std::vector<std::string> lines;  // in this order
    // True when the text "Start Mode" must be absent from the log, as in the rows that give no -s.
    bool noModeLine;
};

// Builds an argv as main would get it, runs GuiReadOptions under a log capture, then hands back
// the parsed options and, through out, the text logged meanwhile. The parser must return 0 for all
// rows, including the one with the unknown option -x.
GuiOptions Read(const std::vector<std::string>& args, std::string* out)
{
    std::vector<std::string> all{"velmo"};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings held by all, so they are taken after the last insert.
    // Growing all later could move the strings and leave argv dangling.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(&a[0]);
    // The closing null matches what main receives. It is not counted in argc, which comes from
    // all.size().
    argv.push_back(nullptr);
    GuiOptions o;
    bbtest::LogCapture log;
    // EXPECT and not ASSERT, because a fatal gtest assertion can't be used in a function that
    // returns a value.
    EXPECT_EQ(GuiReadOptions(int(all.size()), argv.data(), &o), 0);
    *out = log.Text();
    return o;
}

TEST(GuiFrame, OptionsGiveModelAndStartMode)
{
    const std::string forty(40, 'M');
    // Keywords are case sensitive: DRIVE gives 5, while drive leaves the mode at -1, the value
    // also expected without -s. NORMAL and DRIVE share mode 5, so the logged keyword is what tells
    // them apart. A value may be joined to its option or follow as the next argument. A model of
    // 40 characters is expected back cut to 31.
    const OptionsCase cases[] = {
        {{}, -1, "K47-R9M_1CH", {}, true},
        {{"-s", "NORMAL"}, 5, "K47-R9M_1CH", {"Start Mode - NORMAL(5)\n"}, false},
        {{"-sDRIVE"}, 5, "K47-R9M_1CH", {"Start Mode - DRIVE(5)\n"}, false},
        {{"-s", "drive"}, -1, "K47-R9M_1CH", {"Start Mode - drive(-1)\n"}, false},
        {{"-s", "IMAGE"}, 21, "K47-R9M_1CH", {"***** Image Viewer Mode *****\n", "Start Mode - IMAGE(21)\n"}, false},
        // A keyword that matches nothing keeps the mode before it.
        {{"-s", "PARK", "-s", "bogus"}, 6, "K47-R9M_1CH", {"PARK(6)", "Start Mode - bogus(6)\n"}, false},
        {{"-n", forty, "-s", "FBTEST"}, 24, std::string(31, 'M'), {"Start Mode - FBTEST(24)\n"}, false},
        {{"-nK47-R9M_2CH", "-x"}, -1, "K47-R9M_2CH", {}, true},
    };
    for (const auto& c : cases) {
        std::string out;
        const GuiOptions o = Read(c.args, &out);
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(o.startMode, c.mode) << what;
        EXPECT_EQ(std::string(o.model), c.model) << what;
        EXPECT_TRUE(InOrder(out, c.lines)) << what << ":\n" << out;
        if (c.noModeLine) {
            EXPECT_EQ(out.find("Start Mode"), std::string::npos) << what;
        }
    }
}

// ---------------------------------------------------------------- bin path

TEST(GuiFrame, BinPathFromArgumentZero)
{
    // 201 characters with the slash. The last row expects the first 127 of them, that is the slash
    // and 126 times d, so an overlong directory is cut and not refused.
    const std::string longDir = "/" + std::string(200, 'd');
    const std::string longArg = longDir + "/velmo";
    // A relative directory is joined to cwd and then resolved: ../bin/velmo in /x/sbin becomes
    // /x/sbin/../bin and so /x/bin. A bare name holds no directory and yields the fallback, which
    // ends in a slash, unlike the resolved paths.
    const struct {
        const char* argv0;
        const char* cwd;
        std::string path;
    } cases[] = {
        {"./velmo", "/opt/u", "/opt/u"},
        {"velmo", "/opt/u", "/mnt/blackbox/bin/"},
        {"../bin/velmo", "/x/sbin", "/x/bin"},
        {"bin/./velmo", "/x", "/x/bin"},
        {"/mnt/blackbox/bin/velmo", "/tmp", "/mnt/blackbox/bin"},
        {"/velmo", "/tmp", "/"},
        // The working directory unknown: a relative directory means nothing.
        {"../bin/velmo", nullptr, "/mnt/blackbox/bin/"},
        {longArg.c_str(), "/tmp", longDir.substr(0, 127)},
    };
    for (const auto& c : cases) {
        char out[GUI_BIN_PATH_SIZE];
        GuiBinPathOf(c.argv0, c.cwd, out);
        // The null cwd is replaced for the message, since a null char pointer must not be
        // streamed.
        EXPECT_EQ(std::string(out), c.path) << c.argv0 << " in " << (c.cwd ? c.cwd : "(unknown)");
    }
}

// Changes the working directory of the whole test process, so the old one is saved first and
// restored before the checks on the result.
TEST(GuiFrame, BinPathLineShowsWorkingDirectoryAndDirectory)
{
    char here[PATH_MAX];
    ASSERT_TRUE(getcwd(here, sizeof here));
    // A writable array, because mkdtemp replaces the XXXXXX in place.
    char tmpl[] = "/tmp/velmo-cwd.XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    ASSERT_EQ(chdir(tmpl), 0);
    // Declared outside the block so the text outlives the capture. GuiContextDeinit also runs
    // while the capture is still active.
    std::string out;
    {
        bbtest::LogCapture log;
        GuiContextInit();
        GuiSetBinPath("./velmo");
        out = log.Text();
        GuiContextDeinit();
    }
    // Non-fatal, so the temporary directory is removed even if this fails. Leaving it first keeps
    // later tests from running in a deleted directory.
    EXPECT_EQ(chdir(here), 0);
    rmdir(tmpl);
    const std::string dir = tmpl;
    // The line gives the result, then in brackets the working directory and the directory part of
    // argument 0. For ./velmo that part is a dot, so result and working directory are equal.
    EXPECT_NE(out.find("[GUI] Gui Curr Path:" + dir + "(" + dir + ", .)\n"), std::string::npos) << out;
    // Read after GuiContextDeinit: the stored bin path has to survive it.
    EXPECT_EQ(std::string(GuiGetBinPath()), dir);
}

// ---------------------------------------------------------------- the program

const char* const kHelpLines[] = {"CALIBRATION     : calibration gui\n",
                                  "DRIVE           : drive record start gui\n",
                                  "PARK            : park record start gui\n",
                                  "PLAY            : play list gui\n",
                                  "SETTING         : setting gui\n",
                                  "NOSD            : no sd gui\n",
                                  "NOTSUPPORTSD    : not support sd gui\n",
                                  "SDERROR         : sd error gui\n",
                                  "SDFORMAT        : sd format gui\n",
                                  "POWERON         : power on gui\n",
                                  "POWEROFF        : power off gui\n",
                                  "RESET           : reset gui\n",
                                  "UPGRADE         : firmware upgrade gui\n",
                                  "EVENT           : event notificaton\n",
                                  "SLEEP           : power on wait.\n",
                                  "IMAGE           : image viewer\n",
                                  "IMG             : resource validation test\n",
                                  "POPUP           : show all popups\n",
                                  "CAPTURE         : capture(bmp image) all popups\n"};

const std::string kDashes = "----------------------------------------\n";

TEST(GuiFrame, HelpPrintsUsageAndOpensNothing)
{
    bbtest::Sandbox box;
    std::string out;
    ASSERT_EQ(box.run(box.path("/mnt/blackbox/bin/velmo"), {"-h"}, &out), 0) << out;
    std::vector<std::string> expected{kDashes,
                                      " Zurirevo Gui Info\n",
                                      kDashes,
                                      " Build   - ",
                                      " Version - 0.20\n",
                                      kDashes,
                                      kDashes,
                                      "Usage: ./velmo [OPTION]\n",
                                      kDashes,
                                      "-h              : help\n",
                                      "-s [Start Mode] : gui start mode\n"};
    // The keyword table is appended in its own order, so reordering the usage output breaks this
    // test as well as changing its text.
    expected.insert(expected.end(), std::begin(kHelpLines), std::end(kHelpLines));
    EXPECT_TRUE(InOrder(out, expected)) << out;
    EXPECT_EQ(out.find("Gui start."), std::string::npos);
    EXPECT_EQ(out.find("SDL"), std::string::npos);
    // Looked up after the program has ended but with the sandbox still in place. A count of -1 is
    // expected for both queues, where an existing empty queue would be expected to give 0.
    for (int type : {IPC_MSG_TYPE_TARSK, IPC_MSG_TYPE_VELMO}) EXPECT_EQ(IPCMessageCount(type), -1) << type;
}

TEST(GuiFrame, DisplayComesUpOnThePanelAndSignalsStopInOrder)
{
    bbtest::VelmoUnit unit;
    unit.Start("POWERON", {"BB_DEBUG_GUI=3"});
    ASSERT_TRUE(unit.WaitReady()) << unit.Log();
    // The pitch follows from the mode: 480 pixels of 32 bits are 480 * 4 = 1920 bytes a row, which
    // is 0x780. Another panel width or depth changes this line too.
    EXPECT_TRUE(InOrder(
        unit.Log(),
        {"Start Mode - POWERON(0)\n", "Gui start. type:0\n", "[GUI] SDL_Init() OK\n", "[GUI] IMG_Init() OK\n",
         "[GUI] Video Info. w = 480, h = 320, pixel = 32\n", "[GUI] Surface Info. w = 480, h = 320, pixel = 32\n",
         "[GUI] SDL video info pitch         - 0x780\n", "[FileList] Init(item size:12, total:768000)\n",
         "[GUI] GuiInit - create ok : pid - 0, tid - ", "[GUI] IPC Gui Interface - create ok : pid - 0, tid - "}))
        << unit.Log();

    // SIGINT is logged but does not end the process. Waiting for the handler's second line first
    // means the order check below sees both.
    kill(unit.pid(), SIGINT);
    ASSERT_TRUE(unit.WaitLog("Velmo SIGINT..\n")) << unit.Log();
    EXPECT_TRUE(InOrder(unit.Log(), {"Velmo Aborted by signal Interrupt (2)..\n", "Velmo SIGINT..\n"}));
    EXPECT_TRUE(unit.box().running(unit.pid()));

    // An orderly stop still ends with status 1, not 0.
    EXPECT_EQ(unit.Stop(SIGTERM), 1);
    // Teardown order: the gui, its IPC interface, the file list, and SDL last, with IMG_Quit
    // inside the SDL part. The banner follows once all of that is done.
    EXPECT_TRUE(InOrder(
        unit.Log(), {"Velmo Aborted by signal Terminated (15)..\n", "Velmo SIGTERM..\n", "[GUI] GuiDestroy\n",
                     "[GUI] IPC Gui Destroy\n", "[FileList] Deinit\n", "[GUI] SDLDestroy Start.\n", "[GUI] IMG_Quit\n",
                     "[GUI] SDLDestroy End.\n", kDashes, "         gui stoppped in handler        \n", kDashes}))
        << unit.Log();
}

// A failed SDL start is not fatal: the process stays up and still answers SIGTERM with the usual
// teardown and status 1.
TEST(GuiFrame, WithoutPanelTheProcessLivesWithoutDisplay)
{
    bbtest::VelmoUnit unit(false);
    unit.Start("POWERON");
    ASSERT_TRUE(unit.WaitLog("[GUI] SDLInit fail\n")) << unit.Log();
    EXPECT_TRUE(InOrder(unit.Log(), {"[GUI] SDL_Init() Error : No available video device\n", "[GUI] SDLInit fail\n"}));
    // Both "create ok" lines of the panel case must be missing, so neither the gui nor its IPC
    // interface is created without a display.
    EXPECT_EQ(unit.Log().find("create ok"), std::string::npos);
    EXPECT_TRUE(unit.box().running(unit.pid()));
    EXPECT_EQ(unit.Stop(SIGTERM), 1);
    EXPECT_TRUE(InOrder(unit.Log(), {"Velmo SIGTERM..\n", "[GUI] SDLDestroy End.\n", "gui stoppped in handler"}));
}

// A fatal signal: lines, stack, one 1141 with the signal to the supervisor,
// status 1, every time (a handler that deadlocks shows as a hang here).
TEST(GuiFrame, FatalSignalReportsToTheSupervisorAndEnds)
{
    // One unit is started again for each run, so a message or process left over from one run would
    // disturb the next.
    bbtest::VelmoUnit unit(false);
    for (int run = 0; run < 20; ++run) {
        // Even runs raise SIGSEGV and odd ones SIGABRT, ten of each.
        const int sig = run % 2 ? SIGABRT : SIGSEGV;
        unit.Start("DRIVE");
        ASSERT_TRUE(unit.WaitStarted()) << unit.Log();
        EXPECT_EQ(unit.Fault(sig), 1) << "run " << run << ":\n" << unit.Log();
        IPC_MSG m;
        // Fatal on failure, because m is uninitialised until a message arrives.
        ASSERT_TRUE(unit.Receive(IPC_MSG_TYPE_TARSK, &m)) << "run " << run;
        EXPECT_EQ(m.id, IPC_MSG_ID_TARSK_GUI_SIG_ERROR);
        // The length is settled before the four payload bytes are read.
        ASSERT_EQ(m.length, 4);
        // The signal number travels as a four-byte integer, low byte first: SIGSEGV arrives as 11,
        // 0, 0, 0 and SIGABRT as 6, 0, 0, 0.
        EXPECT_EQ(m.payload[0], sig);
        EXPECT_EQ(m.payload[1] | m.payload[2] | m.payload[3], 0);
        EXPECT_FALSE(unit.Receive(IPC_MSG_TYPE_TARSK, &m, std::chrono::milliseconds(100))) << "one report a signal";
        // One copy serves both checks. The count of 1 can hold in later runs only while the log
        // covers just the current run.
        const std::string log = unit.Log();
        EXPECT_EQ(bbtest::VelmoUnit::Count(log, "gui process send IPC_MSG_ID_TARSK_GUI_SIG_ERROR"), 1);
        EXPECT_TRUE(InOrder(
            log, {sig == SIGSEGV ? "Segmentation fault (11)..\nVelmo SIGSEGV..\n" : "Aborted (6)..\nVelmo SIGABRT..\n",
                  "gui process send IPC_MSG_ID_TARSK_GUI_SIG_ERROR msg in handler\n", kDashes,
                  "         gui stoppped in handler        \n", kDashes}))
            << log;
    }
}

}  // namespace
