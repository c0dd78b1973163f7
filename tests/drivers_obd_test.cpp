// The OBD module's driver: the reply and broadcast parser fed line by line,
// the commands of the set-up steps, the replay of a file on the card on a
// fake clock, and the reader thread against the simulated module of
// `bbsim obd`, whose capture shows the commands the driver wrote.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "driver_fake_clock.h"
#include "log_capture.h"
#include "log_driver.h"
#include "obd.h"
#include "sandbox.h"
#include "serial_capture.h"
#include "settings_access.h"
#include "text_order.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// Returning by value gives gtest an ordinary temporary to bind to. A field of a packed struct may
// be misaligned, and no reference to it can be formed, so the numeric fields of ObdInfo pass
// through here before a comparison.
template <class T>
T V(T value)  // a copy of a packed record's field (gtest binds references)
{
    return value;
}

using FakeClock = bbtest::DriverFakeClock;

// Compares the raw bytes, so a change in a field that no assertion names is still seen. This works
// because the record is packed: padding bytes would have unspecified values and could differ
// between equal records.
bool Same(const ObdInfo& a, const ObdInfo& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The CR LF belongs to the message: a line ending in LF alone comes back from ParseMessage as
// unknown (result 16).
std::string Broadcast(const std::string& values)
{
    return "OBD+SBR+MES=" + values + "\r\n";
}

// The eleven values stand in the order SPD, RPM, BAT, TDK, ACP, FBK, RLL, LLL, SWA, GEP, SBK. RLL
// is ON and LLL is OFF, which is why the lamp field reads 1.
const char kExample[] = "12,800,12500,34567,10,OFF,ON,OFF,-15,D,ON";

// The driver without its reader: the test feeds the parser.
class Obd : public ::testing::Test {
protected:
    // The debug variable is set before the driver is built and removed after it is destroyed, so
    // the driver's whole life runs under the same setting and nothing leaks into the next test.
    void SetUp() override
    {
        setenv("BB_DEBUG_OBD", "4", 1);
        // The last argument, false, leaves the reader thread out. No other thread then changes the
        // record while a test feeds lines.
        obd_ = std::make_unique<CObd>(0, "OBD Driver", &clock_, false);
        obd_->SetReady(1);  // GetInfo hands out the record
    }
    void TearDown() override
    {
        obd_.reset();
        unsetenv("BB_DEBUG_OBD");
    }
    // The local record is left uninitialised, so the byte comparisons rely on GetInfo writing the
    // whole record, also when the driver is not ready.
    ObdInfo Info()
    {
        ObdInfo info;
        obd_->GetInfo(&info);
        return info;
    }

    // Members are destroyed in reverse order. The driver was given the address of the clock and
    // works on files in the sandbox, so it has to be declared after both.
    bbtest::Sandbox sb_;
    FakeClock clock_;
    std::unique_ptr<CObd> obd_;
};

TEST_F(Obd, BroadcastExampleAndItsEconomyLevels)
{
    bbtest::LogCapture log;
    ASSERT_EQ(obd_->ParseMessage(Broadcast(kExample).c_str()), OBD_RESULT_BROADCAST);
    const ObdInfo info = Info();
    EXPECT_EQ(V(info.valid), 1);
    EXPECT_EQ(V(info.speed), 12);
    EXPECT_EQ(V(info.rpm), 800);
    EXPECT_EQ(obd_->GetEngine(), 1);
    EXPECT_EQ(V(info.battery), 12500);
    EXPECT_EQ(obd_->GetBattery(), 12500);
    EXPECT_EQ(V(info.distance), 34567);
    EXPECT_EQ(obd_->GetLastDistance(), 34567);
    EXPECT_EQ(V(info.acp), 10);
    EXPECT_EQ(V(info.fbk), 0);
    EXPECT_EQ(V(info.lamp), 1);
    EXPECT_EQ(V(info.swa), -15);
    EXPECT_EQ(V(info.gear), 'D');
    EXPECT_EQ(V(info.sbk), 1);
    EXPECT_EQ(V(info.economy), 0);
    EXPECT_THAT(log.Text(),
                HasSubstr("12 km/h, 800 RPM, 34567 km, 12500 mVolt, ACP=10, FBK=0, LAMP:1, SWA:-15, GEAR:D, SBK:1, "
                          "ECO:0\n"));

    // Speed and engine speed: the economy level and the engine flag.
    struct Case {
        const char* spd;
        const char* rpm;
        int level;
        int rpmTaken;
        int engine;
    };
    // The rows sit close to the limits. At a standstill 900 rpm gives level 1 and 950 gives level
    // 2; 2001 rpm gives level 2 at 30 km/h but level 1 at 31. Both "E" and 69 store 0 rpm with the
    // engine flag at 1, while 349 is stored as it is and the flag drops to 0.
    const Case cases[] = {
        {"0", "950", 2, 950, 1},  {"0", "900", 1, 900, 1},     {"0", "E", 1, 0, 1},        {"12", "E", 0, 0, 1},
        {"12", "69", 0, 0, 1},    {"0", "69", 1, 0, 1},        {"30", "2001", 2, 2001, 1}, {"31", "2001", 1, 2001, 1},
        {"12", "349", 0, 349, 0}, {"121", "3000", 1, 3000, 1},
    };
    // All rows go through one driver, so each starts from the state the row before left. The last
    // row depends on this: 349 rpm has cleared the engine flag and 3000 rpm has to set it again.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.spd) + " km/h, " + c.rpm);
        const std::string line = std::string(c.spd) + "," + c.rpm + ",12500,34567,10,OFF,ON,OFF,-15,D,ON";
        ASSERT_EQ(obd_->ParseMessage(Broadcast(line).c_str()), OBD_RESULT_BROADCAST);
        EXPECT_EQ(V(Info().economy), c.level);
        EXPECT_EQ(V(Info().rpm), c.rpmTaken);
        EXPECT_EQ(obd_->GetEngine(), c.engine);
    }
    EXPECT_THAT(log.Text(), HasSubstr("OBD Message RPM:E\n"));
}

