// The supervisor frame in-process: program directory, log levels, the cycle
// reset of the state, the state machine's dispatch, the memory and CPU
// figures, the debug-mode summary and the launchers' bookkeeping.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app_core.h"
#include "app_device.h"
#include "app_ids.h"
#include "app_log.h"
#include "app_process.h"
#include "app_state.h"
#include "app_threads.h"
#include "app_ui.h"
#include "log_capture.h"
#include "process.h"
#include "sandbox.h"
#include "settings.h"
#include "system_msg.h"
#include "trace.h"

namespace {

using bbtest::LogCapture;

// The working directory belongs to the whole process, and a relative argument zero is resolved
// against it. The object switches it for one scope and goes back in its destructor. Declared
// inside a loop body, it restores the old directory before the next case switches again.
class Cwd {
public:
    explicit Cwd(const std::string& dir)
    {
        char buf[4096];
        // getcwd gives null when it fails, for example on a path longer than the buffer. The root
        // then serves as the place to return to.
        old_ = getcwd(buf, sizeof buf) ? buf : "/";
        // EXPECT rather than ASSERT, because the ASSERT macros contain a return with a value,
        // which a constructor does not allow.
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    // The negation uses up the result of chdir. A bare void cast does not silence the
    // unused-result warning in GCC.
    ~Cwd() { (void)!chdir(old_.c_str()); }

private:
    std::string old_;
};

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::trunc);
    f << text;
}

// Null removes the variable, so the unit falls back to its default level. The environment has to
// be changed before AppLogInit for the new level to take effect.
void InitLog(const char* level)
{
    if (level)
        setenv("BB_DEBUG_APP", level, 1);
    else
        unsetenv("BB_DEBUG_APP");
    AppLogInit();
}

