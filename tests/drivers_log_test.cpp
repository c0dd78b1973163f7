// The log driver on the simulated card: the boot log as the core calls it
// (creation, the record window, the off latch, the event texts, damaged
// files, protection), the six sensor logs with their opening, pushed and
// closing lines, the voltage and temperature thread, and the G-sensor and
// GPS drivers writing through it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "battery.h"
#include "gps.h"
#include "gps_peer.h"
#include "gsensor.h"
#include "log_capture.h"
#include "log_driver.h"
#include "sandbox.h"
#include "settings.h"
#include "system_msg.h"
#include "temp.h"
#include "text_order.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr int kMsgKey = 47234723;
const char kDir[] = "/mnt/mmc/CONFIG/";
// A line's text after its "[YYYY/MM/DD-hh:mm:ss]" stamp, or the whole line
// marked when it has none.
std::string After(const std::string& line)
{
    const bool stamped = bbtest::HasShape(line.substr(0, 21), "[dddd/dd/dd-dd:dd:dd]");
    return stamped ? line.substr(21) : "(no stamp) " + line;
}

// The lines of a log file, each with its line end.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        out.push_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}

// How many descriptors of this process name the file.
int DescriptorsOn(const std::string& hostPath)
{
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    while (dirent* e = readdir(d)) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t len = readlink(link.c_str(), target, sizeof target - 1);
        if (len <= 0) continue;
        target[len] = '\0';
        if (hostPath == target) ++n;
    }
    closedir(d);
    return n;
}

class LogDriver : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("BB_DEBUG_LOG", "3", 1);
        SystemMessageInit(kMsgKey, "log-test");
        SystemMessageClear(0);
        SettingResetForTest();
        sb_.write(std::string(kDir) + BOOT_LOG_SWITCH_FILE, "");
    }
    void TearDown() override
    {
        log_.reset();
        temp_.reset();
        battery_.reset();
        unsetenv("BB_DEBUG_LOG");
        SystemMessageRemove();
    }

    // A driver without its thread, with a temperature driver reading 45 C
    // and no battery driver (0.0 V).
    CLog& Make()
    {
        temp_.reset(new CTemp(DRIVER_ID_TEMP, "Temp Driver", nullptr, false));
        for (int i = 0; i <= CTemp::kSamples; ++i) temp_->Poll();
        log_.reset(new CLog(DRIVER_ID_LOG, "Log Driver", nullptr, temp_.get(), false, &info_));
        return *log_;
    }
    // The battery driver's own thread on the board, once it has a voltage.
    CBattery* Battery()
    {
        battery_.reset(new CBattery(DRIVER_ID_BATTERY, "Battery Driver"));
        battery_->SetParkMode(0);
        battery_->Enable();
        EXPECT_TRUE(bbtest::WaitFor([&] { return battery_->GetVoltage() > 0.0f; }, std::chrono::seconds(30)));
        return battery_.get();
    }
    // The next start of the unit: a new driver on the same card.
    CLog& Restart()
    {
        log_.reset(new CLog(DRIVER_ID_LOG, "Log Driver", nullptr, temp_.get(), false, &info_));
        return *log_;
    }
    std::string File(const std::string& name) const { return sb_.read(kDir + name); }
    std::string Boot() const { return File(BOOT_LOG_FILE); }
    static std::string Record(const std::string& image, int n)
    {
        return image.substr(size_t(n) * BOOT_LOG_RECORD_SIZE, BOOT_LOG_RECORD_SIZE);
    }
    static std::string Header(int count)
    {
        char h[8];
        std::snprintf(h, sizeof h, "%04d", count);
        return h + std::string(44, ' ') + "\r\n";
    }
    // A record as the driver writes it: the line, zero bytes up to 50.
    static std::string Padded(const std::string& text)
    {
        std::string r = text.substr(0, BOOT_LOG_RECORD_SIZE);
        r.resize(BOOT_LOG_RECORD_SIZE, '\0');
        return r;
    }
    // The record's text after its time stamp, as far as it goes.
    static std::string Text(const std::string& record)
    {
        const std::string t = record.substr(22);
        return t.substr(0, t.find('\0'));
    }
    int Enable()
    {
        int boots = 0, offs = 0;
        return log_->BootEnable(1, 0, &boots, &offs);
    }

    bbtest::Sandbox sb_;
    bbtest::LogCapture cap_;
    TARSK_INFO info_{};
    std::unique_ptr<CBattery> battery_;
    std::unique_ptr<CTemp> temp_;
    std::unique_ptr<CLog> log_;
};

