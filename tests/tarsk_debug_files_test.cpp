// The debug options as switch files on the card: written out from the GUI's
// block, read back at the first record start of a power-on (the sensor logs,
// the system log on the card, the wake and radar switches), kept across
// cycles, and closed again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "app_debug_files.h"
#include "driver_table.h"
#include "log_driver.h"
#include "tarsk_harness.h"

namespace {

using testing::HasSubstr;
using testing::Not;

const std::string kConfig = "/mnt/mmc/CONFIG/";
const char* const kManaged[] = {"debug.txt",  "bootlog.txt",    "htbootcount.txt", "autoevent.txt", "templog.txt",
                                "gpslog.txt", "voltagelog.txt", "lcdon.txt",       "isp_debug.txt", "tempon.txt"};

class DebugFiles : public tarsktest::SupervisorCore {
protected:
    void SetUp() override
    {
        SupervisorCore::SetUp();
        sandbox_.write(kConfig + ".keep", "");
        AppLogOptionReset();
    }
    void TearDown() override
    {
        g_driverRefs.log = nullptr;
        log_driver_.reset();
        SupervisorCore::TearDown();
    }
    bool Has(const char* name) const { return sandbox_.exists(kConfig + name); }
    CLog* LogDriver()
    {
        log_driver_.reset(new CLog(DRIVER_ID_LOG, "Log Driver", nullptr, nullptr, false, &g_tarskInfo));
        g_driverRefs.log = log_driver_.get();
        return log_driver_.get();
    }

    tarsktest::LogCapture log_;
    std::unique_ptr<CLog> log_driver_;
};

TEST_F(DebugFiles, TheGuisBlockBecomesSwitchFilesAndDebugOffRemovesThemAll)
{
    DEBUG_MODE_PARAM& d = g_tarskInfo.debugMode;
    std::memset(&d, 0, sizeof d);
    d.enable = 1;
    d.autoevent = 1;
    d.autoduration = 45;
    d.gpslog = 1;
    sandbox_.write(kConfig + "templog.txt", "old");
    sandbox_.write(kConfig + "autoevent.txt", "120");
    AppDebugSet();
    std::string log = log_.Take();
    EXPECT_THAT(log, HasSubstr("AppDebugSet. enable(1),bootlog(0),bootcount(0),bootclear(0),autoevent(1),"
                               "autoduration(45),tempon(0),ispdebug(0),lcdon(0),temolog(0),tempclear(0),voltlog(0),"
                               "voltclear(0),gpslog(1),gpsclear(0)\n"));
    EXPECT_THAT(log, HasSubstr("AppTouchFile. /mnt/mmc/CONFIG/debug.txt file is created.\n"));
    EXPECT_THAT(log, HasSubstr("autoevent. /mnt/mmc/CONFIG/autoevent.txt file is created. duration:45\n"));
    EXPECT_TRUE(Has("debug.txt"));
    EXPECT_TRUE(Has("gpslog.txt"));
    EXPECT_EQ(sandbox_.read(kConfig + "autoevent.txt"), "45");
    EXPECT_FALSE(Has("templog.txt"));
    EXPECT_FALSE(Has("bootlog.txt"));

    // A log with its clear option starts anew; one that exists is kept.
    sandbox_.write(kConfig + "gpslog.txt", "kept");
    d.temolog = 1;
    d.tempclear = 1;
    sandbox_.write(kConfig + "templog.txt", "old lines");
    AppDebugSet();
    EXPECT_EQ(sandbox_.read(kConfig + "templog.txt"), "");
    EXPECT_TRUE(Has("templog.txt"));
    EXPECT_EQ(sandbox_.read(kConfig + "gpslog.txt"), "kept");
    EXPECT_THAT(log_.Take(), HasSubstr("AppTouchFile. /mnt/mmc/CONFIG/gpslog.txt file is exist.\n"));

    // Debug off: every managed file goes, whatever the other options say.
    for (const char* name : kManaged) sandbox_.write(kConfig + name, "x");
    sandbox_.write(kConfig + "boot.log", "records");
    std::memset(&d, 1, sizeof d);
    d.enable = 0;
    AppDebugSet();
    for (const char* name : kManaged) EXPECT_FALSE(Has(name)) << name;
    EXPECT_TRUE(Has("boot.log")) << "bootclear counts only with debug on";
    EXPECT_EQ(d.autoduration, 0);

    // A folder that cannot take the files: each failure logged, the rest done.
    std::filesystem::remove_all(sandbox_.path("/mnt/mmc/CONFIG"));
    std::memset(&d, 0, sizeof d);
    d.enable = 1;
    d.lcdon = 1;
    log_.Take();
    AppDebugSet();
    log = log_.Take();
    EXPECT_THAT(log, HasSubstr("AppTouchFile. /mnt/mmc/CONFIG/debug.txt file open error:2("));
    EXPECT_THAT(log, HasSubstr("AppTouchFile. /mnt/mmc/CONFIG/lcdon.txt file open error:2("));
}

TEST_F(DebugFiles, TheFirstCheckOpensTheLogsAskedForAndLaterOnesOnlyOpenThemAgain)
{
    CLog* driver = LogDriver();
    sandbox_.write(kConfig + "gpslog.txt", "");
    sandbox_.write(kConfig + "templog.txt", "");
    sandbox_.write(kConfig + "radar_debug.txt", "");
    EXPECT_EQ(AppLogOptionCheck(), 0);
    std::string log = log_.Take();
    EXPECT_THAT(log, HasSubstr("GPS Log Generate. /mnt/mmc/CONFIG/gpslog.txt\n"));
    EXPECT_THAT(log, HasSubstr("Temperature Log Generate. /mnt/mmc/CONFIG/templog.txt\n"));
    EXPECT_THAT(log, HasSubstr("Radar debug Check : 1 \n"));
    EXPECT_THAT(log, Not(HasSubstr("Voltage Log Generate")));
    EXPECT_EQ(driver->IsGpsEnable(), 1);
    EXPECT_EQ(driver->IsTemperatureEnable(), 1);
    EXPECT_EQ(g_app.logOption[APP_LOG_OPTION_GPS], 1);

    // Closing for a power-off, then the next cycle of the same power-on:
    // the card is not read again, the same logs reopen.
    AppLogClose(1, 0);
    EXPECT_EQ(driver->IsLogEnabled(), 0);
    std::remove(sandbox_.path(kConfig + "gpslog.txt").c_str());
    sandbox_.write(kConfig + "voltagelog.txt", "");
    AppStateCycleReset();
    EXPECT_EQ(AppLogOptionCheck(), 1);
    log = log_.Take();
    EXPECT_THAT(log, HasSubstr("AppLogOptionCheck skip. already checked.\n"));
    EXPECT_THAT(log, Not(HasSubstr("Generate")));
    EXPECT_EQ(driver->IsGpsEnable(), 1);
    EXPECT_EQ(driver->IsVoltageEnable(), 0);

    // After the reset (a card format) the files are read again.
    AppLogClose(0, 0);
    AppLogOptionReset();
    EXPECT_EQ(AppLogOptionCheck(), 0);
    log = log_.Take();
    EXPECT_THAT(log, HasSubstr("Voltage Log Generate."));
    EXPECT_EQ(driver->IsVoltageEnable(), 1);
    AppLogClose(0, 0);
}

TEST_F(DebugFiles, TheAutomaticWakePeriod)
{
    struct {
        const char* text;  // nullptr: no file
        int check, duration;
    } const cases[] = {{"", 1, 30}, {"60\n", 1, 60}, {"0\n", 1, 30}, {"-5\n", 1, 30}, {nullptr, 0, 60}};
    g_app.autoWakeupDuration = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "none");
        std::remove(sandbox_.path(kConfig + "autowakeup.txt").c_str());
        if (c.text) sandbox_.write(kConfig + "autowakeup.txt", c.text);
        if (!c.text) g_app.autoWakeupDuration = 60;
        AppLogOptionReset();
        EXPECT_EQ(AppLogOptionCheck(), 0);
        EXPECT_EQ(g_app.autoWakeupCheck, c.check);
        EXPECT_EQ(g_app.autoWakeupDuration, c.duration);
    }
}