// Lines that are refused whole, and fields refused one by one.
TEST_F(Obd, ErroneousLinesChangeNothingAndRefusedFieldsKeepTheirValues)
{
    ASSERT_EQ(obd_->ParseMessage(Broadcast(kExample).c_str()), OBD_RESULT_BROADCAST);
    const ObdInfo before = Info();
    struct Case {
        const char* name;
        std::string line;
        const char* logged;
    };
    // Each of these lines begins with speed 99 while the record holds 12. A parser that stored
    // fields as it went, before finding the error at the end of the line, would fail the byte
    // comparison below.
    const Case errors[] = {
        {"10 fields", Broadcast("99,800,12500,34567,10,OFF,ON,OFF,-15,D"),
         "Broadcasting Message is underlow error(13):10/11\n"},
        {"12 fields", Broadcast("99,800,12500,34567,10,OFF,ON,OFF,-15,D,ON,7"),
         "Broadcasting Message is overlow error(13):7\n"},
        {"an ERROR field", Broadcast("99,ERROR,12500,34567,10,OFF,ON,OFF,-15,D,ON"),
         "OBD Message - error message. Invalid:"},
    };
    for (const Case& c : errors) {
        SCOPED_TRACE(c.name);
        bbtest::LogCapture log;
        EXPECT_EQ(obd_->ParseMessage(c.line.c_str()), OBD_RESULT_BROADCAST_ERROR);
        EXPECT_THAT(log.Text(), HasSubstr(c.logged));
        EXPECT_TRUE(Same(before, Info())) << "nothing of the line survives";
    }
    // One trailing comma is not a twelfth field.
    EXPECT_EQ(obd_->ParseMessage(Broadcast(std::string(kExample) + ",").c_str()), OBD_RESULT_BROADCAST);

    struct FieldCase {
        const char* name;
        std::string values;
        const char* logged;
    };
    // Apart from the refused field, each line repeats the values of the example, so the whole
    // record must stay identical byte for byte. The line as a whole still counts as a broadcast.
    const FieldCase refused[] = {
        {"X as SPD", "X,800,12500,34567,10,OFF,ON,OFF,-15,D,ON", "OBD Message Invalid SPD:X\n"},
        {"* as BAT", "12,800,*,34567,10,OFF,ON,OFF,-15,D,ON", "OBD Message Invalid BAT:*\n"},
        {"gear B", "12,800,12500,34567,10,OFF,ON,OFF,-15,B,ON", "OBD Message Invalid GEP:B\n"},
        {"a letter in TDK", "12,800,12500,345a7,10,OFF,ON,OFF,-15,D,ON",
         "ValidationCheck Error. Type:0, Char:a Str:345a7\n"},
        {"FBK neither ON nor OFF", "12,800,12500,34567,10,on,ON,OFF,-15,D,ON", "OBD Message Invalid FBK:on\n"},
    };
    for (const FieldCase& c : refused) {
        SCOPED_TRACE(c.name);
        bbtest::LogCapture log;
        EXPECT_EQ(obd_->ParseMessage(Broadcast(c.values).c_str()), OBD_RESULT_BROADCAST);
        EXPECT_THAT(log.Text(), HasSubstr(c.logged));
        EXPECT_TRUE(Same(before, Info())) << "the refused field keeps its value";
    }
    // Without a speed the economy level is not computed again.
    EXPECT_EQ(obd_->ParseMessage(Broadcast("X,2500,12500,34567,10,OFF,ON,OFF,-15,D,ON").c_str()), OBD_RESULT_BROADCAST);
    // The engine speed of this line is stored although its speed was refused: each field stands
    // for itself, and just the level derived from both is held back.
    EXPECT_EQ(V(Info().speed), 12);
    EXPECT_EQ(V(Info().rpm), 2500);
    EXPECT_EQ(V(Info().economy), 0) << "12 km/h at 2500 rpm would be 2";

    // An RLL without its LLL leaves the lamp bits as they were.
    EXPECT_EQ(obd_->ParseMessage(Broadcast("12,800,12500,34567,10,OFF,OFF,X,-15,D,ON").c_str()), OBD_RESULT_BROADCAST);
    // RLL is OFF in this line. Applied without its partner it would have cleared bit 0 and the
    // lamp field would read 0.
    EXPECT_EQ(V(Info().lamp), 1);

    // Gears P and N are taken; the lamps' bits; an empty number reads 0.
    ASSERT_EQ(obd_->ParseMessage(Broadcast("12,800,12500,34567,10,ON,OFF,ON,,P,OFF").c_str()), OBD_RESULT_BROADCAST);
    EXPECT_EQ(V(Info().gear), 'P');
    // RLL sets bit 0 and LLL bit 1: OFF and ON give 2 here, ON and ON give 3 below.
    EXPECT_EQ(V(Info().lamp), 2);
    EXPECT_EQ(V(Info().fbk), 1);
    EXPECT_EQ(V(Info().sbk), 0);
    // The record held -15 before, so 0 shows that an empty number is stored as zero and not
    // skipped like a refused one.
    EXPECT_EQ(V(Info().swa), 0);
    ASSERT_EQ(obd_->ParseMessage(Broadcast("12,800,12500,34567,10,ON,ON,ON,5,N,OFF").c_str()), OBD_RESULT_BROADCAST);
    EXPECT_EQ(V(Info().gear), 'N');
    EXPECT_EQ(V(Info().lamp), 3);
}

