// The unit's power inputs with the real supervisor and recorder in a sandbox:
// ignition off and on while recording, the park-off switch, and the supply
// lost while parked, whose park events the next start reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "ipc_ids.h"
#include "ipc_peer.h"
#include "ipc_service.h"
#include "sandbox.h"
#include "text_order.h"

namespace {

using std::chrono::seconds;
using testing::HasSubstr;

const std::string kParkEventFile = "/mnt/mmc/CONFIG/parkevent.txt";

class UnitPower : public testing::Test {
protected:
    void SetUp() override
    {
        // Events of the default length pass quickly on a fast media clock.
        box_.write("/sim/media/config", "fps=10\nspeed=30\nring=40\n");
        IPCMessageInit(0, "unit-power-test");
    }
    void TearDown() override
    {
        if (tarsk_ > 0 && box_.running(tarsk_)) box_.stop(tarsk_, SIGTERM, seconds(30));
    }
    void Start()
    {
        started_ = bbtest::Occurrences(Log(), "app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED(");
        tarsk_ = box_.start(box_.path("/mnt/blackbox/bin/tarsk"), {}, {"BB_DEBUG_APP=2"});
        ASSERT_GT(tarsk_, 0);
        ASSERT_TRUE(WaitStarted()) << Log();
    }
    // The next recording start reported to the supervisor.
    bool WaitStarted()
    {
        const size_t n = ++started_;
        return Wait("app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED(", n);
    }
    std::string Log() const { return box_.log("tarsk"); }
    bool Wait(const std::string& text, size_t times = 1, seconds wait = seconds(60))
    {
        return bbtest::WaitFor([&] { return bbtest::Occurrences(Log(), text) >= times; }, wait);
    }
    void Sim(const std::vector<std::string>& args)
    {
        std::string out;
        ASSERT_EQ(box_.run("bbsim", args, &out), 0) << out;
    }
    void Send(int id) { bbtest::SendToTarsk(id); }
    // The supervisor ended by itself (a power cut, a reboot).
    bool Ended(seconds wait = seconds(60))
    {
        int status = 0;
        const bool ended = bbtest::WaitFor([&] { return waitpid(tarsk_, &status, WNOHANG) == tarsk_; }, wait);
        if (ended) tarsk_ = -1;
        return ended;
    }
    std::string LastPowerEvent() const
    {
        std::string log = box_.read("/sim/power.log");
        while (!log.empty() && log.back() == '\n') log.pop_back();
        return log.substr(log.rfind('\n') + 1);
    }