TEST(BootLogText, EveryCodeIs26CharactersWithTwoDigitVoltsAndThreeDigitDegrees)
{
    char text[64];
    for (int type = 0; type <= 31; ++type) {
        const bool valid = BootLogText(type, 0x12, 12.5f, 45, 1, text, sizeof text);
        EXPECT_EQ(valid, type != 16 && type != 17) << type;
        EXPECT_EQ(std::string(text).size(), 26u) << type << ": '" << text << "'";
    }
    struct Case {
        int type, value;
        float volt;
        int celsius, channels;
        const char* text;  // null: invalid
    } cases[] = {
        {0, 0, 12.46f, 45, 2, "BOOT 12.5V 045`C 2CH      "},
        {3, 0, 9.8f, 45, 1, "DRIVE TO PARK 9.8V 045`C "},  // a one-digit voltage: 25 characters
        {31, 0, 13.0f, -5, 1, "SLEEP IN 13.0V -05`C      "},
        {18, 0x12, 0, 0, 1, "START-ERROR:0012          "},
        {18, 0, 0, 0, 1, "START-ERROR               "},
        {18, -1, 0, 0, 1, "START-ERROR               "},
        {20, 0, 0, 0, 1, "ENC-ERROR(0000)           "},
        {20, -1, 0, 0, 1, "ENC-ERROR                 "},
        {21, 0xabc, 0, 0, 1, "SIG-ERROR(0abc)           "},
        {23, 11, 0, 0, 1, "BB-ERROR(000b)            "},
        {24, -3, 0, 0, 1, "GUI-ERROR                 "},
        {25, 7, 0, 0, 1, "FORMAT                    "},
        {16, 0, 0, 0, 1, nullptr},
        {17, 0, 0, 0, 1, nullptr},
        {32, 0, 0, 0, 1, nullptr},
        {-1, 0, 0, 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        const bool valid = BootLogText(c.type, c.value, c.volt, c.celsius, c.channels, text, sizeof text);
        EXPECT_EQ(valid, c.text != nullptr) << c.type;
        EXPECT_EQ(std::string(text), c.text ? c.text : "UNKNOWN                   ") << c.type;
    }
}

TEST_F(LogDriver, ANewBootLogIsCreatedWholeAndTakesItsBootRecord)
{
    CLog& log = Make();
    EXPECT_THAT(cap_.Text(), HasSubstr("[Log Driver] Log Driver, ID:20, Dbg:3, Kmsg:0, LogSize:49152, LogMax:800\n"));
    EXPECT_EQ(log.PollInterval(), 10000);
    // Created while the boot log is not switched on: the file holds count 0
    // and no record, the boot record is only printed.
    int boots = 7, offs = 7;
    ASSERT_EQ(log.CreatBootLog(1, 0, &boots, &offs), 1);
    std::string image = Boot();
    ASSERT_EQ(image.size(), size_t(BOOT_LOG_SIZE));
    EXPECT_EQ(Record(image, 0), Header(0));
    EXPECT_EQ(image.substr(BOOT_LOG_RECORD_SIZE), std::string(BOOT_LOG_SIZE - BOOT_LOG_RECORD_SIZE, '\0'));
    EXPECT_THAT(cap_.Text(), HasSubstr("[BOOT LOG] /mnt/mmc/CONFIG/boot.log create\n"));
    EXPECT_THAT(cap_.Text(), HasSubstr("[BOOT LOG] total count:0, bootCount:7, offCount:7\n"));

    // Through the switch file, as the card check calls it.
    std::remove(sb_.path(std::string(kDir) + BOOT_LOG_FILE).c_str());
    cap_.Take();
    ASSERT_EQ(Enable(), 1);
    EXPECT_EQ(log.IsBootEnable(), 1);
    EXPECT_EQ(log.IsBootLogReady(), 1);
    image = Boot();
    ASSERT_EQ(image.size(), size_t(BOOT_LOG_SIZE));
    EXPECT_EQ(Record(image, 0), Header(1));
    const std::string boot = Record(image, 1);
    EXPECT_NE(After(boot).find("(no stamp)"), 0u) << boot;
    EXPECT_EQ(boot.substr(21), std::string(" BOOT 0.0V 045`C 1CH      \r\n") + '\0');
    EXPECT_EQ(image.substr(2 * BOOT_LOG_RECORD_SIZE), std::string(BOOT_LOG_SIZE - 2 * BOOT_LOG_RECORD_SIZE, '\0'));
    const std::string out = cap_.Text();
    EXPECT_THAT(out, HasSubstr("Boot Log /mnt/mmc/CONFIG/bootlog.txt open. Enable(1)\n"));
    EXPECT_THAT(out, HasSubstr("\n\n[BOOT LOG(0)] " + boot.substr(0, 49) + "\n"));
    EXPECT_THAT(out, HasSubstr("[BOOT LOG] save:" + boot.substr(0, 49)));

    // Without the switch file the boot log stays off.
    std::remove(sb_.path(std::string(kDir) + BOOT_LOG_SWITCH_FILE).c_str());
    cap_.Take();
    EXPECT_EQ(Restart().BootEnable(1, 0, nullptr, nullptr), 0);
    EXPECT_EQ(log_->IsBootEnable(), 0);
    EXPECT_THAT(
        cap_.Text(),
        HasSubstr("Boot Log /mnt/mmc/CONFIG/bootlog.txt open. Disable(0). error:2(No such file or directory)\n"));
    log_->BootLogPush(0, BOOT_LOG_DRIVE_ON, 0);
    EXPECT_THAT(cap_.Text(), HasSubstr("BootLogPush Error. Boot Log is not ready\n"));
}

TEST_F(LogDriver, EventsAppendAndTheNextStartCountsBootsAndPowerOffs)
{
    Make();
    ASSERT_EQ(Enable(), 1);
    log_->BootLogPush(0, BOOT_LOG_DRIVE_ON, 0);
    log_->BootLogPush(0, BOOT_LOG_START_ERROR, 0x12);
    log_->BootLogPush(0, BOOT_LOG_START_ERROR, 0);
    log_->BootLogPush(0, BOOT_LOG_DRIVE_TO_PARK, 0);
    log_->BootLogPush(1, BOOT_LOG_OFF_KEY, 0);
    std::string image = Boot();
    EXPECT_EQ(Record(image, 0), Header(6));
    const char* texts[] = {"BOOT 0.0V 045`C 1CH      \r\n",  "DRIVE ON                  \r\n",
                           "START-ERROR:0012          \r\n", "START-ERROR               \r\n",
                           "DRIVE TO PARK 0.0V 045`C \r\n",  "OFF-KEY                   \r\n"};
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(Text(Record(image, i)), texts[i - 1]) << i;
    // A 25-character text: the record's last byte stays zero.
    EXPECT_EQ(Record(image, 5)[48], '\n');
    EXPECT_EQ(Record(image, 5)[49], '\0');

    // The next start reads the count and counts BOOT and OFF- records.
    Restart();
    int boots = 0, offs = 0;
    ASSERT_EQ(log_->BootEnable(1, 0, &boots, &offs), 1);
    EXPECT_EQ(boots, 1);
    EXPECT_EQ(offs, 1);
    EXPECT_THAT(cap_.Text(), HasSubstr("[BOOT LOG] /mnt/mmc/CONFIG/boot.log exist\n"));
    EXPECT_THAT(cap_.Text(), HasSubstr("[BOOT LOG] total count:6, bootCount:1, offCount:1\n"));
    image = Boot();
    EXPECT_EQ(Record(image, 0), Header(7));
    EXPECT_EQ(Text(Record(image, 6)), texts[5]);
    EXPECT_EQ(Text(Record(image, 7)), texts[0]);
    // Without the count flag the outputs are left alone.
    Restart();
    boots = offs = -1;
    ASSERT_EQ(log_->BootEnable(0, 0, &boots, &offs), 1);
    EXPECT_EQ(boots, -1);
    EXPECT_EQ(offs, -1);
}

TEST_F(LogDriver, AfterTheFirstEventThatEndsTheRunTheFileStaysAsItIs)
{
    Make();
    ASSERT_EQ(Enable(), 1);
    log_->BootLogPush(1, BOOT_LOG_RESET_DRIVE, 0);
    const std::string kept = Boot();
    EXPECT_EQ(Record(kept, 0), Header(2));
    cap_.Take();
    log_->BootLogPush(0, BOOT_LOG_DRIVE_ON, 0);
    log_->BootLogPush(1, BOOT_LOG_OFF_DC_OUT, 0);
    log_->BootLogPush(0, 16, 0);
    EXPECT_EQ(Boot(), kept);
    const std::string out = cap_.Text();
    EXPECT_THAT(out, HasSubstr("] DRIVE ON                  \r\n\n"));
    EXPECT_THAT(out, HasSubstr("] OFF-DC OUT                \r\n\n"));
    EXPECT_THAT(out, HasSubstr("Boot Log Type is invalid(16):UNKNOWN                   \n"));
    EXPECT_THAT(out, Not(HasSubstr("save:")));
    // The next start writes again.
    Restart();
    ASSERT_EQ(Enable(), 1);
    EXPECT_EQ(Record(Boot(), 0), Header(3));
}

TEST_F(LogDriver, The801stEventDropsTheOldestRecord)
{
    // A full boot log of numbered records.
    std::string image = Header(800);
    for (int i = 1; i <= 800; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "[2024/01/01-00:00:00] EVENT %03d                \r\n", i);
        image += Padded(text);
    }
    image.resize(BOOT_LOG_SIZE, '\0');
    sb_.write(std::string(kDir) + BOOT_LOG_FILE, image);
    Make();
    ASSERT_EQ(Enable(), 1);
    const std::string after = Boot();
    ASSERT_EQ(after.size(), size_t(BOOT_LOG_SIZE));
    EXPECT_EQ(Record(after, 0), Header(800));
    EXPECT_EQ(Record(after, 1), Record(image, 2));
    EXPECT_EQ(Record(after, 799), Record(image, 800));
    EXPECT_EQ(Text(Record(after, 800)), "BOOT 0.0V 045`C 1CH      \r\n");
    EXPECT_EQ(after.substr(801 * BOOT_LOG_RECORD_SIZE), image.substr(801 * BOOT_LOG_RECORD_SIZE));
    log_->BootLogPush(0, BOOT_LOG_PARK_ON, 0);
    EXPECT_EQ(Record(Boot(), 0), Header(800));
    EXPECT_EQ(Record(Boot(), 1), Record(image, 3));
    EXPECT_EQ(Text(Record(Boot(), 800)), "PARK ON                   \r\n");
}