TEST_F(DebugFiles, TheSystemLogTakesStandardOutputUntilTheLogsClose)
{
    sandbox_.write(kConfig + "systemlog.txt", "before\n");
    EXPECT_EQ(AppLogOptionCheck(), 0);
    std::printf("on the card\n");
    std::fflush(stdout);
    AppLogClose(1, 1);  // a quick power-off keeps it
    std::printf("still on the card\n");
    std::fflush(stdout);
    AppLogClose(1, 0);
    std::printf("back on the console\n");
    std::fflush(stdout);
    EXPECT_EQ(sandbox_.read(kConfig + "systemlog.txt"), "before\non the card\nstill on the card\n");
    EXPECT_THAT(log_.Take(), HasSubstr("System Log Generate. /mnt/mmc/CONFIG/systemlog.txt\n"));

    // A system log that cannot be opened leaves standard output alone.
    std::remove(sandbox_.path(kConfig + "systemlog.txt").c_str());
    ASSERT_EQ(mkdir(sandbox_.path(kConfig + "systemlog.txt").c_str(), 0755), 0);
    AppLogOptionReset();
    EXPECT_EQ(AppLogOptionCheck(), 0);
    EXPECT_THAT(log_.Take(), HasSubstr("System Log(/mnt/mmc/CONFIG/systemlog.txt) Generate Error:21("));
    EXPECT_EQ(g_app.logOption[APP_LOG_OPTION_SYSTEM], 1);
    AppLogClose(0, 0);
    EXPECT_THAT(log_.Take(), Not(HasSubstr("Generate Error")));
}

// The GUI's debug screen through the real supervisor: the block arrives with
// 1090, becomes switch files, and the unit restarts to apply them.
TEST(DebugFilesUnit, TheGuisDebugBlockIsWrittenToTheCardAndTheUnitRestarts)
{
    bbtest::Sandbox box;
    const pid_t tarsk = box.start(box.path("/mnt/blackbox/bin/tarsk"));
    ASSERT_GT(tarsk, 0);
    ASSERT_TRUE(box.waitLog("tarsk", "AppRecordStart end.", std::chrono::seconds(90))) << box.log("tarsk");
    // enable, autoevent with 45 s, gpslog.
    const std::string block =
        "01000000"
        "01000000"
        "2d000000"
        "00000000"
        "00000001"
        "00000000";
    std::string out;
    ASSERT_EQ(box.run("bbipc", {"send", "1000", "1090", "--hex", block}, &out), 0) << out;
    ASSERT_TRUE(box.waitLog("tarsk", "AppSystemPowerOff - command:7, subtype:12", std::chrono::seconds(60)))
        << box.log("tarsk");
    EXPECT_THAT(
        box.log("tarsk"),
        HasSubstr("AppDebugSet. enable(1),bootlog(0),bootcount(0),bootclear(0),autoevent(1),autoduration(45),"));
    EXPECT_TRUE(box.exists(kConfig + "debug.txt"));
    EXPECT_TRUE(box.exists(kConfig + "gpslog.txt"));
    EXPECT_EQ(box.read(kConfig + "autoevent.txt"), "45");
    EXPECT_FALSE(box.exists(kConfig + "templog.txt"));
    box.stop(tarsk, SIGTERM, std::chrono::seconds(30));
}

}  // namespace
