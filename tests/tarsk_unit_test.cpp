// The real supervisor in a sandbox: its command line, the programs it starts
// from its own directory, the orderly stop on SIGTERM, the power tail that
// ends the unit through the simulated power line, the reboot request and the
// restart under scripts/run-unit, the PMIC watchdog resetting or cutting a
// frozen unit, the clock taken from the clock chip. The recorder, link manager and player are
// stand-in scripts that record how they were started.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "device_records.h"
#include "ipc_ids.h"
#include "ipc_peer.h"
#include "ipc_service.h"
#include "quonta_info.h"
#include "run_unit.h"
#include "sandbox.h"
#include "tarsk_fixture.h"
#include "text_order.h"
#include "user_data_record.h"

namespace {

using bbtest::UnitProcesses;
using testing::HasSubstr;

const int kAllTypes[] = {1000, 2000, 3000, 4000, 5000, 7000, 8000, 9000};

bool QueuesLeft()
{
    bool left = false;
    for (int type : kAllTypes) {
        if (IPCMessageCount(type) >= 0) {
            ADD_FAILURE() << "queue of type " << type << " is left";
            left = true;
        }
    }
    return left;
}

using bbtest::Count;

using bbtest::InOrder;

void SendToTarsk(int id, const std::vector<int32_t>& ints)
{
    bbtest::SendToTarsk(id, ints.data(), int(ints.size() * 4));
}

class TarskUnit : public bbtest::TarskWithStandIns {
protected:
    void SetUp() override
    {
        TarskWithStandIns::SetUp();
        tarsk_ = bin_ + "/tarsk";
        IPCMessageInit(0, "tarsk-test");
    }
    // The end of a unit that has gone down: nothing of it runs, no queue.
    void ExpectUnitGone()
    {
        EXPECT_TRUE(bbtest::WaitFor([&] { return UnitProcesses(sb_.root()).empty(); }))
            << UnitProcesses(sb_.root()).size() << " processes left";
        EXPECT_FALSE(QueuesLeft());
    }
    // Waits for a child that ends by itself; its wait status.
    int WaitEnd(pid_t pid, int seconds = 15)
    {
        int status = 0;
        bool ended =
            bbtest::WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(seconds));
        EXPECT_TRUE(ended) << Log();
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        return status;
    }

    std::string tarsk_;
};

TEST_F(TarskUnit, HelpPrintsUsageAndOpensNothing)
{
    std::string out;
    EXPECT_EQ(sb_.run(tarsk_, {"-h"}, &out), 0);
    EXPECT_TRUE(InOrder(out, {"----------------------------------------\n"
                              "Usage: ./tarsk [OPTION]\n"
                              "----------------------------------------\n"
                              "-h\t\t\t\t: help\n"
                              "-s [Start Mode] : app start mode\n"
                              "PLAY\t\t\t: player\n"}))
        << out;
    EXPECT_EQ(out.find("run IPC App Thread"), std::string::npos);
    EXPECT_EQ(out.find("IPC App Interface"), std::string::npos);
    EXPECT_FALSE(QueuesLeft()) << "no message service was opened";
    EXPECT_EQ(Started(), "");

    // Started from its own folder, as on the unit: the paths it names are the
    // unit's, not the sandbox's place on the host.
    ASSERT_EQ(sb_.run("/bin/sh", {"-c", "cd \"$BB_ROOT/mnt/blackbox/bin\" && ./tarsk -h"}, &out), 0) << out;
    EXPECT_NE(out.find("App Curr Path:/mnt/blackbox/bin(/mnt/blackbox/bin, ./tarsk)\n"), std::string::npos) << out;
    EXPECT_EQ(out.find(sb_.root()), std::string::npos) << out;
}