TEST_F(LogDriver, ADamagedHeaderStartsANewBootLog)
{
    for (const char* header : {"9999", "abcd", "-001", "0801", "12 4", ""}) {
        std::string image = std::string(header) + std::string(46, ' ');
        image.resize(BOOT_LOG_SIZE, 'x');
        sb_.write(std::string(kDir) + BOOT_LOG_FILE, image);
        Make();
        cap_.Take();
        ASSERT_EQ(Enable(), 1) << header;
        const std::string after = Boot();
        ASSERT_EQ(after.size(), size_t(BOOT_LOG_SIZE)) << header;
        EXPECT_EQ(Record(after, 0), Header(1)) << header;
        EXPECT_EQ(Text(Record(after, 1)), "BOOT 0.0V 045`C 1CH      \r\n") << header;
        EXPECT_EQ(after.substr(2 * BOOT_LOG_RECORD_SIZE), std::string(BOOT_LOG_SIZE - 2 * BOOT_LOG_RECORD_SIZE, '\0'))
            << header;
        EXPECT_THAT(cap_.Text(), HasSubstr("[BOOT LOG] /mnt/mmc/CONFIG/boot.log header is damaged. new boot log\n"))
            << header;
    }
}

TEST_F(LogDriver, ABootLogRemovedMeanwhileIsMadeAgainWithItsCount)
{
    Make();
    ASSERT_EQ(Enable(), 1);
    log_->BootLogPush(0, BOOT_LOG_DRIVE_ON, 0);
    ASSERT_EQ(std::remove(sb_.path(std::string(kDir) + BOOT_LOG_FILE).c_str()), 0);
    log_->BootLogPush(0, BOOT_LOG_WIFI_IN, 0);
    const std::string image = Boot();
    ASSERT_EQ(image.size(), size_t(BOOT_LOG_SIZE));
    EXPECT_EQ(Record(image, 0), Header(3));
    EXPECT_EQ(Text(Record(image, 2)), "DRIVE ON                  \r\n");
    EXPECT_EQ(Text(Record(image, 3)), "WIFI IN                   \r\n");
    // A card folder that cannot take the file: the save gives up.
    ASSERT_EQ(std::remove(sb_.path(std::string(kDir) + BOOT_LOG_FILE).c_str()), 0);
    ASSERT_EQ(std::system(("rm -rf '" + sb_.path("/mnt/mmc/CONFIG") + "'").c_str()), 0);
    cap_.Take();
    log_->BootLogPush(0, BOOT_LOG_WIFI_OUT, 0);
    EXPECT_THAT(cap_.Text(), HasSubstr("[BOOT LOG] /mnt/mmc/CONFIG/boot.log create failed errno(2)\n"));
    EXPECT_THAT(cap_.Text(), HasSubstr("[BOOT LOG] save failed"));
    EXPECT_FALSE(sb_.exists(std::string(kDir) + BOOT_LOG_FILE));
}