    bbtest::Sandbox box_;
    pid_t tarsk_ = -1;
    size_t started_ = 0;
};

// Ignition off while drive recording stops for PARK and park recording
// starts; ignition on ends the parking period and drives again.
TEST_F(UnitPower, IgnitionOffParksAndIgnitionOnDrivesAgain)
{
    Start();
    Sim({"acc", "off"});
    ASSERT_TRUE(Wait("app Ui msg : APP_MSG_ID_UI_BATTERY_ACC_OUT(recordMode:0)\n")) << Log();
    ASSERT_TRUE(Wait("AppRecordStop end(type:7).")) << Log();
    ASSERT_TRUE(WaitStarted()) << Log();
    EXPECT_TRUE(Wait("[Device Drv] recordMode:PARK")) << Log();
    EXPECT_TRUE(Wait("[Park Record] - Start Park Time Out. Value - 43200000")) << Log();

    Sim({"acc", "on"});
    ASSERT_TRUE(Wait("app Ui msg : APP_MSG_ID_UI_BATTERY_ACC_IN(recordMode:1)\n")) << Log();
    ASSERT_TRUE(Wait("AppRecordStop end(type:3).")) << Log();
    ASSERT_TRUE(Wait("Park Event:0, Motion:0, ON:")) << Log();
    ASSERT_TRUE(WaitStarted()) << Log();
    EXPECT_EQ(bbtest::Occurrences(Log(), "[Device Drv] recordMode:DRIVE"), 2u) << Log();
    EXPECT_THAT(Log(), testing::Not(HasSubstr("Unknown msg - 23"))) << Log();
}

// With parking switched off, ignition off while recording stops for the
// power-off; while stopped it ends the unit at once.
TEST_F(UnitPower, ParkOffSwitchPowersOffAtIgnitionOff)
{
    Sim({"setting", "264", "1"});
    Start();
    Sim({"acc", "off"});
    ASSERT_TRUE(Wait("Quick Power Off - Noti:1, Record:1, Type:19\n")) << Log();
    ASSERT_TRUE(Wait("AppSystemPowerOff - command:6, subtype:0\n")) << Log();
    ASSERT_TRUE(Ended()) << Log();
    EXPECT_EQ(LastPowerEvent().rfind("reboot", 0), 0u) << "DC keeps the unit alive: it reboots";

    // Next start, driving; recording is stopped, then the ignition goes off.
    Sim({"acc", "on"});
    Start();
    Send(IPC_MSG_ID_TARSK_DRIVE_STOP);
    ASSERT_TRUE(Wait("app Ui msg : APP_MSG_ID_UI_ENCODING_STOPPED(2)")) << Log();
    Sim({"acc", "off"});
    ASSERT_TRUE(Wait("Quick Power Off - Noti:1, Record:0, Type:19\n")) << Log();
    ASSERT_TRUE(Wait("End Of Zurirevo Application(Quick Off-19)")) << Log();
    ASSERT_TRUE(Wait("Bye-Bye\n")) << Log();
    ASSERT_TRUE(Wait("AppSystemPowerOff - command:4, subtype:0\n")) << Log();
    ASSERT_TRUE(Ended()) << Log();
}

// Parked with two shocks, the supply goes: the recorder stops, the period is
// saved on the card and the power is cut. The next start, driving, reports
// the period once and clears the file.
TEST_F(UnitPower, SupplyLostWhileParkedKeepsThePeriodForTheNextStart)
{
    Sim({"acc", "off"});
    Start();
    ASSERT_TRUE(Wait("[Device Drv] recordMode:PARK")) << Log();
    for (int i = 1; i <= 2; ++i) {
        Send(IPC_MSG_ID_TARSK_GSENSOR);
        ASSERT_TRUE(Wait("[Park Event] GSENSOR:" + std::to_string(i))) << Log();
        ASSERT_TRUE(Wait("app Ui msg : APP_MSG_ID_UI_GSENSOR_END", size_t(i))) << Log();
    }
    Sim({"volt", "0"});
    ASSERT_TRUE(Wait("Quick Power Off - Noti:1, Record:1, Type:20\n")) << Log();
    ASSERT_TRUE(Ended()) << Log();
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr("Quick Power Off - Noti:0, Record:0, Type:20\n"));
    EXPECT_THAT(log, HasSubstr("End Of Zurirevo Application(Quick Off-20)"));
    EXPECT_LT(log.find("APP_MSG_ID_UI_ENCODING_STOPPED(20)"), log.find("Noti:0, Record:0, Type:20"));
    EXPECT_EQ(LastPowerEvent(), "power off");
    const std::string file = box_.read(kParkEventFile);
    ASSERT_EQ(file.size(), 128u);
    const std::string text = file.substr(0, file.find('\0'));
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t eol = text.find('\n', at);
        lines.push_back(text.substr(at, eol - at));
        at = eol == std::string::npos ? text.size() : eol + 1;
    }
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[1], "2");
    EXPECT_EQ(lines[2], "0");

    Sim({"volt", "12"});
    Sim({"acc", "on"});
    Start();
    ASSERT_TRUE(Wait("AppParkEventNotiWithoutGUI gsensor:2, motion:0\n")) << Log();
    EXPECT_THAT(Log(), HasSubstr("Park Event Load. G:2, M:0, " + lines[0] + " ~ " + lines[3] + "\n"));
    EXPECT_EQ(box_.read(kParkEventFile), std::string(128, '\0'));
}

}  // namespace