TEST_F(TarskUnit, StartModes)
{
    struct Case {
        std::vector<std::string> args;
        const char* printed;  // null: no mode line
        bool recorder;        // the recorder is started at once
        int stop;             // the signal that stops it
    };
    const std::vector<Case> cases = {
        {{}, "blackbox normal mode.", false, SIGTERM},
        {{"-s", "PLAY"}, "blackbox player mode.", true, SIGINT},
        {{"-s", "IMAGE"}, "blackbox image viewer mode.", true, SIGTERM},
        {{"-s", "UPGRADE"}, "blackbox upgrade mode.", false, SIGTERM},
        {{"-s", "FOO"}, nullptr, false, SIGINT},
        {{"-x", "-s", "FOO", "-s", "PLAY"}, "blackbox player mode.", true, SIGTERM},
    };
    // With a card in the slot the card-ready path starts the programs on its
    // own; the start modes alone decide here.
    ASSERT_EQ(sb_.run("bbsim", {"card", "remove"}), 0);
    for (const auto& c : cases) {
        std::string name;
        for (const auto& a : c.args) name += a + " ";
        SCOPED_TRACE(name);
        sb_.write("/log/tarsk.log", "");
        sb_.write("/tmp/started.log", "");
        pid_t pid = StartTarsk(c.args);
        const std::string log = Log();
        EXPECT_NE(log.find("WQ& Zurirevo"), std::string::npos);
        if (c.printed) {
            EXPECT_NE(log.find(c.printed), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("blackbox "), std::string::npos) << log;
        }
        if (c.recorder) {
            ASSERT_TRUE(bbtest::WaitFor([&] { return Count(Started(), "/quonta") == 1; }));
            EXPECT_EQ(Started(), bin_ + "/quonta \n") << "started once, without options";
            EXPECT_NE(log.find("TARSK run QUONTA."), std::string::npos);
        } else {
            EXPECT_EQ(Started(), "");
        }
        int status = sb_.stop(pid, c.stop);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(Log().find(c.stop == SIGINT ? "Tarsk SIGINT.." : "Tarsk SIGTERM.."), std::string::npos);
        EXPECT_NE(Log().find("app stoppped in handler"), std::string::npos);
        ExpectUnitGone();
    }
}