// The directories lie under the sandbox root, yet the expected paths start at the unit's own root:
// the prefix must be stripped from the result. Both the form of argument zero and the working
// directory differ between the cases.
TEST(TarskFrame, ProgramDirectoryFromArgumentZero)
{
    bbtest::Sandbox sb(false);
    const std::string bin = sb.root() + "/mnt/blackbox/bin";
    const std::string other = sb.root() + "/opt/x";
    ASSERT_TRUE(bbtest::MakeDirs(bin) && bbtest::MakeDirs(other));
    struct Case {
        const char* argv0;
        std::string cwd;
        std::string expected;
    };
    // From /opt/x, "../../mnt/blackbox/bin/tarsk" climbs two levels to the root and comes down
    // again to /mnt/blackbox/bin. A bare "tarsk" has no directory part, and its answer ends in a
    // slash, unlike the other forms.
    const std::vector<Case> cases = {
        {"./tarsk", bin, "/mnt/blackbox/bin"},
        {"tarsk", bin, "/mnt/blackbox/bin/"},
        {"/mnt/blackbox/bin/tarsk", other, "/mnt/blackbox/bin"},
        {"../../mnt/blackbox/bin/tarsk", other, "/mnt/blackbox/bin"},
        {"./sub/../tarsk", bin, "/mnt/blackbox/bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv0);
        Cwd cwd(c.cwd);
        AppSetBinPath(c.argv0);
        EXPECT_EQ(std::string(AppGetBinPath()), c.expected);
    }
}

// The directory is 141 characters long. The answer has to be empty rather than a shortened path,
// since a cut path would name some other directory to start programs from.
TEST(TarskFrame, TooLongDirectoryIsRefusedNotCut)
{
    bbtest::Sandbox sb(false);
    InitLog(nullptr);
    LogCapture log;
    const std::string longDir = "/" + std::string(140, 'd');
    AppSetBinPath((longDir + "/tarsk").c_str());
    EXPECT_STREQ(AppGetBinPath(), "");
    EXPECT_NE(log.Text().find("App Curr Path too long"), std::string::npos);
    // An empty program directory makes the launcher answer 0 and log the reason, without trying a
    // path relative to the working directory.
    EXPECT_EQ(AppRunFenwik(), 0);
    EXPECT_NE(log.Text().find("fenwik not started: no program directory"), std::string::npos);
}

// A line appears when its level is not above the one set. Unset behaves like level 0 and shows -1
// and 0 but not 1; "-2" hides even the error line.
TEST(TarskFrame, LogLevels)
{
    struct Case {
        const char* env;
        bool errors, events, detail;
    };
    const std::vector<Case> cases = {
        {nullptr, true, true, false},
        {"-2", false, false, false},
        {"1", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env ? c.env : "unset");
        InitLog(c.env);
        LogCapture log;
        AppLog(-1, "error line\n");
        AppLog(0, "event line\n");
        AppLog(1, "detail line\n");
        const std::string text = log.Text();
        EXPECT_EQ(text.find("[APP] error line") != std::string::npos, c.errors);
        EXPECT_EQ(text.find("[APP] event line") != std::string::npos, c.events);
        EXPECT_EQ(text.find("[APP] detail line") != std::string::npos, c.detail);
    }
    InitLog(nullptr);
    LogCapture log;
    // The text is 3001 characters with its newline, and 1023 of them are kept. With the 6
    // characters of the prefix that makes 1029, so the prefix does not count towards the limit.
    AppLog(0, "%s\n", std::string(3000, 'x').c_str());
    const std::string text = log.Text();
    EXPECT_EQ(text.size(), std::strlen("[APP] ") + 1023);
}

TEST(TarskFrame, CycleResetValues)
{
    // Both structures start out full of a non-zero pattern, so that a byte the reset passes over
    // shows up in the loops below.
    std::memset(&g_tarskInfo, 0x5A, sizeof g_tarskInfo);
    std::memset(&g_quontaInfo, 0x5A, sizeof g_quontaInfo);
    AppStateInit();
    // These values differ from what the reset leaves, so a field that is reset and a field that is
    // kept can be told apart afterwards.
    g_app.stopRequestType = 12;
    g_app.encoderErrorCode = 3;
    g_app.pendingBootLogType = 28;
    g_app.speakerVolumeOverride = 4;
    g_app.factoryMode = 1;
    g_app.logOption[3] = 1;
    g_app.rearChanged = 1;
    g_app.volumePreview = 1;
    g_app.autoLcdPeriod = 77;
    AppSetSleepMode(1, 2);

    AppStateCycleReset();

    // The structure is read as raw bytes because its layout is under test as well: the model name
    // at 0, the version text at 32, a 32-bit value at 264.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&g_tarskInfo);
    EXPECT_STREQ(reinterpret_cast<const char*>(b), APP_MODEL_NAME);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 32), "0.20");
    int32_t sd;
    // Copied out rather than read through a cast pointer, which would break the aliasing rules and
    // could be misaligned.
    std::memcpy(&sd, b + 264, 4);
    EXPECT_EQ(sd, -1);
    for (size_t i = 0; i < sizeof g_tarskInfo; ++i) {
        // Skips the two texts, which fill bytes 0 to 51, and the four bytes of the -1 at 264. The
        // rest must be zero, padding included.
        if (i < 32 + 20 || (i >= 264 && i < 268)) continue;
        ASSERT_EQ(b[i], 0) << "byte " << i;
    }
    for (size_t i = 0; i < sizeof APP_MODEL_NAME - 1; ++i) ASSERT_NE(b[i], 0);
    const uint8_t* q = reinterpret_cast<const uint8_t*>(&g_quontaInfo);
    EXPECT_EQ(g_quontaInfo.recordStatus, -1);
    for (size_t i = 0; i < sizeof g_quontaInfo; ++i) {
        // Bytes 20 to 23 hold recordStatus, whose -1 is four bytes of 0xFF.
        if (i >= 20 && i < 24) continue;
        ASSERT_EQ(q[i], 0) << "QUONTA_INFO byte " << i;
    }
    EXPECT_EQ(g_app.stopRequestType, -1);
    EXPECT_EQ(g_app.encoderErrorCode, -1);
    EXPECT_EQ(g_app.encoderStartTimeoutCode, -1);
    EXPECT_EQ(g_app.pendingBootLogType, -1);
    EXPECT_EQ(g_app.speakerVolumeOverride, -1);
    EXPECT_EQ(g_app.brightnessOverride, -1);
    EXPECT_EQ(g_app.factoryMode, 0);
    // Kept across the cycle boundary (the logs opened this power-on reopen
    // without reading the card again).
    EXPECT_EQ(g_app.logOption[3], 1);
    EXPECT_EQ(g_app.rearChanged, 1);
    EXPECT_EQ(g_app.volumePreview, 1);
    EXPECT_EQ(g_app.autoLcdPeriod, 77);
    EXPECT_EQ(AppGetSleepMode(), 1);
    EXPECT_EQ(AppGetSleepType(), 2);
    // The sleep mode has just been shown to survive the reset, so it is put back by hand for the
    // tests that follow in this process.
    AppSetSleepMode(0, 0);
    // The getters hand out the addresses of the globals, not copies, so a change through the
    // pointer is seen by the whole program.
    EXPECT_EQ(AppGetInfo(), &g_tarskInfo);
    EXPECT_EQ(AppGetQuontaInfo(), &g_quontaInfo);
}

