// Power-off sequencing: the power mode, boot-log record and sleep reason of
// every power command (with the real log driver writing boot.log), a second
// sequencing in one cycle, and the quick power-off's paths: cut at once, stop
// the recorder first, or only prepare.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app_power_off.h"
#include "app_record.h"
#include "driver_table.h"
#include "ipc_ids.h"
#include "log_driver.h"
#include "settings_access.h"
#include "tarsk_harness.h"

namespace {

using testing::HasSubstr;
using testing::Not;

const std::string kBootLog = std::string("/mnt/mmc/CONFIG/") + BOOT_LOG_FILE;

// The boot-log records pushed (whether or not the run still keeps them):
// the log driver's "[BOOT LOG(n)] [time] TEXT" lines holding `record`.
size_t Pushed(const std::string& text, const std::string& record)
{
    // Walks through the log one record line at a time. Matching "] " before the record ties it to
    // the text right after the time stamp, so a word further inside the line does not count. If
    // the last line has no newline, at becomes npos and the next find ends the loop.
    size_t n = 0;
    size_t at = 0;
    while ((at = text.find("[BOOT LOG(", at)) != std::string::npos) {
        const size_t eol = text.find('\n', at);
        if (text.substr(at, eol - at).find("] " + record) != std::string::npos) ++n;
        at = eol;
    }
    return n;
}

// Sequences power-offs with a real log driver writing to the sandboxed card. AppSystemPowerOff and
// AppQuickPowerOff reach the driver through g_driverRefs.log; the tests then read the kept records
// back from the boot log file and the pushed ones from the captured log text. The two differ,
// because a run stops keeping records after one that ends it.
class PowerOff : public tarsktest::SupervisorCore {
protected:
    PowerOff() : SupervisorCore(false) {}

    void SetUp() override
    {
        SupervisorCore::SetUp();
        // Put on the card before the driver starts, because StartLogDriver expects the boot log to
        // be switched on at once.
        sandbox_.write(std::string("/mnt/mmc/CONFIG/") + BOOT_LOG_SWITCH_FILE, "");
        StartLogDriver();
    }
    void TearDown() override
    {
        // The table holds a plain pointer to the driver that log_ owns. It is cleared first, so
        // nothing can log through a destroyed object, and the driver goes before the core it was
        // built on.
        g_driverRefs.log = nullptr;
        log_.reset();
        SupervisorCore::TearDown();
    }
    // A new run of the log driver on the same card: the boot log switched on.
    void StartLogDriver()
    {
        g_driverRefs.log = nullptr;
        // The argument is evaluated before reset deletes anything, so the new driver is built
        // while the old one still exists.
        log_.reset(new CLog(DRIVER_ID_LOG, "Log Driver", nullptr, nullptr, false, &g_tarskInfo));
        int boots = 0, offs = 0;
        // Enabling writes the new run's own boot record, which is why tests count the records
        // after this call. A failed ASSERT leaves only this helper, with the driver not yet
        // entered in the table.
        ASSERT_EQ(log_->BootEnable(1, 0, &boots, &offs), 1);
        g_driverRefs.log = log_.get();
    }
    // The boot log's records after their time stamps, oldest first.
    std::vector<std::string> BootRecords() const
    {
        const std::string image = sandbox_.read(kBootLog);
        std::vector<std::string> out;
        // The file begins with the number of records in its first four characters. Without a file
        // text atoi gives 0 and the list stays empty.
        const int count = std::atoi(image.substr(0, 4).c_str());
        for (int i = 1; i <= count; ++i) {
            // Slot 0 holds the count, so record i starts at i times the record size and the loop
            // begins at 1.
            const std::string record = image.substr(size_t(i) * BOOT_LOG_RECORD_SIZE, BOOT_LOG_RECORD_SIZE);
            // The stamp takes the first 22 bytes of a record; the text after it runs up to the
            // first NUL.
            const std::string text = record.substr(22);
            out.push_back(text.substr(0, text.find('\0')));
        }
        return out;
    }
    std::string LastBootRecord() const
    {
        const std::vector<std::string> r = BootRecords();
        // back() on an empty vector is undefined, so a boot log without records gives an empty
        // text.
        return r.empty() ? "" : r.back();
    }