TEST_F(Obd, RepliesAndMalformedLines)
{
    struct Case {
        std::string line;
        int result;
        const char* logged;
    };
    // Thirty nines exceed even a 64-bit integer, so a plain conversion would overflow.
    const std::string digits30(30, '9');
    // For most replies an even result means accepted and the next odd one refused, such as 4 and 5
    // for the battery. Result 16 has two log texts: number 1 for a well-formed line with an
    // unknown name, number 2 for a line that cannot be split, because the CR or the equals sign is
    // missing or because it is empty or too long.
    const Case cases[] = {
        {"OBD+SBR+BRP=OK\r\n", 0, "Broadcasting Stop OK.\n"},
        {"OBD+SBR+BRP=OKAY\r\n", 1, "Broadcasting Stop Fail(1):OKAY\n"},
        {"OBD+INF+VER=V105,ABC\r\n", 2, "OBD FW Version:V105\n"},
        {"OBD+INF+VER=1.0.5\r\n", 2, "OBD Version:1.0.5\n"},
        {"OBD+SRR+BAT=24100\r\n", 4, "OBD Battery:24100(System Voltage Type:24)\n"},
        {"OBD+SRR+BAT=17999\r\n", 4, "OBD Battery:17999(System Voltage Type:12)\n"},
        {"OBD+SRR+BAT=12.5V\r\n", 5, "OBD Battery Fail(5):12.5V\n"},
        {"OBD+INF+PWR=OK\r\n", 6, "Power Setting OK.\n"},
        {"OBD+INF+PWR=NG\r\n", 7, "Power Setting Fail(7):NG\n"},
        {"OBD+SBR+BMC=OK\r\n", 8, "Broadcasting OK.\n"},
        {"OBD+SBR+BMC=\r\n", 9, "Broadcasting Fail(9):\n"},
        {"OBD+SBR+BRT=OK\r\n", 10, "Broadcasting Start OK.\n"},
        {"OBD+SBR+BRT=ok\r\n", 11, "Broadcasting Start Fail(11):ok\n"},
        {"OBD+XYZ+ABC=OK\r\n", 16, "Unknown OBD Message 1:"},
        {"OBD+SBR+BRP=OK\n", 16, "Unknown OBD Message 2:"},
        {"OBD+SBR+BRP OK\r\n", 16, "Unknown OBD Message 2:"},
        {"", 16, "Unknown OBD Message 2:"},
        {"OBD+SBR+MES=" + std::string(1100, '1') + "\r\n", 16, "Unknown OBD Message 2:"},
    };
    for (const Case& c : cases) {
        // The trace is cut to 40 characters, since one of the lines carries 1100 digits.
        SCOPED_TRACE(c.line.substr(0, 40));
        bbtest::LogCapture log;
        EXPECT_EQ(obd_->ParseMessage(c.line.c_str()), c.result);
        EXPECT_THAT(log.Text(), HasSubstr(c.logged));
    }
    // Five bytes are just enough for "V105" and its terminator.
    char version[5];
    obd_->GetFirmwareVersion(version, sizeof version);
    EXPECT_STREQ(version, "V105") << "1.0.5 has no comma and stored nothing";
    EXPECT_STREQ(Info().version, "V105");
    // The rows ran in order: 24100 set type 24, 17999 set it back to 12, and the refused "12.5V"
    // left both the type and the voltage alone.
    EXPECT_EQ(obd_->GetVoltageType(), 12);
    EXPECT_EQ(obd_->GetBattery(), 17999);

    // Long digit strings saturate before their low bits are taken.
    ASSERT_EQ(obd_->ParseMessage(("OBD+SRR+BAT=" + digits30 + "\r\n").c_str()), OBD_RESULT_BATTERY);
    EXPECT_EQ(obd_->GetBattery(), INT_MAX);
    EXPECT_EQ(obd_->GetVoltageType(), 24);
    const std::string big = digits30 + ",800,12500," + digits30 + ",10,OFF,ON,OFF,-" + digits30 + ",D,ON";
    ASSERT_EQ(obd_->ParseMessage(Broadcast(big).c_str()), OBD_RESULT_BROADCAST);
    // The number is first limited to INT_MAX, 0x7FFFFFFF, and the speed then takes its lowest
    // byte, 0xFF, which is 255. The wider distance keeps the full limit.
    EXPECT_EQ(V(Info().speed), 255);
    EXPECT_EQ(V(Info().distance), INT_MAX);
    EXPECT_EQ(V(Info().swa), INT_MIN);

    // Before the first broadcast the record handed out is all zero.
    obd_->SetReady(0);
    ObdInfo zero{};
    EXPECT_TRUE(Same(zero, Info()));
    EXPECT_STREQ(CObd::GetFieldName(0), "SPD");
    EXPECT_STREQ(CObd::GetFieldName(10), "SBK");
    // Index 10 is the last of the eleven names. A loop over the names can stop at the null
    // pointer.
    EXPECT_EQ(CObd::GetFieldName(11), nullptr);
}