TEST_F(LogDriver, ProtectSkipsEveryOpenPushCloseAndSave)
{
    Make();
    ASSERT_EQ(Enable(), 1);
    log_->GpsEnable();
    const std::string boot = Boot(), gps = File("gpslog.txt");
    cap_.Take();
    log_->LogProtect(1);
    EXPECT_EQ(log_->GetProtect(), 1);
    log_->CO2Enable();
    log_->VoltageEnable();
    log_->TemperatureEnable();
    log_->GSensorEnable();
    log_->OBDEnable();
    EXPECT_EQ(log_->IsCO2Enable() + log_->IsVoltageEnable() + log_->IsTemperatureEnable() + log_->IsGSensorEnable() +
                  log_->IsOBDEnable(),
              0);
    log_->GpsLogPush("$GPRMC,1*00\r\n");
    log_->GSensorLogPush(0.1f, 0.2f, 0.3f);
    log_->LogClose();
    log_->BootLogPush(0, BOOT_LOG_FORMAT, 0);
    EXPECT_EQ(log_->BootEnable(1, 0, nullptr, nullptr), 0);
    EXPECT_EQ(log_->CreatBootLog(1, 0, nullptr, nullptr), 0);
    const std::string out = cap_.Text();
    for (const char* line :
         {"\n\n LogProtect(1)\n\n", "[BOOT LOG] CO2Enable protect\n", "[BOOT LOG] VoltageEnable protect\n",
          "[BOOT LOG] TemperatureEnable protect\n", "[BOOT LOG] GSensorEnable protect\n",
          "[BOOT LOG] OBDEnable protect\n", "GPS Log is not enable. push data:$GPRMC,1*00\r\n\n",
          "GSensor Log is not enable\n", "[BOOT LOG] LogClose protect\n", "] FORMAT                    \r\n\n",
          "[BOOT LOG] BootEnable protect\n", "[BOOT LOG] CreatBootLog protect\n"})
        EXPECT_THAT(out, HasSubstr(line));
    EXPECT_THAT(out, HasSubstr("\n\n[BOOT LOG(1)] "));
    EXPECT_EQ(Boot(), boot);
    EXPECT_EQ(File("gpslog.txt"), gps);
    EXPECT_FALSE(sb_.exists(std::string(kDir) + "co2log.txt"));
    // Opened under protection, the GPS log is off too, and its pushes lost.
    log_->GpsEnable();
    EXPECT_THAT(cap_.Text(), HasSubstr("[BOOT LOG] GpsEnable protect\n"));
    EXPECT_EQ(log_->IsGpsEnable(), 0);
    log_->LogProtect(0);
    log_->GpsLogPush("$GPGSA,2*00\r\n");
    EXPECT_EQ(File("gpslog.txt"), gps);
}