    // Here log_ is the log driver under test, and the captured text is in cap_.
    std::unique_ptr<CLog> log_;
    tarsktest::LogCapture cap_;
};

struct CommandCase {
    int command, subtype;
    int sleepSetting, highTempStatus;
    int mode;             // the power mode answered
    const char* record;   // the boot-log record's start, nullptr none
    bool endsRun;         // the record's on/off flag: later records of the run are not kept
    int sleepReason;      // after the call, -1 untouched
    const char* logLine;  // a line the call logs, nullptr none
};

TEST_F(PowerOff, EachCommandHasItsBootRecordAndPowerMode)
{
    // For command 7 the subtype picks the record, and an unlisted subtype such as 12 falls back to
    // plain "RESET ". Its trailing blank matters, since the rows compare beginnings and "RESET"
    // alone would also accept "RESET-PARK". Commands 9 and 10 turn into sleep when the sleep
    // setting is on, while 8 still switches off.
    const CommandCase cases[] = {
        {4, 0, 0, 0, APP_POWER_MODE_OFF, "OFF-DC OUT", true, -1, nullptr},
        {5, 0, 0, 0, APP_POWER_MODE_OFF, "OFF-KEY", true, -1, nullptr},
        {6, 0, 0, 0, APP_POWER_MODE_OFF, "OFF-ACC OUT", true, -1, nullptr},
        {7, 0, 0, 0, APP_POWER_MODE_REBOOT, "RESET ", true, -1, nullptr},
        {7, 1, 0, 0, APP_POWER_MODE_REBOOT, "RESET-PARK", true, -1, nullptr},
        {7, 2, 0, 0, APP_POWER_MODE_REBOOT, "RESET-DRIVE", true, -1, nullptr},
        {7, 5, 0, 0, APP_POWER_MODE_REBOOT, "START-ERROR:f000", true, -1, nullptr},
        {7, 6, 0, 0, APP_POWER_MODE_REBOOT, "STOP-ERROR", true, -1, nullptr},
        {7, 7, 0, 0, APP_POWER_MODE_REBOOT, "SIG-ERROR(bbf1)", true, -1, nullptr},
        {7, 8, 0, 0, APP_POWER_MODE_REBOOT, "ENC-ERROR(bbf1)", true, -1, nullptr},
        {7, 9, 0, 0, APP_POWER_MODE_REBOOT, "ENC-DEAD", true, -1, nullptr},
        {7, 10, 0, 0, APP_POWER_MODE_REBOOT, "GUI-ERROR(bbf1)", true, -1, nullptr},
        {7, 11, 0, 0, APP_POWER_MODE_REBOOT, "FORMAT", true, -1, nullptr},
        {7, 12, 0, 0, APP_POWER_MODE_REBOOT, "RESET ", true, -1, nullptr},
        // The rear-camera resets have codes the boot log does not know.
        {7, 3, 0, 0, APP_POWER_MODE_REBOOT, nullptr, false, -1, "Boot Log Type is invalid(16)"},
        {7, 4, 0, 0, APP_POWER_MODE_REBOOT, nullptr, false, -1, "Boot Log Type is invalid(17)"},
        // A voltage cut-off always powers off.
        {8, 0, 0, 0, APP_POWER_MODE_OFF, "OFF-LOW VOLT", true, -1, "AppSleepOffCheck type:8 - off"},
        {8, 0, 1, 0, APP_POWER_MODE_OFF, "OFF-LOW VOLT", true, -1, "MICOM_CMD_VOLTAGE_CUT_OFF. off"},
        {9, 0, 0, 0, APP_POWER_MODE_OFF, "OFF-TIME OUT", true, -1, nullptr},
        {9, 0, 1, 0, APP_POWER_MODE_SLEEP, "SLEEP IN", false, 2, "AppSleepOffCheck type:9. sleep"},
        {9, 0, 1, 1, APP_POWER_MODE_SLEEP, "SLEEP IN", false, 3, nullptr},
        {10, 0, 0, 0, APP_POWER_MODE_OFF, "OFF-HIGH TEMP", true, -1, nullptr},
        {10, 0, 1, 1, APP_POWER_MODE_SLEEP, "SLEEP IN", false, 3,
         "AppSystemPowerOff - MICOM_CMD_HITH_TEMP_OFF => MICOM_CMD_PARK_TIME_OUT"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE("command " + std::to_string(c.command) + "/" + std::to_string(c.subtype) + " sleep " +
                     std::to_string(c.sleepSetting) + " high temp " + std::to_string(c.highTempStatus));
        // Most rows end their run in the boot log, after which nothing more is kept. Each row
        // therefore needs a new run, or its record would be missing.
        StartLogDriver();
        // The row before left powerStatus at 2, and a second sequencing in the same cycle only
        // answers power off. The reset makes this row the first of a new cycle.
        AppStateCycleReset();
        g_app.sleepReason = -1;
        // These two codes show up in hex in the error records, for example "START-ERROR:f000" and
        // "SIG-ERROR(bbf1)".
        g_app.encoderStartTimeoutCode = 0xf000;
        g_app.encoderErrorCode = 0xbbf1;
        ASSERT_EQ(SaveSettingValue(SETTING_ID_SLEEP_MODE, c.sleepSetting), 1);
        ASSERT_EQ(SaveSettingValue(SETTING_ID_HIGH_TEMP_STATUS, c.highTempStatus), 1);
        // Counted after the driver's start, so the boot record of the new run is already included
        // and only the power-off can add to it.
        const size_t before = BootRecords().size();
        cap_.Take();

        EXPECT_EQ(AppSystemPowerOff(c.command, c.subtype), c.mode);
        const std::string text = cap_.Take();
        EXPECT_THAT(text, HasSubstr("AppSystemPowerOff - command:" + std::to_string(c.command) +
                                    ", subtype:" + std::to_string(c.subtype) + "\n"));
        EXPECT_EQ(g_tarskInfo.powerStatus, 2);
        if (c.logLine) {
            EXPECT_THAT(text, HasSubstr(c.logLine));
        }
        EXPECT_EQ(g_app.sleepReason, c.sleepReason);
        if (c.highTempStatus) {
            // The stored status is used up when it becomes sleep reason 3. With command 10 and
            // sleep on, the request is first treated as a park time-out and then takes the same
            // path.
            EXPECT_EQ(GetHighTempStatus(), c.sleepReason == 3 ? 0 : 1) << "handed over to the wake";
        }
        const std::vector<std::string> records = BootRecords();
        if (c.record) {
            ASSERT_EQ(records.size(), before + 1);
            // rfind with position 0 matches only at the start, so a row may give just the
            // beginning of a record.
            EXPECT_EQ(records.back().rfind(c.record, 0), 0u) << records.back();
        } else {
            EXPECT_EQ(records.size(), before);
        }
        // What the run records next is kept only when the power-off did not end it.
        log_->BootLogPush(1, BOOT_LOG_FORMAT, 0);
        // After "OFF-KEY" the extra record is dropped and the count stays. After "SLEEP IN", or
        // after a type the boot log refused, it is kept and the count grows by one.
        EXPECT_EQ(BootRecords().size(), records.size() + (c.endsRun ? 0 : 1));
    }
}

TEST_F(PowerOff, ASecondSequencingInACycleAndAnUnknownCommandOnlyPowerOff)
{
    EXPECT_EQ(AppSystemPowerOff(MICOM_CMD_RESET, 1), APP_POWER_MODE_REBOOT);
    const size_t records = BootRecords().size();
    cap_.Take();
    // The same request now answers off and not reboot, because powerStatus is already 2. A caller
    // has to reset the cycle before it sequences again.
    EXPECT_EQ(AppSystemPowerOff(MICOM_CMD_RESET, 1), APP_POWER_MODE_OFF);
    EXPECT_THAT(cap_.Take(), HasSubstr("AppSystemPowerOff - power status error : 2\n"));
    EXPECT_EQ(g_tarskInfo.powerStatus, 2);

    // A new cycle: an unknown command is refused half-way, the unit goes off.
    StartLogDriver();
    AppStateCycleReset();
    const size_t before = BootRecords().size();
    EXPECT_GT(before, records);  // the new run's boot record
    cap_.Take();
    // The status goes to 1 when the sequencing begins and to 2 when it has gone through. An
    // unknown command stops in between, before the wait for playback and without a boot-log
    // record.
    EXPECT_EQ(AppSystemPowerOff(12, 0), APP_POWER_MODE_OFF);
    const std::string text = cap_.Take();
    EXPECT_THAT(text, HasSubstr("AppSystemPowerOff - command error : 12\n"));
    EXPECT_THAT(text, Not(HasSubstr("AppPlayStopWait")));
    EXPECT_EQ(g_tarskInfo.powerStatus, 1);
    EXPECT_EQ(BootRecords().size(), before);
}

TEST_F(PowerOff, QuickPowerOffWhileStoppedCutsThePowerWithTheStopTypesRecord)
{
    struct Case {
        int type;
        const char* record;
    };
    // The stop type decides the record alone. The command handed back is the DC-out one for all
    // four, even for type 18, whose record reads as a reset.
    const Case cases[] = {{20, "OFF-DC OUT"}, {8, "OFF-KEY"}, {19, "OFF-ACC OUT"}, {18, "RESET-DRIVE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        StartLogDriver();
        AppStateCycleReset();
        const size_t before = BootRecords().size();
        cap_.Take();
        // Filled with -2, which no test expects as a command, so a call that leaves out alone can
        // be told from one that writes to it.
        AppPowerCommand out{-2, -2};
        EXPECT_EQ(AppQuickPowerOff(1, 0, c.type, &out), 1);
        EXPECT_EQ(out.command, MICOM_CMD_DCOUT_POWER_OFF);
        EXPECT_EQ(out.subtype, 0);
        EXPECT_EQ(g_app.quickPowerOff, 1);
        const std::string text = cap_.Take();
        EXPECT_THAT(text, HasSubstr("Quick Power Off - Noti:1, Record:0, Type:" + std::to_string(c.type) + "\n"));
        EXPECT_THAT(text, HasSubstr("\t  End Of Zurirevo Application(Quick Off-" + std::to_string(c.type) + ")\t\n"));
        EXPECT_THAT(text, HasSubstr("Bye-Bye\n"));
        EXPECT_LT(text.find("End Of Zurirevo"), text.find("Bye-Bye"));
        // Written before the end and again at it; the first one ends the run.
        EXPECT_EQ(Pushed(text, c.record), 2u) << text;
        const std::vector<std::string> records = BootRecords();
        // Two pushes but one kept record: the first one ended the run.
        ASSERT_EQ(records.size(), before + 1);
        EXPECT_EQ(records.back().rfind(c.record, 0), 0u) << records.back();
        EXPECT_THAT(text, Not(HasSubstr("Encoder stop is not finished")));
    }

    // In factory mode nothing goes to the boot log; a pending stop gives way.
    StartLogDriver();
    AppStateCycleReset();
    g_app.factoryMode = 1;
    // A stop still waiting for the recorder, which the DC-out request below overrides: it logs
    // that, clears the pending type and powers off.
    g_app.stopRequestType = APP_STOP_ACC_OFF;
    const size_t before = BootRecords().size();
    cap_.Take();
    AppPowerCommand out{-2, -2};
    EXPECT_EQ(AppQuickPowerOff(1, 0, APP_STOP_DC_OUT, &out), 1);
    EXPECT_EQ(out.command, MICOM_CMD_DCOUT_POWER_OFF);
    const std::string text = cap_.Take();
    EXPECT_THAT(text, HasSubstr("Encoder stop is not finished. But power off is first. Goto power off.\n"));
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_NONE);
    EXPECT_THAT(text, Not(HasSubstr("OFF-DC OUT")));
    EXPECT_EQ(BootRecords().size(), before);
}

TEST_F(PowerOff, QuickPowerOffWhileRecordingAsksTheRecorderToStopFirst)
{
    const size_t before = BootRecords().size();
    // Empties the recorder's queue, so that the stop message found later comes from this call.
    TakeIpc(IPC_MSG_TYPE_QUONTA);
    AppPowerCommand out{-2, -2};
    // The answer 0 means the unit has to stay on until the recorder reports that it has stopped;
    // the type waits in stopRequestType. The boot-log record is written already at this point, so
    // it is on the card even if the supply fails during the stop.
    EXPECT_EQ(AppQuickPowerOff(1, 1, APP_STOP_DC_OUT, &out), 0);
    EXPECT_EQ(out.command, -2) << "out is left alone";
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_DC_OUT);
    const std::vector<int> ids = Ids(TakeIpc(IPC_MSG_TYPE_QUONTA));
    EXPECT_THAT(ids, testing::Contains(IPC_MSG_ID_QUONTA_ENCODING_POWEROFF_STOP));
    const std::string text = cap_.Take();
    EXPECT_THAT(text, HasSubstr("AppRecordStop start. lcd:0, audio:0, notification:1"));
    EXPECT_THAT(text, HasSubstr("AppPowerOffPlayStopWait - Mute:0\n"));
    EXPECT_THAT(text, Not(HasSubstr("Bye-Bye")));
    EXPECT_EQ(BootRecords().size(), before + 1);
    EXPECT_EQ(LastBootRecord().rfind("OFF-DC OUT", 0), 0u);

    // The recorder's stopped report then ends the unit without a second announcement.
    cap_.Take();
    // Done by hand here, as the pending type has to be gone before the second call or it would
    // count as an unfinished stop.
    g_app.stopRequestType = APP_STOP_NONE;
    // No notification and no recording, so it ends at once. The command is not wanted and out may
    // be null.
    EXPECT_EQ(AppQuickPowerOff(0, 0, APP_STOP_DC_OUT, nullptr), 1);
    EXPECT_THAT(cap_.Take(), HasSubstr("Bye-Bye\n"));
}

TEST_F(PowerOff, QuickPowerOffOfAnotherStopTypeOnlyPrepares)
{
    const size_t before = BootRecords().size();
    AppPowerCommand out{-2, -2};
    // The answer 1 says nothing has to be stopped, but no command is filled in and no record is
    // written. The caller has to name its own power command for such a type.
    EXPECT_EQ(AppQuickPowerOff(0, 0, APP_STOP_HIGH_TEMP, &out), 1);
    EXPECT_EQ(out.command, -2);
    EXPECT_EQ(g_app.quickPowerOff, 0) << "no announcement";
    const std::string text = cap_.Take();
    EXPECT_THAT(text, HasSubstr("Quick Power Off - Noti:0, Record:0, Type:14\n"));
    EXPECT_THAT(text, Not(HasSubstr("Bye-Bye")));
    EXPECT_THAT(text, Not(HasSubstr("AppRecordStop")));
    EXPECT_EQ(BootRecords().size(), before);
}

TEST_F(PowerOff, LeavingGuiStatesAllowsPromptsAgain)
{
    g_tarskInfo.playEnter = 1;
    g_tarskInfo.settingEnter = 1;
    // Both flags are cleared in one call, each with its own line. The delay is printed in both.
    AppExitGuiState(3);
    EXPECT_EQ(g_tarskInfo.playEnter, 0);
    EXPECT_EQ(g_tarskInfo.settingEnter, 0);
    const std::string text = cap_.Take();
    EXPECT_THAT(text, HasSubstr("Gui status is play(delay:3). Exit play.\n"));
    EXPECT_THAT(text, HasSubstr("Gui status is setting(delay:3). Exit setting.\n"));
    // With both flags already 0 the call has nothing to leave and logs nothing.
    AppExitGuiState(0);
    EXPECT_THAT(cap_.Take(), Not(HasSubstr("Gui status")));
}

}  // namespace