// While the OBD log is enabled and set, every line with its CR LF goes to
// it, whatever it holds; malformed lines do not.
TEST_F(Obd, LinesGoToTheObdLogWhileItIsEnabled)
{
    ASSERT_EQ(::mkdir(sb_.path("/mnt/mmc/CONFIG").c_str(), 0755), 0);
    TARSK_INFO info{};
    CLog log(DRIVER_ID_LOG, "Log Driver", nullptr, nullptr, false, &info);
    // Two switches have to be on before a line is written: this one in the log itself and
    // SetObdLogEnable in the driver. The VER line below comes between the two and must be absent
    // from the file.
    log.OBDEnable();
    ASSERT_EQ(log.IsOBDEnable(), 1);
    obd_->SetObdLog(&log);
    obd_->ParseMessage("OBD+INF+VER=V105,ABC\r\n");  // not enabled yet
    obd_->SetObdLogEnable(1);
    obd_->ParseMessage(Broadcast(kExample).c_str());
    obd_->ParseMessage("OBD+XYZ+ABC=1\r\n");
    obd_->ParseMessage("OBD+SBR+BRP=OK\n");
    // Switched off before the last line is parsed, so the missing BRT shows that the switch also
    // works in this direction.
    obd_->SetObdLogEnable(0);
    obd_->ParseMessage("OBD+SBR+BRT=OK\r\n");
    // The log is closed before the file is read back, so its text is complete by then.
    log.LogClose();
    const std::string text = sb_.read("/mnt/mmc/CONFIG/obdlog.txt");
    // The XYZ line is unknown to the parser and still appears, because logging depends on the form
    // of a line and not on its meaning. The BRP line lacks its CR and is left out.
    EXPECT_TRUE(bbtest::InOrder(text, {" Start\r\n", "," + Broadcast(kExample), ",OBD+XYZ+ABC=1\r\n", " End\r\n"}))
        << text;
    EXPECT_THAT(text, Not(HasSubstr("VER")));
    EXPECT_THAT(text, Not(HasSubstr("BRP")));
    EXPECT_THAT(text, Not(HasSubstr("BRT")));
}