TEST_F(TarskUnit, StartsItsProgramsAndStopsInOrderOnSigterm)
{
    pid_t pid = StartTarsk();
    const std::string banner = Log();
    EXPECT_TRUE(InOrder(banner, {"===================================================", " WQ& Zurirevo ",
                                 " WQ& - K47-R9M_1CH(Version - 1.12) ", " DDR 256M ", " Zurirevo Application Info",
                                 " Build   - ", " Version - 0.20"}))
        << banner;
    EXPECT_NE(banner.find("App Curr Path:/mnt/blackbox/bin("), std::string::npos) << banner;

    // The card is ready: the link manager, then the recorder start.
    SendToTarsk(IPC_MSG_ID_TARSK_IPC_TESTER, {200, 0});
    ASSERT_TRUE(bbtest::WaitFor([&] { return Count(Started(), "\n") == 2; })) << Started() << Log();
    EXPECT_EQ(Started(), bin_ + "/zorail \n" + bin_ + "/quonta \n");

    int status = sb_.stop(pid, SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string log = Log();
    EXPECT_TRUE(InOrder(log, {"Tarsk Aborted by signal Terminated (15)..", "Tarsk SIGTERM..", "IPC App Destroy",
                              "TARSK kill FENWIK.", "TARSK kill ZORAIL.", "app stoppped in handler"}))
        << log;
    EXPECT_EQ(log.find("Call stack"), std::string::npos);
    EXPECT_EQ(sb_.read("/sim/power.log"), "") << "a stop is no power-off";
    ExpectUnitGone();
}

// The supply set with bbsim is the voltage the supervisor reads and prints,
// and decides the 12 or 24 V system at its start from.
TEST_F(TarskUnit, TheSupplySetWithBbsimIsTheVoltageTheSupervisorReads)
{
    struct Start {
        const char* volts;
        const char* decision;
        const char* later;  // set while it runs ("" none)
    } starts[] = {{"12.0", "System voltage decision - 12,", "11.5"}, {"24.5", "System voltage decision - 24,", ""}};
    for (const Start& s : starts) {
        SCOPED_TRACE(s.volts);
        const size_t from = Log().size();
        auto log = [&] { return Log().substr(from); };
        ASSERT_EQ(sb_.run("bbsim", {"volt", s.volts}), 0);
        pid_t pid = StartTarsk();
        const std::string line = std::string("Volt:") + s.volts + " V\n";
        EXPECT_TRUE(bbtest::WaitFor([&] { return log().find(line) != std::string::npos; }, std::chrono::seconds(30)))
            << log();
        EXPECT_NE(log().find(s.decision), std::string::npos) << log();
        if (*s.later) {
            ASSERT_EQ(sb_.run("bbsim", {"volt", s.later}), 0);
            const std::string later = std::string("Volt:") + s.later + " V\n";
            EXPECT_TRUE(
                bbtest::WaitFor([&] { return log().find(later) != std::string::npos; }, std::chrono::seconds(30)))
                << log();
        }
        std::string state;
        ASSERT_EQ(sb_.run("bbsim", {"state"}, &state), 0);
        EXPECT_NE(state.find(std::string("supply: ") + (*s.later ? s.later : s.volts) + " V"), std::string::npos)
            << state;
        sb_.stop(pid, SIGTERM);
    }
}

TEST_F(TarskUnit, CycleEndWithoutPowerCommandPowersOffThroughTheHoldLine)
{
    pid_t pid = StartTarsk({"-s", "PLAY"});
    ASSERT_TRUE(bbtest::WaitFor([&] { return !Started().empty(); }));
    sb_.write("/sys/devices/platform/gpadc_iio/gp1data", "0\n");  // DC absent
    SendToTarsk(IPC_MSG_ID_TARSK_RESET, {});
    int status = WaitEnd(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the power cut ends it";
    const std::string log = Log();
    EXPECT_TRUE(
        InOrder(log, {"app Ui msg : APP_MSG_ID_SYSTEM_RESET", "stop App Ui Thread", "tarsk DeviceDrvWatchdogOff",
                      "tarsk AppDestroy", "IPC App Destroy", "tarsk unregister_signal", "tarsk DeInit",
                      "TARSK kill ZORAIL.", "End Of Zurirevo Application(1)", "System power off(0)"}))
        << log;
    EXPECT_EQ(log.find("System power off(1)"), std::string::npos);
    EXPECT_EQ(log.find("System reboot"), std::string::npos);
    EXPECT_EQ(sb_.read("/sim/power.log"), "power off\n");
    ExpectUnitGone();
}

TEST_F(TarskUnit, WithDcPresentTheTailRequestsReboot)
{
    pid_t pid = StartTarsk();
    SendToTarsk(IPC_MSG_ID_TARSK_RESET, {});
    WaitEnd(pid);
    const std::string log = Log();
    EXPECT_TRUE(
        InOrder(log, {"End Of Zurirevo Application(1)", "System power off(0)", "System power off(1)",
                      "System power off(2)", "System power off(3)", "System power off(4)", "System power off(5)",
                      "System reboot(Tried power off. but system alive because of DC in)"}))
        << log;
    EXPECT_EQ(Count(log, "System reboot(Tried"), 1u) << "the reboot request ends the unit";
    const std::string power = sb_.read("/sim/power.log");
    EXPECT_NE(power.find("reboot -nf"), std::string::npos) << power;
    EXPECT_EQ(power.find("power off"), std::string::npos);
    ExpectUnitGone();
}

TEST_F(TarskUnit, RebootStartsTheUnitAgainUnderRunUnit)
{
    bbtest::RunUnit unit(sb_);
    ASSERT_GT(unit.pid(), 0);
    auto log = [&] { return unit.log(); };
    ASSERT_TRUE(bbtest::WaitFor([&] { return Count(log(), "run App Ui Thread") == 1; }, std::chrono::seconds(120)))
        << log();
    SendToTarsk(IPC_MSG_ID_TARSK_RESET, {});
    ASSERT_TRUE(bbtest::WaitFor([&] { return Count(log(), "run App Ui Thread") == 2; }, std::chrono::seconds(30)))
        << log();
    EXPECT_TRUE(InOrder(
        log(), {"System reboot(Tried power off.", "run-unit: simulated reboot, starting tarsk again", "WQ& Zurirevo"}))
        << log();
    EXPECT_NE(sb_.read("/sim/power.log").find("reboot -nf"), std::string::npos);

    EXPECT_TRUE(unit.stop(20)) << log();
    EXPECT_NE(log().find("app stoppped in handler"), std::string::npos) << log();
    ExpectUnitGone();
}

// The model with the LCD: the GUI runs beside the supervisor with the
// supervisor's launcher command line, stops with it and starts again after
// a reboot. A unit laid out without the panel is refused.
TEST_F(TarskUnit, TheLcdModelRunsTheGuiBesideTheSupervisorUnderRunUnit)
{
    bbtest::RunUnit refused(sb_, {"--lcd"});
    auto log = [&] { return refused.log(); };  // both runs write the unit's log/run-unit.log
    int status = 0;
    ASSERT_TRUE(refused.wait(20, &status)) << log();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << log();
    EXPECT_NE(log().find("has no LCD (no sim/lcd)"), std::string::npos) << log();
    EXPECT_TRUE(UnitProcesses(sb_.root()).empty());

    std::string out;
    ASSERT_EQ(sb_.run("/bin/bash", {bbtest::SourceDir() + "/scripts/mkroot.d/45-lcd.sh"}, &out,
                      {"ROOT=" + sb_.root(), "LCD=1"}),
              0)
        << out;
    bbtest::RunUnit unit(sb_, {"--lcd"});
    ASSERT_GT(unit.pid(), 0);
    const std::string gui = "IPC Gui Interface - create ok";
    ASSERT_TRUE(bbtest::WaitFor([&] { return Count(log(), "run App Ui Thread") == 1 && Count(log(), gui) == 1; },
                                std::chrono::seconds(120)))
        << log();
    EXPECT_TRUE(InOrder(log(), {"Start Mode - POWERON(0)", "[GUI] SDL_Init() OK", gui})) << log();
    SendToTarsk(IPC_MSG_ID_TARSK_RESET, {});
    ASSERT_TRUE(bbtest::WaitFor([&] { return Count(log(), "run App Ui Thread") == 2 && Count(log(), gui) == 2; },
                                std::chrono::seconds(60)))
        << log();
    EXPECT_TRUE(
        InOrder(log(), {"run-unit: simulated reboot, starting tarsk and velmo again", "Start Mode - POWERON(0)", gui}))
        << log();

    EXPECT_TRUE(unit.stop(20)) << log();
    EXPECT_TRUE(InOrder(log(), {"run-unit: stopping tarsk (SIGTERM) and velmo (SIGTERM)", "Velmo SIGTERM.."})) << log();
    EXPECT_NE(log().find("gui stoppped in handler"), std::string::npos) << log();
    EXPECT_NE(log().find("app stoppped in handler"), std::string::npos) << log();
    ExpectUnitGone();
}

TEST_F(TarskUnit, AFirmwareFileOnTheCardStartsTheUpgradeUnderRunUnit)
{
    std::string name;
    ASSERT_EQ(sb_.run("bbsim", {"firmware", "make", "--version", "2.01"}, &name), 0);
    EXPECT_EQ(name, "K47-R9M_1CH_firmware_v2.01.dat\n");
    bbtest::RunUnit unit(sb_);
    ASSERT_GT(unit.pid(), 0);
    auto log = [&] { return unit.log(); };
    // Written, rebooted, and started again normally: the file is gone.
    ASSERT_TRUE(bbtest::WaitFor([&] { return Count(log(), "run App Ui Thread") == 2; }, std::chrono::seconds(120)))
        << log();
    EXPECT_TRUE(InOrder(log(), {"run-unit: K47-R9M_1CH_firmware_v2.01.dat on the card, starting tarsk -s UPGRADE",
                                "blackbox upgrade mode.", "[FWUP] Firmware Upgrade Finished. System Reboot",
                                "run-unit: simulated reboot, starting tarsk again", "blackbox normal mode."}))
        << log();
    EXPECT_EQ(Count(log(), "starting tarsk -s UPGRADE"), 1u);
    EXPECT_NE(sb_.read("/dev/nandd"), "");

    EXPECT_TRUE(unit.stop(20)) << log();
    ExpectUnitGone();
}

// The unit's processes whose program is `name` (the first word of the
// command line ends with it).
std::vector<pid_t> ProgramPids(const std::string& root, const std::string& name)
{
    std::vector<pid_t> out;
    for (pid_t p : UnitProcesses(root)) {
        const std::string cmd = bbtest::ReadProcFile("/proc/" + std::to_string(p) + "/cmdline");
        const std::string first = cmd.substr(0, cmd.find('\0'));
        if (first.size() >= name.size() + 1 &&
            first.compare(first.size() - name.size() - 1, std::string::npos, "/" + name) == 0)
            out.push_back(p);
    }
    return out;
}

TEST_F(TarskUnit, WatchdogResetsAFrozenUnitUnderRunUnitAndCutsItWithoutSupply)
{
    bbtest::RunUnit unit(sb_);
    ASSERT_GT(unit.pid(), 0);
    auto log = [&] { return unit.log(); };
    auto power = [&] { return sb_.read("/sim/power.log"); };
    const std::string armed = "[EXTERNAL WATCHDOG REFRESH START(20)]";
    const std::string interval = "/sys/devices/platform/pmic-watchdog/interval";
    // Frozen, the supervisor refreshes the chip no more; the chip's time-out
    // is shortened from 20 s to 6 s (still three refreshes long) so the test
    // does not wait it out.
    auto freeze = [&](int armings) {
        // Frozen only once that boot is up to its UI thread, which it prints
        // after arming the chip.
        ASSERT_TRUE(bbtest::WaitFor(
            [&] {
                const std::string l = log();
                return Count(l, armed) == size_t(armings) && Count(l, "run App Ui Thread") == size_t(armings);
            },
            std::chrono::seconds(120)))
            << log();
        sb_.write(interval, "6\n");
        const std::vector<pid_t> tarsk = ProgramPids(sb_.root(), "tarsk");
        ASSERT_EQ(tarsk.size(), 1u);
        ASSERT_EQ(kill(tarsk[0], SIGSTOP), 0);
    };
    freeze(1);
    ASSERT_TRUE(bbtest::WaitFor([&] { return power() == "watchdog reset\n"; }, std::chrono::seconds(30))) << log();
    ASSERT_TRUE(bbtest::WaitFor([&] { return Count(log(), "run App Ui Thread") == 2; }, std::chrono::seconds(60)))
        << log();
    EXPECT_TRUE(InOrder(
        log(), {"bbsim pmic: watchdog reset", "run-unit: simulated reboot, starting tarsk again", "WQ& Zurirevo"}))
        << log();

    freeze(2);
    ASSERT_EQ(sb_.run("bbsim", {"volt", "0"}), 0);
    ASSERT_TRUE(
        bbtest::WaitFor([&] { return power() == "watchdog reset\nwatchdog power off\n"; }, std::chrono::seconds(30)))
        << log();
    EXPECT_TRUE(unit.wait(20)) << log();
    EXPECT_THAT(log(), testing::HasSubstr("run-unit: the unit switched off (watchdog power off)"));
    EXPECT_EQ(Count(log(), "run App Ui Thread"), 2u) << "a cut is no restart";
    // The chip stops with the run; what the cut killed leaves its queues,
    // which the sandbox removes.
    EXPECT_TRUE(bbtest::WaitFor([&] { return UnitProcesses(sb_.root()).empty(); }))
        << UnitProcesses(sb_.root()).size() << " processes left";
}

TEST_F(TarskUnit, ClockComesFromTheChipWhichKeepsItsTimeAcrossARestart)
{
    ASSERT_EQ(sb_.run("bbsim", {"rtc", "set", "2027-06-01 12:00:00"}), 0);
    auto clock = [&] {
        std::string state;
        sb_.run("bbsim", {"state"}, &state);
        const size_t at = state.find("clock: ");
        return at == std::string::npos ? std::string() : state.substr(at, state.find('\n', at) - at);
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        sb_.write("/log/tarsk.log", "");
        pid_t pid = StartTarsk();
        const std::string started = Log();
        EXPECT_NE(started.find("SetSystemRtcTime(4, 0) - 2027/06/01 - 12:0"), std::string::npos) << started;
        EXPECT_EQ(started.find("S35390A Reset"), std::string::npos);
        EXPECT_EQ(clock().compare(0, 23, "clock: 2027-06-01 12:00"), 0) << clock();
        int status = sb_.stop(pid, SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        ExpectUnitGone();
        // Setting the unit's clock leaves the chip: the next start takes the
        // chip's time again.
        ASSERT_EQ(sb_.run("bbsim", {"time", "2029-01-01 00:00:00"}), 0);
        ASSERT_EQ(clock().compare(0, 25, "clock: 2029-01-01 00:00:0"), 0) << clock();
    }
}

TEST_F(TarskUnit, FatalSignalPrintsTheCallStackAndStopsItsPrograms)
{
    pid_t pid = StartTarsk({"-s", "PLAY"});
    ASSERT_TRUE(bbtest::WaitFor([&] { return !Started().empty(); }));
    kill(pid, SIGSEGV);
    int status = WaitEnd(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string log = Log();
    EXPECT_TRUE(InOrder(log, {"Tarsk Aborted by signal Segmentation fault (11)..", "Tarsk SIGSEGV..",
                              "Call stack:", "app stoppped in handler"}))
        << log;
    EXPECT_TRUE(bbtest::WaitFor([&] { return UnitProcesses(sb_.root()).empty(); }))
        << "the recorder it started is stopped";
    EXPECT_FALSE(QueuesLeft());
}

// The GPS driver is built with its reader dormant: nothing reads the
// receiver, however good its fix, and the phone's status shows no GPS. The
// microcontroller and the OBD module have no driver in the unit: their
// ports stay closed too.
TEST_F(TarskUnit, GpsReceiverIsNotReadWhileItsReaderIsDormant)
{
    std::string out;
    ASSERT_EQ(sb_.run("bbsim", {"gps", "fix", "3d"}, &out), 0) << out;
    for (const char* peer : {"gps", "micom", "obd"}) ASSERT_EQ(sb_.run("bbsim", {peer, "start"}, &out), 0) << out;
    const pid_t pid = StartTarsk();
    EXPECT_NE(Log().find("[GPS Driver] thread enable error - already destroy\n"), std::string::npos) << Log();
    // The card is ready: DRIVE, and the GPS powered for it.
    SendToTarsk(IPC_MSG_ID_TARSK_IPC_TESTER, {200, 0});
    ASSERT_TRUE(bbtest::WaitFor([&] { return Log().find("<<<<< GPS POWER(Disable) ON >>>>>") != std::string::npos; }))
        << Log();

    SendToTarsk(IPC_MSG_ID_TARSK_NETWORK_GET_STATUS, {});
    IPC_MSG answer;
    ASSERT_GT(IPCMessageReceiveTimed(&answer, IPC_MSG_TYPE_HTTPD, 10000), 0);
    EXPECT_EQ(answer.id, IPC_MSG_ID_HTTPD_STATUS);
    ASSERT_EQ(answer.length, DEVICE_STATUS_SIZE);
    DEVICE_STATUS status;
    std::memcpy(&status, answer.payload, sizeof status);
    EXPECT_EQ(status.gpsstatus, 0);
    EXPECT_EQ(Log().find("[EVENT] GPS"), std::string::npos) << "no GPS event";
    for (const char* port : {"ttyS4", "ttyAMA2", "ttyAMA1"})
        EXPECT_FALSE(sb_.exists(std::string("/sim/serial/") + port + ".rx")) << "nothing was written to " << port;

    sb_.stop(pid, SIGTERM);
    for (const char* peer : {"gps", "micom", "obd"}) EXPECT_EQ(sb_.run("bbsim", {peer, "stop"}, &out), 0) << out;
    ExpectUnitGone();
}

// What the recorder's queue holds, read as the recorder would (bbipc recv):
// each message's id and payload.
std::vector<std::pair<int, std::string>> RecvRecorder(bbtest::Sandbox& sb, int count, int seconds)
{
    std::string out;
    sb.run("bbipc", {"recv", "4000", "--count", std::to_string(count), "--timeout", std::to_string(seconds)}, &out);
    std::vector<std::pair<int, std::string>> msgs;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int id = 0, length = -1;
        std::string hex;
        fields >> id >> length >> hex;
        std::string bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
        if (int(bytes.size()) == length) msgs.push_back({id, bytes});
    }
    return msgs;
}

// The samples among them.
std::vector<UserDataRecord> Samples(const std::vector<std::pair<int, std::string>>& msgs)
{
    std::vector<UserDataRecord> out;
    for (const auto& m : msgs) {
        if (m.first != IPC_MSG_ID_QUONTA_ENCODING_USERDATA_UPDATE) continue;
        EXPECT_EQ(m.second.size(), size_t(USERDATA_RECORD_SIZE));
        UserDataRecord r;
        std::memcpy(&r, m.second.data(), std::min(sizeof r, m.second.size()));
        out.push_back(r);
    }
    return out;
}

// The user-data sampler of the real supervisor, in a unit without the
// recorder: from the recorder's start the samples of the board go to the
// recorder's queue, once the recorder has reported in.
TEST_F(TarskUnit, UserDataOfTheBoardGoesToTheRecorderFromItsStart)
{
    unlink((bin_ + "/quonta").c_str());
    std::string out;
    ASSERT_EQ(sb_.run("bbsim", {"volt", "13.4"}, &out), 0) << out;
    ASSERT_EQ(sb_.run("bbsim", {"temp", "52"}, &out), 0) << out;
    const pid_t pid = StartTarsk();
    SendToTarsk(IPC_MSG_ID_TARSK_IPC_TESTER, {200, 0});

    // The start command carries the supervisor's QUONTA_INFO.
    std::string info;
    int started = 0;
    for (int i = 0; i < 50 && info.empty(); ++i) {
        for (const auto& m : RecvRecorder(sb_, 1, 30)) {
            if (m.first == IPC_MSG_ID_QUONTA_ENCODING_START || m.first == IPC_MSG_ID_QUONTA_ENCODING_DRIVE_START) {
                info = m.second;
                started = m.first == IPC_MSG_ID_QUONTA_ENCODING_START ? IPC_MSG_ID_TARSK_ENCODING_STARTED
                                                                      : IPC_MSG_ID_TARSK_ENCODING_DRIVE_STARTED;
            }
        }
    }
    ASSERT_EQ(info.size(), sizeof(QUONTA_INFO)) << Log();
    EXPECT_THAT(Log(), HasSubstr("[UserData Driver] SetInfo - rate:20/50, nightVision:"));
    EXPECT_THAT(Log(), HasSubstr("[UserData Driver] thread enable\n"));
    // Until the recorder reports, its status is -1 and nothing is sent.
    EXPECT_TRUE(Samples(RecvRecorder(sb_, 5, 1)).empty());

    // The recorder reports that it records, with user data on at 20 a second.
    QUONTA_INFO q;
    std::memcpy(&q, info.data(), sizeof q);
    q.recordStatus = 1;
    q.userDataRate = 20;
    q.userDataEnable = 1;
    bbtest::SendToTarsk(started, &q, int(sizeof q));

    std::vector<UserDataRecord> samples;
    ASSERT_TRUE(bbtest::WaitFor(
        [&] {
            for (const UserDataRecord& r : Samples(RecvRecorder(sb_, 20, 5))) samples.push_back(r);
            return samples.size() >= 10 && std::abs(int(samples.back().temperature) - 52) <= 1;
        },
        std::chrono::seconds(60)))
        << samples.size() << " samples\n"
        << Log();
    const UserDataRecord last = samples.back();
    EXPECT_EQ(int(last.length), USERDATA_RECORD_SIZE);
    EXPECT_EQ(int(last.status), USERDATA_STATUS_ACC | USERDATA_STATUS_DC);
    EXPECT_NEAR(int(last.voltage), 134, 1);
    EXPECT_EQ(float(last.accelZ), 1.0f) << "at rest the driver's z axis reads 0 g";

    // The unit tilts: the driver's z axis (the chip's Y) at -0.2 g.
    {
        const unsigned u = unsigned(-51) & 0x3FFu;
        const char bytes[2] = {char((u & 3u) << 6), char(u >> 2)};
        std::fstream chip(sb_.path("/dev/i2c-3/0x18"), std::ios::in | std::ios::out | std::ios::binary);
        chip.seekp(0x04);
        chip.write(bytes, 2);
    }
    ASSERT_TRUE(bbtest::WaitFor(
        [&] {
            for (const UserDataRecord& r : Samples(RecvRecorder(sb_, 20, 5)))
                if (std::fabs(float(r.accelZ) - 0.8f) < 0.005f) return true;
            return false;
        },
        std::chrono::seconds(60)))
        << Log();

    sb_.stop(pid, SIGTERM);
    ExpectUnitGone();
}

}  // namespace