// The six sensor logs: the lines each gets from opening to closing.
TEST_F(LogDriver, EachSensorLogOpensTakesItsLinesAndCloses)
{
    Make();
    log_->GpsEnable();
    log_->CO2Enable();
    log_->GSensorEnable();
    log_->OBDEnable();
    log_->GpsLogPush("$GPRMC,081836.00,A*3C\r\n");
    log_->CO2LogPush("$TPS,612\r\n");
    log_->GSensorLogPush(0.5f, -0.25f, 1.0f);
    log_->GSensorLogPushRaw(1, 2, 3, 4, 5, 6, 7, 8, 9);
    log_->GSensorLogPushText("EVT", 10, 20, 30, 0.1f, 0.2f, 0.3f);
    log_->OBDLogPush("OBD+SBR+MES=12,800\r\n");
    EXPECT_EQ(log_->IsLogEnabled(), 1);
    log_->LogClose();
    EXPECT_EQ(log_->IsLogEnabled(), 0);
    EXPECT_EQ(log_->IsGpsEnable() + log_->IsCO2Enable() + log_->IsGSensorEnable() + log_->IsOBDEnable(), 0);

    struct Case {
        const char* file;
        const char* label;
        std::vector<std::string> lines;  // between Start and End, after the stamp
    } cases[] = {
        {"gpslog.txt", "GPS", {",$GPRMC,081836.00,A*3C\r\n"}},
        {"co2log.txt", "CO2", {",$TPS,612\r\n"}},
        {"gsensorlog.txt",
         "GSensor",
         {",X:0.500,Y:-0.250,Z:1.000\r\n", ",X:1 2 3, Y:4 5 6, Z:7 8 9\r\n",
          ", EVT : x:10,y:20,z:30(x:0.10,y:0.20,z:0.30\r\n"}},
        {"obdlog.txt", "OBD", {",OBD+SBR+MES=12,800\r\n"}},
    };
    const std::string out = cap_.Text();
    for (const Case& c : cases) {
        const std::vector<std::string> lines = Lines(File(c.file));
        ASSERT_EQ(lines.size(), c.lines.size() + 2) << c.file << ":\n" << File(c.file);
        EXPECT_EQ(After(lines.front()), " Start\r\n");
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(After(lines[i + 1]), c.lines[i]) << c.file;
        EXPECT_EQ(After(lines.back()), " End\r\n");
        const std::string label = c.label;
        EXPECT_THAT(out, HasSubstr(label + " Log /mnt/mmc/CONFIG/" + c.file + " open. Enable(1)\n"));
        EXPECT_THAT(out, HasSubstr(label + " Log start - " + lines.front()));
        EXPECT_THAT(out, HasSubstr(label + " Log push data:" + lines[1]));
    }
    EXPECT_THAT(out, HasSubstr("LogClose. GPS:1, Voltage:0, Temp:0, Boot:0, Gsensor:1, OBD:1\n"));

    // Closed, a push says so; a log that cannot be opened says why.
    cap_.Take();
    log_->OBDLogPush("x\r\n");
    log_->CO2LogPush("$TPS,1\r\n");
    ASSERT_EQ(chmod(sb_.path("/mnt/mmc/CONFIG").c_str(), 0555), 0);
    log_->VoltageEnable();
    ASSERT_EQ(chmod(sb_.path("/mnt/mmc/CONFIG").c_str(), 0755), 0);
    const std::string later = cap_.Text();
    EXPECT_THAT(later, HasSubstr("OBD Log is not enable\n"));
    EXPECT_THAT(later, HasSubstr("CO2 Log is not enable. push data:$TPS,1\r\n\n"));
    if (geteuid() != 0) {
        // (root writes into a read-only folder)
        EXPECT_THAT(later, HasSubstr("Voltage Log /mnt/mmc/CONFIG/voltagelog.txt open. Disable(0). error:13(Permission "
                                     "denied)\n"));
        EXPECT_EQ(log_->IsVoltageEnable(), 0);
    }
}