// The commands of the steps, written to a port the test reads.
TEST_F(Obd, StepCommands)
{
    int port[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, port), 0);
    // Reads what the last step wrote and empties the socket for the next one. MSG_DONTWAIT is
    // needed because some steps write nothing, and a blocking read would then hang the test.
    auto written = [&] {
        char buf[256];
        const ssize_t n = ::recv(port[1], buf, sizeof buf, MSG_DONTWAIT);
        return n > 0 ? std::string(buf, size_t(n)) : std::string();
    };
    struct Case {
        int step;
        int voltageType;
        int cutoff;   // the "Cutoff volt" setting's index
        int parkOff;  // the park time-out setting (0: six hours, 4: none)
        const char* text;
    };
    // Even steps up to 10 send a command, step 12 succeeds without sending, and steps 3 and 14 are
    // refused. Step 6 combines three inputs: 12 V with cutoff index 0 gives 11700, 24 V with index
    // 3 gives 24300. Park setting 0 gives 6 x 3600 = 21600 seconds, and setting 4 is sent as
    // 2592000 seconds, which is 30 days.
    const Case cases[] = {
        {0, 0, 0, 0, "OBD+SBR+BRP<0\r\n"},
        {2, 0, 0, 0, "OBD+INF+VER?\r\n"},
        {4, 0, 0, 0, "OBD+SRR+BAT?\r\n"},
        {6, 12, 0, 4, "OBD+INF+PWR<ENB,11700,2592000\r\n"},
        {6, 24, 3, 0, "OBD+INF+PWR<ENB,24300,21600\r\n"},
        {8, 0, 0, 0, "OBD+SBR+BMC<SPD,RPM,BAT,TDK,ACP,FBK,RLL,LLL,SWA,GEP,SBK\r\n"},
        {10, 0, 0, 0, "OBD+SBR+BRT<1000\r\n"},
        {12, 0, 0, 0, ""},
        {3, 0, 0, 0, ""},
        {14, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        bbtest::LogCapture log;
        // Both settings are stored before the step is sent, because the text of step 6 is built
        // from them.
        ASSERT_EQ(SaveSettingValue(SETTING_ID_CUTOFF_VOLT, c.cutoff), 1);
        ASSERT_EQ(SaveSettingValue(SETTING_ID_PARK_OFF_TIME, c.parkOff), 1);
        // Set by hand here. When the steps run against a module, the type follows from the battery
        // reply, so step 4 has to come before step 6.
        obd_->SetVoltageType(c.voltageType);
        EXPECT_EQ(obd_->SendStep(port[0], c.step), c.step <= kObdFinalStep && c.step % 2 == 0 ? 1 : 0);
        EXPECT_EQ(written(), c.text);
        if (c.step % 2 != 0 || c.step > kObdFinalStep) {
            EXPECT_THAT(log.Text(), HasSubstr("OBD Step error(" + std::to_string(c.step) + ").\n"));
        }
    }
    for (int fd : port) ::close(fd);
    bbtest::LogCapture log;
    // The failed write returns 0 and the command goes to the log, so the caller can tell that
    // nothing was sent.
    EXPECT_EQ(obd_->SendStep(-1, 0), 0) << "no port";
    EXPECT_THAT(log.Text(), HasSubstr("Send Fail(-1):OBD+SBR+BRP<0\r\n"));
}