// Three outcomes are told apart: an id that is handled or dropped in silence, an unknown id that
// is logged and passed over, and an id that ends the UI loop. The result code says whether the
// loop goes on.
TEST(TarskFrame, DispatchHandlesDropsAndLogsUnknownIds)
{
    InitLog(nullptr);
    struct Case {
        int id;
        bool withData;
        int result;
        const char* line;  // expected in the log, or null for silence
    };
    const std::vector<Case> cases = {
        {999, true, APP_UI_CONTINUE, "app Ui msg : Unknown msg - 999"},
        {APP_MSG_ID_UI_EXIT_SETTING_LIVE_DONE, false, APP_UI_CONTINUE, "app Ui msg : Unknown msg - 371"},
        {245, true, APP_UI_CONTINUE, nullptr},
        {APP_MSG_ID_UI_NETWORK_CONNECT_FAIL, false, APP_UI_CONTINUE, nullptr},
        {APP_MSG_ID_SYSTEM_SIGNAL_STOP, false, APP_UI_CONTINUE, "app Ui msg : Unknown msg - 1"},
        {APP_MSG_ID_SYSTEM_RESET, false, APP_UI_RETURN, "stop App Ui Thread"},
        {APP_MSG_ID_SYSTEM_POWER_OFF, true, APP_UI_RETURN, "stop App Ui Thread"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        LogCapture log;
        SYSTEM_MSG msg = {APP_MSG_TYPE_UI, c.id, 0, 0, nullptr};
        if (c.withData) {
            msg.data = bbMemAlloc(32);  // freed by the dispatch (LeakSanitizer checks)
            msg.param2 = 32;
        }
        // Starts at -5, so the zeros checked below must have been written by the dispatch.
        AppPowerCommand out = {-5, -5};
        EXPECT_EQ(AppUiDispatch(&msg, &out), c.result);
        // The dispatch owns the data of a message whatever its id, even an unknown one like 999.
        // It clears the pointer after freeing, so the caller cannot free the block a second time.
        EXPECT_EQ(msg.data, nullptr);
        const std::string text = log.Text();
        if (c.line)
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
        else
            EXPECT_EQ(text, "");
        if (c.result == APP_UI_RETURN) {
            EXPECT_EQ(out.command, 0);
            EXPECT_EQ(out.subtype, 0);
        }
    }
}

// Used memory is total less free, buffers and cache. In the first case 262144 - 65536 - 10240 -
// 20480 = 165888 kB, which is 162M and 63% of 256M. The CMA figure is 16384 - 4096 = 12288 kB, or
// 12M.
TEST(TarskFrame, MemoryFigures)
{
    bbtest::Sandbox sb(false);
    InitLog(nullptr);
    const std::string path = sb.root() + "/meminfo";
    struct Case {
        const char* name;
        std::string text;  // empty: no file
        const char* line;
        int used, total;
    };
    // In the second case free, buffers and cache add up to 300000 kB against a total of 262144.
    // The plain difference would be negative, and 0 is reported instead.
    const std::vector<Case> cases = {
        {"ordinary",
         "MemTotal:         262144 kB\nMemFree:           65536 kB\nBuffers:           10240 kB\n"
         "Cached:            20480 kB\nSwapCached:            0 kB\nCmaTotal:          16384 kB\n"
         "CmaFree:            4096 kB\n",
         "MEM: 162M/256M 63% (CMA 12M/16M)", 162, 256},
        {"cache larger than what is not free: used stays 0",
         "MemTotal:         262144 kB\nMemFree:          200000 kB\nBuffers:           40000 kB\n"
         "Cached:            60000 kB\n",
         "MEM: 0M/256M 0% (CMA 0M/0M)", 0, 256},
        {"no file", "", "MEM: total mem error:0", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(path.c_str());
        if (!c.text.empty()) WriteFile(path, c.text);
        LogCapture log;
        AppLogMemInfoFrom(path.c_str());
        EXPECT_NE(log.Text().find(c.line), std::string::npos) << log.Text();
        int figures[4];
        // Gives the figures of the last reading. After the case without a file they are 0 and 0,
        // so the 256M of the case before does not linger.
        AppGetMemInfo(figures);
        EXPECT_EQ(figures[0], c.used);
        EXPECT_EQ(figures[1], c.total);
    }
}

TEST(TarskFrame, CpuMeterGivesTheLoadBetweenSamples)
{
    bbtest::Sandbox sb(false);
    const std::string path = sb.root() + "/stat";
    // The counters add up to 1000 ticks. The cpu0 line has other numbers, which would spoil the
    // result if it were taken for the summary line.
    WriteFile(path, "cpu  100 0 50 800 50 0 0 0 0 0\ncpu0 1 2 3 4\n");
    AppCpuMeter meter(path.c_str());
    AppCpuSample s;
    EXPECT_FALSE(meter.Sample(&s)) << "the first sample only primes the meter";
    // 1000 more ticks: 300 user (+ 100 nice), 100 system, 500 idle.
    WriteFile(path, "cpu  400 100 150 1300 50 0 0 0 0 0\n");
    // The load comes from the differences between two samples. Taken from the totals alone, user
    // and nice time would be 500 of 2000 ticks, 25 instead of 40.
    ASSERT_TRUE(meter.Sample(&s));
    EXPECT_STREQ(s.name, "cpu");
    EXPECT_EQ(s.user, 40);
    EXPECT_EQ(s.system, 10);
    EXPECT_EQ(s.total, 50);
    // With the file unchanged the tick difference is 0. There is nothing to divide by, so the
    // meter answers false.
    EXPECT_FALSE(meter.Sample(&s)) << "no time passed";
    AppCpuMeter missing((sb.root() + "/none").c_str());
    EXPECT_FALSE(missing.Sample(&s));
}

// The summary is worked out afresh from other state: autoevent from a duration above 0, tempon
// from tempDisplay, ispdebug from a file on the card. Only enable is taken as found.
TEST(TarskFrame, DebugModeSummary)
{
    bbtest::Sandbox sb(false);
    InitLog(nullptr);
    std::memset(&g_tarskInfo, 0, sizeof g_tarskInfo);
    g_tarskInfo.debugMode.enable = 1;
    g_tarskInfo.debugMode.bootclear = 1;
    g_tarskInfo.tempDisplay = 1;
    g_app.autoEventDuration = 30;
    LogCapture log;
    AppDebugModeUpdate();
    // A reference into the global, so the checks after the second update see its new values.
    const DEBUG_MODE_PARAM& d = g_tarskInfo.debugMode;
    EXPECT_EQ(d.enable, 1) << "left as the trigger files set it";
    EXPECT_EQ(d.bootclear, 0);
    EXPECT_EQ(d.autoevent, 1);
    EXPECT_EQ(d.autoduration, 30);
    EXPECT_EQ(d.tempon, 1);
    EXPECT_EQ(d.ispdebug, 0);
    EXPECT_NE(log.Text().find("AppDebugModeUpdate. enable(1),bootlog(0),bootcount(0),bootclear(0),"
                              "autoevent(1),autoduration(30),tempon(1),ispdebug(0)"),
              std::string::npos);
    // The file is empty: its presence alone turns ispdebug on.
    sb.write("/mnt/mmc/CONFIG/isp_debug.txt", "");
    g_app.autoEventDuration = 0;
    AppDebugModeUpdate();
    EXPECT_EQ(d.ispdebug, 1);
    EXPECT_EQ(d.autoevent, 0);
}

// Launchers against stand-in programs in a sandbox's program directory.
class TarskLaunchers : public ::testing::Test {
protected:
    // The scripts append to tmp/started.log under the sandbox root, so that directory has to exist
    // before the first start.
    void SetUp() override
    {
        InitLog(nullptr);
        bin_ = sb_.root() + "/mnt/blackbox/bin";
        ASSERT_TRUE(bbtest::MakeDirs(bin_) && bbtest::MakeDirs(sb_.root() + "/tmp"));
    }
    // The programs are children of the test process and loop until they get a signal. They are
    // killed first and reaped after that, so that none is carried into the next test.
    void TearDown() override
    {
        for (const char* name : {"quonta", "zorail", "fenwik", "velmo"}) KillApp(name, -1);
        AppReapChildren();
    }
    // Writes a script that notes its name and arguments in started.log and then idles until TERM
    // or INT. A start without arguments leaves a blank after the name, as in "quonta ".
    void StandIn(const std::string& dir, const std::string& name)
    {
        const std::string path = dir + "/" + name;
        // Removed first, so that the new text goes to a new file and not into one that a running
        // bash may still be reading from.
        unlink(path.c_str());
        WriteFile(path,
                  "#!/bin/bash\n"
                  "echo \"$(basename \"$0\") $*\" >> \"$BB_ROOT/tmp/started.log\"\n"
                  "trap 'exit 0' TERM INT\n"
                  "while :; do sleep 0.1; done\n");
        chmod(path.c_str(), 0755);
    }
    // One line per start, in the order of starting. Before the first start there is no file and
    // the answer is empty.
    std::vector<std::string> Started()
    {
        std::vector<std::string> lines;
        std::ifstream f(sb_.root() + "/tmp/started.log");
        for (std::string l; std::getline(f, l);) lines.push_back(l);
        return lines;
    }

    bbtest::Sandbox sb_{false};
    std::string bin_;
};

TEST_F(TarskLaunchers, StartFromTheProgramDirectoryOnlyOnce)
{
    StandIn(bin_, "quonta");
    StandIn(bin_, "velmo");
    AppSetBinPath((bin_ + "/tarsk").c_str());
    EXPECT_EQ(AppRunQuonta(), 1);
    EXPECT_EQ(AppRunQuonta(), 0) << "still running: not started twice";
    // The launcher returns before the script has written its line, so the test polls for it.
    ASSERT_TRUE(bbtest::WaitFor([&] { return Started().size() == 1; }));
    EXPECT_EQ(Started()[0], "quonta ");
    const pid_t pid = AppChildPid("quonta");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(AppIsRunning("quonta"), pid);
    std::ifstream proc("/proc/" + std::to_string(pid) + "/cmdline");
    const std::string cmdline((std::istreambuf_iterator<char>(proc)), std::istreambuf_iterator<char>());
    // The kernel runs the script through bash, so its path comes after the interpreter in the
    // command line. Hence a search and not a comparison.
    EXPECT_NE(cmdline.find(bin_ + "/quonta"), std::string::npos);

    EXPECT_EQ(AppKillQuonta(), 1);
    ASSERT_TRUE(bbtest::WaitFor([] { return AppChildPid("quonta") < 0; }))
        << "the ended child is reaped, not left a zombie";
    EXPECT_LT(AppIsRunning("quonta"), 0);

    EXPECT_EQ(AppRunVelmo(), 1);
    ASSERT_TRUE(bbtest::WaitFor([&] { return Started().size() == 2; }));
    EXPECT_EQ(Started()[1], std::string("velmo -n") + APP_MODEL_NAME + " -sPOWERON");
}

TEST_F(TarskLaunchers, FactoryOptionsAndCommandLength)
{
    // A directory that leaves room for "quonta &" but not for the options;
    // what counts is its length as the unit names it.
    const std::string deep = sb_.root() + "/" + std::string(110, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    StandIn(deep, "quonta");
    StandIn(bin_, "quonta");
    LogCapture log;
    AppSetBinPath((deep + "/tarsk").c_str());
    EXPECT_EQ(AppRunQuontaFactory(), 0);
    EXPECT_NE(log.Text().find("quonta not started: command too long"), std::string::npos);
    EXPECT_EQ(AppRunQuonta(), 1);
    // One line in all: the refused factory start above ran nothing.
    ASSERT_TRUE(bbtest::WaitFor([&] { return Started().size() == 1; }));
    AppKillQuonta();
    // The second start has to wait for this, because a recorder still running would make the
    // launcher answer 0.
    ASSERT_TRUE(bbtest::WaitFor([] { return AppChildPid("quonta") < 0; }));

    AppSetBinPath((bin_ + "/tarsk").c_str());
    EXPECT_EQ(AppRunQuontaFactory(), 1);
    ASSERT_TRUE(bbtest::WaitFor([&] { return Started().size() == 2; }));
    EXPECT_EQ(Started()[1], "quonta -r2 -c2 -f1");
}

TEST_F(TarskLaunchers, LinkManagerRunningIsNotStartedAgain)
{
    StandIn(bin_, "zorail");
    AppSetBinPath((bin_ + "/tarsk").c_str());
    LogCapture log;
    EXPECT_EQ(AppRunZorail(), 1);
    // The second call decides by whether the program is running, so the first one must be visible
    // before it is made.
    ASSERT_TRUE(bbtest::WaitFor([&] { return AppIsRunning("zorail") > 0; }));
    EXPECT_EQ(AppRunZorail(), 0);
    EXPECT_EQ(Started().size(), 1u);
    // No Wi-Fi driver in this process: the power step says so.
    EXPECT_NE(log.Text().find("wifiDrv is NULL, call DeviceDrvInit() first!"), std::string::npos);
}

// Type 0 starts nothing, type 1 starts the recorder, and type 2 finds it running and leaves it at
// that. A negative type is stored as 0.
TEST_F(TarskLaunchers, StartTypeStartsTheRecorderOnlyWhenNoneRuns)
{
    StandIn(bin_, "quonta");
    AppSetBinPath((bin_ + "/tarsk").c_str());
    AppSetStartType(0);
    EXPECT_EQ(AppGetStartType(), 0);
    EXPECT_TRUE(Started().empty());
    AppSetStartType(1);
    EXPECT_EQ(AppGetStartType(), 1);
    ASSERT_TRUE(bbtest::WaitFor([] { return AppIsRunning("quonta") > 0; }));
    AppSetStartType(2);
    EXPECT_EQ(AppGetStartType(), 2);
    // That nothing happens cannot be polled for. The pause gives a second recorder, if there were
    // one, time to write its line.
    usleep(200 * 1000);
    EXPECT_EQ(Started().size(), 1u);
    AppSetStartType(-3);
    EXPECT_EQ(AppGetStartType(), 0);
}

TEST_F(TarskLaunchers, PartialDestroyLeavesGuiStatesButKeepsTheRecorder)
{
    StandIn(bin_, "quonta");
    StandIn(bin_, "fenwik");
    AppSetBinPath((bin_ + "/tarsk").c_str());
    ASSERT_EQ(AppRunQuonta(), 1);
    ASSERT_EQ(AppRunFenwik(), 1);
    // Both must be up before the destroy, or the checks on which one survives would say nothing.
    ASSERT_TRUE(bbtest::WaitFor([] { return AppIsRunning("quonta") > 0 && AppIsRunning("fenwik") > 0; }));
    // Sets up the state of a GUI that ended in the middle of playback and of a settings change,
    // with an update still pending.
    g_tarskInfo.playEnter = 1;
    g_tarskInfo.settingEnter = 1;
    SetSettingUpdate();
    LogCapture log;
    AppDestroy(0);
    EXPECT_LT(AppIsRunning("fenwik"), 0) << "the player is killed";
    EXPECT_GT(AppIsRunning("quonta"), 0) << "the recorder is left running";
    EXPECT_EQ(IsSettingUpdate(), 0) << "the unsaved settings update is cancelled";
    EXPECT_EQ(g_tarskInfo.playEnter, 0);
    EXPECT_EQ(g_tarskInfo.settingEnter, 0);
    const std::string text = log.Text();
    EXPECT_NE(text.find(" Player Run. Kill player process. "), std::string::npos) << text;
    EXPECT_NE(text.find("Gui Setting."), std::string::npos);
    EXPECT_NE(text.find(" App Setting Crash. Setting Update Cancel. "), std::string::npos);
    // This line must be absent: the argument 0 asks for the partial destroy, which leaves the IPC
    // alone.
    EXPECT_EQ(text.find("IPC App Destroy"), std::string::npos);
}

}  // namespace