TEST_F(LogDriver, AnOpenCO2LogAloneStaysOpenThroughLogClose)
{
    Make();
    log_->CO2Enable();
    EXPECT_EQ(log_->IsLogEnabled(), 0);
    cap_.Take();
    log_->LogClose();
    EXPECT_THAT(cap_.Text(), Not(HasSubstr("LogClose.")));
    EXPECT_EQ(log_->IsCO2Enable(), 1);
    log_->CO2LogPush("$TPS,700\r\n");
    const std::vector<std::string> lines = Lines(File("co2log.txt"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(After(lines[1]), ",$TPS,700\r\n");
}

TEST_F(LogDriver, ALogOpenedAgainKeepsOneDescriptor)
{
    Make();
    const std::string path = sb_.path(std::string(kDir) + "gpslog.txt");
    log_->GpsEnable();
    log_->GpsEnable();
    EXPECT_EQ(DescriptorsOn(path), 1);
    // Switched off under protection and opened again afterwards.
    log_->LogProtect(1);
    log_->GpsEnable();
    log_->LogProtect(0);
    log_->GpsEnable();
    EXPECT_EQ(DescriptorsOn(path), 1);
    EXPECT_EQ(Lines(File("gpslog.txt")).size(), 3u) << "a Start line at every open";
    // Removed and made anew (a log started afresh by the card check): the
    // next open writes into the new file.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    sb_.write(std::string(kDir) + "gpslog.txt", "");
    log_->GpsEnable();
    log_->GpsLogPush("$GPGSA,A,3*00\r\n");
    EXPECT_EQ(DescriptorsOn(path), 1);
    EXPECT_EQ(Lines(File("gpslog.txt")).size(), 2u) << File("gpslog.txt");
    log_->LogClose();
    EXPECT_EQ(DescriptorsOn(path), 0);
    // A text too long for a line is cut to fit it.
    log_->GpsEnable();
    log_->GpsLogPush(std::string(400, 'n').c_str());
    const std::vector<std::string> lines = Lines(File("gpslog.txt"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4].size(), size_t(LOG_LINE_SIZE - 1));
    EXPECT_EQ(After(lines[4]), "," + std::string(LOG_LINE_SIZE - 1 - 22, 'n'));
}

TEST_F(LogDriver, VoltageAndTemperatureLinesAreOneLineEach)
{
    CBattery* battery = Battery();
    ASSERT_GT(battery->GetVoltage(), 0.0f);
    temp_.reset(new CTemp(DRIVER_ID_TEMP, "Temp Driver", nullptr, false));
    for (int i = 0; i <= CTemp::kSamples; ++i) temp_->Poll();
    info_.memInfo[0] = 300;
    info_.memInfo[1] = 1000;
    info_.memInfo[2] = 7;
    info_.memInfo[3] = 5;
    log_.reset(new CLog(DRIVER_ID_LOG, "Log Driver", battery, temp_.get(), false, &info_));
    log_->VoltageEnable();
    log_->TemperatureEnable();
    log_->Cycle();
    EXPECT_EQ(Lines(File("voltagelog.txt")).size(), 1u) << "the driver is disabled";
    log_->Enable();
    log_->Cycle();
    // Before the system monitor's first pass the memory total is 0.
    info_.memInfo[1] = 0;
    log_->Cycle();
    std::vector<std::string> volt = Lines(File("voltagelog.txt"));
    std::vector<std::string> temp = Lines(File("templog.txt"));
    ASSERT_EQ(volt.size(), 3u);
    ASSERT_EQ(temp.size(), 3u);
    // The ADC text goes in without the line end sysfs gives it.
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(After(volt[i]), ",12.0 V, ADC:1549\r\n");
    EXPECT_EQ(After(temp[1]), ",TEMP:045'C, CPU:000'C, ISP:000'C LCD:0, Mem:030%, Cpu:012%  \r\n");
    EXPECT_EQ(After(temp[2]), ",TEMP:045'C, CPU:000'C, ISP:000'C LCD:0, Mem:000%, Cpu:012%  \r\n");
    log_->Destroy();
    EXPECT_EQ(After(Lines(File("templog.txt")).back()), " End\r\n");
}

// The real thread: after its 10 s wait a voltage and a temperature line.
TEST_F(LogDriver, TheThreadWritesAVoltageAndATemperatureLineEveryTenSeconds)
{
    CBattery* battery = Battery();
    ASSERT_GT(battery->GetVoltage(), 0.0f);
    temp_.reset(new CTemp(DRIVER_ID_TEMP, "Temp Driver", nullptr, false));
    for (int i = 0; i <= CTemp::kSamples; ++i) temp_->Poll();
    log_.reset(new CLog(DRIVER_ID_LOG, "Log Driver", battery, temp_.get()));
    log_->VoltageEnable();
    log_->TemperatureEnable();
    log_->Enable();
    ASSERT_TRUE(bbtest::WaitFor(
        [&] { return Lines(File("voltagelog.txt")).size() >= 2 && Lines(File("templog.txt")).size() >= 2; },
        std::chrono::seconds(60)));
    log_.reset();  // Destroy: the closing lines
    for (const char* file : {"voltagelog.txt", "templog.txt"}) {
        const std::vector<std::string> lines = Lines(File(file));
        ASSERT_GE(lines.size(), 3u) << file;
        const std::string body = lines[1].substr(21);
        EXPECT_EQ(body.find('\n'), body.size() - 1) << file << ": " << lines[1];
        EXPECT_EQ(body.find('\r'), body.size() - 2) << file << ": " << lines[1];
        // Written a whole wait after the opening line.
        struct tm start {
        }, first{};
        ASSERT_TRUE(strptime(lines[0].c_str(), "[%Y/%m/%d-%H:%M:%S]", &start));
        ASSERT_TRUE(strptime(lines[1].c_str(), "[%Y/%m/%d-%H:%M:%S]", &first));
        EXPECT_GE(difftime(mktime(&first), mktime(&start)), 9.0) << lines[0] << lines[1];
        EXPECT_EQ(After(lines.back()), " End\r\n");
    }
    EXPECT_THAT(cap_.Text(), HasSubstr("[Log Driver] end Thread\n"));
}

TEST_F(LogDriver, TheBootOnOffCountTakes128BytesOfAnExistingFile)
{
    Make();
    log_->SaveBootOnOffCount("12,34\n");
    EXPECT_FALSE(sb_.exists(std::string(kDir) + BOOT_ONOFF_COUNT_FILE));
    sb_.write(std::string(kDir) + BOOT_ONOFF_COUNT_FILE, std::string(200, 'x'));
    log_->SaveBootOnOffCount("12,34\n");
    std::string expected = "12,34\n";
    expected.resize(128, '\0');
    EXPECT_EQ(File(BOOT_ONOFF_COUNT_FILE), expected + std::string(72, 'x'));
    EXPECT_THAT(cap_.Text(), HasSubstr("[BOOT LOG] save:12,34\n"));
}

// The G-sensor driver writes every sample while its log is on; a shock
// shows in the lines.
TEST_F(LogDriver, TheGsensorLogGetsTheSamplesOfAShock)
{
    Make();
    log_->GSensorEnable();
    CGsensor gsensor(DRIVER_ID_GSENSOR, "Gsensor Driver");
    gsensor.SetLog(log_.get());
    gsensor.SetLogEnable(1);
    gsensor.Enable();
    // The window fills for a second before the first line.
    ASSERT_TRUE(bbtest::WaitFor([&] { return Lines(File("gsensorlog.txt")).size() >= 3; }, std::chrono::seconds(30)));
    std::string out;
    ASSERT_EQ(sb_.run("bbsim", {"shock", "1.0", "--hold", "1", "--axis", "x"}, &out), 0) << out;
    gsensor.SetLogEnable(0);
    gsensor.Destroy();
    const std::vector<std::string> lines = Lines(File("gsensorlog.txt"));
    // The chip's axes in the driver's order: the lines before the shock
    // hold the rest values; during it one axis swings by 0.5 g each way.
    std::vector<std::array<float, 3>> samples;
    for (size_t i = 1; i < lines.size(); ++i) {
        float x = 0, y = 0, z = 0;
        char end[3] = "";
        ASSERT_EQ(std::sscanf(After(lines[i]).c_str(), ",X:%f,Y:%f,Z:%f%2c", &x, &y, &z, end), 4) << lines[i];
        ASSERT_EQ(std::string(end, 2), "\r\n") << lines[i];
        samples.push_back({x, y, z});
    }
    ASSERT_FALSE(samples.empty());
    const std::array<float, 3> rest = samples.front();
    EXPECT_FLOAT_EQ(std::fabs(rest[0]) + std::fabs(rest[1]) + std::fabs(rest[2]), 1.0f) << "1 g at rest";
    int shaken = 0;
    for (const auto& s : samples) {
        float away = 0;
        for (int a = 0; a < 3; ++a) away = std::max(away, std::fabs(s[a] - rest[a]));
        if (away >= 0.49f) ++shaken;
    }
    // A busy host lets the driver sample less often than its period, so only
    // a few samples of the one-second shock are asked for.
    EXPECT_GE(shaken, 3) << File("gsensorlog.txt");
}

// The GPS driver routes what it receives: sentences to the GPS log, CO2
// lines to the CO2 log, the other vendor lines nowhere.
TEST_F(LogDriver, TheGpsDriverRoutesItsTextsToTheGpsAndCO2Logs)
{
    Make();
    NmeaParserReset();
    CGps gps(DRIVER_ID_GPS, "GPS Driver");
    gps.SetGpsLog(log_.get());
    gps.SetCo2Log(log_.get());
    log_->GpsEnable();
    log_->CO2Enable();
    const std::string rmc = bbsim::NmeaSentence("GPRMC,081836.00,V,,,,,,,311224,,,N");
    gps.ParseData(1, rmc.c_str(), int(rmc.size()));  // the logs' switches are off
    gps.SetGpsLogEnable(1);
    gps.SetCo2LogEnable(1);
    for (const std::string& text : {rmc, std::string("$TPS,615\r\n"), std::string("$EXBAT,12.5\r\n"),
                                    std::string("$NCSIG,3\r\n"), std::string("x")})
        gps.ParseData(1, text.c_str(), int(text.size()));
    const std::vector<std::string> gpsLines = Lines(File("gpslog.txt"));
    const std::vector<std::string> co2Lines = Lines(File("co2log.txt"));
    ASSERT_EQ(gpsLines.size(), 2u) << File("gpslog.txt");
    EXPECT_EQ(gpsLines[1].substr(21), "," + rmc);
    ASSERT_EQ(co2Lines.size(), 2u) << File("co2log.txt");
    EXPECT_EQ(co2Lines[1].substr(21), ",$TPS,615\r\n");
}

}  // namespace