TEST_F(Obd, ReplayFromTheCardOneLineASecond)
{
    bbtest::LogCapture log;
    sb_.write("/mnt/mmc/CONFIG/obd.log", "OBD+INF+VER=V200,XYZ\r\n\r\n" + Broadcast(kExample) +
                                             Broadcast("40,2500,12400,34568,5,ON,OFF,OFF,3,D,OFF"));
    // Five pauses cover the file once and the start of a second round: version, speed 12, speed
    // 40, then version and speed 12 again. The last speed stored is therefore 12 and not 40.
    clock_.pauseLimit = 5;
    // Cleared so that the ready flag checked below can come from the replay alone; the fixture had
    // set it.
    obd_->SetReady(0);
    ASSERT_EQ(obd_->StartSimulation(), 1);
    // The replay runs in its own thread, so the test waits for the recorded pauses before it looks
    // at the results.
    ASSERT_TRUE(bbtest::WaitFor([&] { return clock_.Pauses().size() >= 5; }));
    // A pause after each reply, none for the short line; then from the start.
    EXPECT_EQ(clock_.Pauses(), (std::vector<int>(5, 1000)));
    EXPECT_EQ(obd_->GetConnection(), 1);
    EXPECT_EQ(obd_->GetReady(), 1);
    EXPECT_EQ(obd_->IsEnabled(), 0) << "the reader leaves the port alone";
    const ObdInfo info = Info();
    EXPECT_STREQ(info.version, "V200");
    EXPECT_EQ(V(info.speed), 12) << "the file started again";
    EXPECT_EQ(obd_->StopSimulation(), 1);
    EXPECT_EQ(obd_->StopSimulation(), 0);
    // Taken after the stop, so that the closing lines of the thread are included. It also empties
    // the capture, which the check for a missing "Run Simulation Mode" at the end depends on.
    const std::string text = log.Take();
    EXPECT_TRUE(bbtest::InOrder(
        text, {"Run Simulation Mode\n", "Simulation File(/mnt/mmc/CONFIG/obd.log) Open. Simulation Start.\n",
               "OBD Simulation step:2\n", "OBD Simulation step:12\n", "OBD Simulation step:12\n",
               "Simulation File(/mnt/mmc/CONFIG/obd.log) Re-Open. Simulation Start.\n", "end ongps debug Thread\n",
               "simulation thread - destroy\n"}))
        << text;

    EXPECT_THAT(text, HasSubstr("simulation thread - create ok : pid - 0"));

    // No file: nothing starts.
    std::remove(sb_.path("/mnt/mmc/CONFIG/obd.log").c_str());
    // The return value is 1 with and without a file. IsReplaying is what tells whether a replay is
    // running.
    EXPECT_EQ(obd_->StartSimulation(), 1);
    EXPECT_EQ(obd_->IsReplaying(), 0);
    EXPECT_THAT(log.Take(), Not(HasSubstr("Run Simulation Mode")));
}

// The reader against `bbsim obd`.
class ObdReader : public ::testing::Test {
protected:
    // No driver is built here: each test first decides whether and how the simulated module runs,
    // and then creates a driver with its reader.
    void SetUp() override { setenv("BB_DEBUG_OBD", "4", 1); }
    void TearDown() override { unsetenv("BB_DEBUG_OBD"); }
    // Reads the capture of the simulated serial port, which holds the bytes the driver wrote. The
    // lines keep their CR LF.
    std::vector<std::string> Commands() { return bbtest::TextLines(sb_.read("/sim/serial/ttyAMA1.rx")); }
    bool Logged(const bbtest::LogCapture& log, const std::string& text)
    {
        return log.Text().find(text) != std::string::npos;
    }

    bbtest::Sandbox sb_;
};

// Each command once, repeats (a busy host) collapsed.
std::vector<std::string> Collapsed(const std::vector<std::string>& lines)
{
    // Only neighbours that are equal are merged. The stop command at the end survives although it
    // equals the first command, because others lie between them.
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (out.empty() || out.back() != l) out.push_back(l);
    return out;
}

TEST_F(ObdReader, StepsInOrderThenTheBroadcast)
{
    bbtest::LogCapture log;
    std::string out;
    // With the module's 12 V battery, index 1 leads to 11900 in the power command, and park
    // setting 0 to 21600.
    ASSERT_EQ(SaveSettingValue(SETTING_ID_CUTOFF_VOLT, 1), 1);
    ASSERT_EQ(SaveSettingValue(SETTING_ID_PARK_OFF_TIME, 0), 1);
    // The version query goes unanswered once: it is asked again after 2 s.
    ASSERT_EQ(sb_.run("bbsim", {"obd", "ignore", "OBD+INF+VER", "1"}, &out), 0) << out;
    ASSERT_EQ(sb_.run("bbsim", {"obd", "start"}, &out), 0) << out;
    auto obd = std::make_unique<CObd>(0, "OBD Driver");
    ASSERT_EQ(obd->Enable(), 1);
    ObdInfo info{};
    // Before the driver is ready GetInfo returns zeros, so polling for a valid record with the
    // expected speed waits for the whole sequence. The limit of 30 seconds leaves room for the
    // repeated query.
    ASSERT_TRUE(bbtest::WaitFor(
        [&] {
            obd->GetInfo(&info);
            return info.valid == 1 && info.speed == 12;
        },
        std::chrono::seconds(30)))
        << log.Text();
    EXPECT_EQ(obd->GetConnection(), 1);
    EXPECT_EQ(obd->GetReady(), 1);
    EXPECT_EQ(obd->GetStep(), kObdFinalStep);
    EXPECT_STREQ(info.version, "V105");
    EXPECT_EQ(V(info.rpm), 800);
    EXPECT_EQ(V(info.gear), 'D');
    EXPECT_EQ(obd->GetVoltageType(), 12);

    // The broadcast follows the module's values.
    ASSERT_EQ(sb_.run("bbsim", {"obd", "broadcast", "0,E,12400,34570,0,ON,OFF,OFF,0,P,ON"}, &out), 0) << out;
    // The gear was D until now, so P marks the first record made from the new values. Speed 0 with
    // "E" then gives 0 rpm, a running engine and level 1, as in the parser test.
    EXPECT_TRUE(bbtest::WaitFor(
        [&] {
            obd->GetInfo(&info);
            return info.gear == 'P';
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(V(info.rpm), 0);
    EXPECT_EQ(obd->GetEngine(), 1);
    EXPECT_EQ(V(info.economy), 1);

    // Destroyed before the checks, because the last stop command and the "end Thread" line appear
    // only when the reader finishes.
    obd->Destroy();
    obd.reset();
    // Eight lines are the seven expected commands plus one repeated version query. The last line
    // is checked too, since extra repeats could reach eight before the final stop is written.
    ASSERT_TRUE(bbtest::WaitFor([&] { return Commands().size() >= 8 && Commands().back() == "OBD+SBR+BRP<0\r\n"; }))
        << "the broadcast stopped at the end";
    const std::vector<std::string> expected = {
        "OBD+SBR+BRP<0\r\n",
        "OBD+INF+VER?\r\n",
        "OBD+SRR+BAT?\r\n",
        "OBD+INF+PWR<ENB,11900,21600\r\n",
        "OBD+SBR+BMC<SPD,RPM,BAT,TDK,ACP,FBK,RLL,LLL,SWA,GEP,SBK\r\n",
        "OBD+SBR+BRT<1000\r\n",
        "OBD+SBR+BRP<0\r\n",  // at the end: the broadcast stopped
    };
    const std::vector<std::string> commands = Commands();
    EXPECT_EQ(Collapsed(commands), expected);
    EXPECT_GE(std::count(commands.begin(), commands.end(), "OBD+INF+VER?\r\n"), 2);
    const std::string text = log.Text();
    EXPECT_TRUE(
        bbtest::InOrder(text, {"start Thread\n", " OBD Connect ", "----->>>>> OBD Not command response. retry\n",
                               "OBD FW Version:V105\n", "Broadcasting Start OK.\n", " OBD Ready ", "end Thread\n"}))
        << text;
    EXPECT_THAT(text, Not(HasSubstr("NO OBD")));
    ASSERT_EQ(sb_.run("bbsim", {"obd", "stop"}, &out), 0) << out;
}

TEST_F(ObdReader, SilentModuleIsGivenUpAfterTwoRetries)
{
    bbtest::LogCapture log;
    std::string out;
    ASSERT_EQ(sb_.run("bbsim", {"obd", "start", "--silent"}, &out), 0) << out;
    auto obd = std::make_unique<CObd>(0, "OBD Driver");
    ASSERT_EQ(obd->Enable(), 1);
    // A connection value of -1 means the module was given up, which differs from 1 for a module
    // that answered.
    ASSERT_TRUE(bbtest::WaitFor([&] { return obd->GetConnection() == -1; }, std::chrono::seconds(30))) << log.Text();
    EXPECT_EQ(obd->GetReady(), -1);
    ObdInfo info;
    obd->GetInfo(&info);
    EXPECT_EQ(V(info.valid), 0);
    const std::string text = log.Text();
    EXPECT_TRUE(bbtest::InOrder(text, {"start Thread\n", "----->>>>> OBD Not response. retry(1)\n",
                                       "----->>>>> OBD Not response. retry(2)\n", " NO OBD "}))
        << text;
    EXPECT_THAT(text, Not(HasSubstr("retry(3)")));
    // The count is polled because the capture may lag behind the driver's state.
    EXPECT_TRUE(bbtest::WaitFor([&] { return Commands().size() >= 3; }));
    // Compared without merging repeats, since the number of sends is the point here.
    EXPECT_EQ(Commands(), std::vector<std::string>(3, "OBD+SBR+BRP<0\r\n")) << "the first send and two retries";

    // A module that answers later connects after all.
    ASSERT_EQ(sb_.run("bbsim", {"obd", "send", "OBD+SBR+BRP=OK"}, &out), 0) << out;
    // The reader keeps listening after it has given up: a late reply alone turns -1 back into 1,
    // without a new Enable.
    EXPECT_TRUE(bbtest::WaitFor([&] { return obd->GetConnection() == 1; }, std::chrono::seconds(20))) << log.Text();
    obd->Destroy();
    ASSERT_EQ(sb_.run("bbsim", {"obd", "stop"}, &out), 0) << out;
}

TEST_F(ObdReader, NoModuleNoReader)
{
    bbtest::LogCapture log;
    // No module was started, so the port cannot be opened. The reader thread ends by itself, and
    // from then on Enable returns 0.
    CObd obd(0, "OBD Driver");
    ASSERT_TRUE(bbtest::WaitFor([&] { return obd.IsRunning() == 0; })) << log.Text();
    EXPECT_THAT(log.Text(), HasSubstr("device open failed. (/dev/ttyAMA1)\n"));
    EXPECT_EQ(obd.Enable(), 0);
}

}  // namespace
