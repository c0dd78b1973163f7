// The parking period's file on the card: a period saved at a power-off in
// PARK and reported at the next start in DRIVE, the save's rules for an
// existing or damaged file, the load's answers and what it leaves, the end
// of the period and the notice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/stat.h>

#include "app_park_event.h"
#include "settings_access.h"
#include "tarsk_harness.h"
#include "text_order.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// The path as the unit itself names it. sandbox_ maps it into the test's own tree, while the log
// expectations below need this plain form, because that is what the code prints.
const std::string kFile = APP_PARK_EVENT_FILE;
// Built with an explicit length, since a plain literal would end at its first NUL. Comparing a
// file with it checks both the size and every byte.
const std::string kNul(APP_PARK_EVENT_SIZE, '\0');
// "YYYY/MM/DD hh:mm:ss"
bool IsTime(const std::string& s)
{
    // The save stamps its last line from the running clock, so a test can check the layout of that
    // line but not its value.
    return bbtest::HasShape(s, "dddd/dd/dd dd:dd:dd");
}

// Runs the park event functions inside the test process against a sandboxed card. A test sets the
// mode, the period's start and the running counts straight in g_tarskInfo and g_app, makes the
// call, and then compares three results: the file on the card, the log text and the messages
// posted to the state machine.
class ParkEvent : public tarsktest::SupervisorCore {
protected:
    ParkEvent() : SupervisorCore(false) {}

    void SetUp() override
    {
        SupervisorCore::SetUp();
        // Writing .keep makes the CONFIG folder exist. The save creates its file but not the
        // folder, as the test that removes the folder shows.
        sandbox_.write("/mnt/mmc/CONFIG/.keep", "");
    }
    std::string File() const { return sandbox_.read(kFile); }
    // The file's text (up to its first NUL), its lines.
    std::vector<std::string> Lines() const
    {
        const std::string all = File();
        // When the file holds no NUL, find answers npos and substr keeps the whole text.
        std::string text = all.substr(0, all.find('\0'));
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < text.size()) {
            const size_t eol = text.find('\n', at);
            // For a last line without a newline eol is npos; the length is then far too big and
            // substr cuts it at the end of the text. A text that ends in a newline gives no empty
            // extra line, so a record of four terminated lines gives exactly four entries.
            lines.push_back(text.substr(at, eol - at));
            at = eol == std::string::npos ? text.size() : eol + 1;
        }
        return lines;
    }
    // A 128-byte record as the save writes it.
    void WriteRecord(const std::string& text) const
    {
        std::string r = text;
        // Pads with NUL bytes up to the record size. A text longer than the record would be cut
        // here without notice, so keep the table texts below 128 bytes.
        r.resize(APP_PARK_EVENT_SIZE, '\0');
        sandbox_.write(kFile, r);
    }
    static ParkTime Time(int year, int month, int day, int hour, int minute, int second)
    {
        // Value-initialised, so a member that is not assigned below is zero and not left over from
        // the stack.
        ParkTime t{};
        t.year = year;
        t.month = uint8_t(month);
        t.day = uint8_t(day);
        t.hour = uint8_t(hour);
        t.minute = uint8_t(minute);
        t.second = uint8_t(second);
        return t;
    }

    // Take() hands out the text collected so far and starts afresh. Tests therefore call it once
    // before a step to drop older lines, and once after it to see that step's own.
    tarsktest::LogCapture log_;
};

// A parked unit with two shocks is switched off; the next start is in DRIVE.
TEST_F(ParkEvent, APeriodSavedAtPowerOffIsReportedOnceAtTheNextDriveStart)
{
    g_tarskInfo.recordMode = 1;
    EXPECT_EQ(AppParkEventLoad(1), 0);  // no file: the period starts now
    EXPECT_THAT(log_.Take(), HasSubstr("Park Event File is not exist.\n"));
    // Set after the load, which has just put the current time here because there was no file. A
    // fixed start gives the first line of the file a known value.
    g_tarskInfo.parkStartTime = Time(2026, 3, 4, 5, 6, 7);
    g_app.parkGsensorCount = 2;

    AppParkEventSave();
    const std::string file = File();
    ASSERT_EQ(file.size(), size_t(APP_PARK_EVENT_SIZE));
    const std::vector<std::string> lines = Lines();
    // An ASSERT, because the indexes below would run past the vector if lines were missing.
    ASSERT_EQ(lines.size(), 4u) << file;
    EXPECT_EQ(lines[0], "2026/03/04 05:06:07");
    EXPECT_EQ(lines[1], "2");
    EXPECT_EQ(lines[2], "0");
    EXPECT_TRUE(IsTime(lines[3])) << lines[3];
    EXPECT_EQ(file.find_first_not_of('\0', file.find('\0')), std::string::npos) << "NUL bytes after the text";
    std::string text = log_.Take();
    EXPECT_THAT(text, HasSubstr("[Park Event] " + kFile + " create\n"));
    // The log repeats the record's text. The expectation stops after the two counts, because the
    // save time that follows is not known beforehand.
    EXPECT_THAT(text, HasSubstr("Park Event Save. G:2, M:0, 2026/03/04 05:06:07\n2\n0\n"));

    // The next start: a new process, recording in DRIVE.
    AppStateInit();
    g_tarskInfo.recordMode = 0;
    // With 0 the period is not carried on. The answer 1 says that it had events; the file is
    // overwritten with NUL bytes, not deleted, and the counts move to the event numbers which the
    // notice reads.
    EXPECT_EQ(AppParkEventLoad(0), 1);
    EXPECT_EQ(File(), kNul);
    EXPECT_EQ(g_tarskInfo.parkGsensorEventNum, 2);
    EXPECT_EQ(g_tarskInfo.parkMotionEventNum, 0);
    EXPECT_EQ(g_app.parkGsensorCount, 0);
    text = log_.Take();
    // The end of the reported period is the time stamped by the save, so the line read from the
    // file earlier must come back unchanged.
    EXPECT_THAT(text, HasSubstr("Park Event Load. G:2, M:0, 2026/03/04 05:06:07 ~ " + lines[3] + "\n"));
    EXPECT_THAT(text, HasSubstr("Park Event Clear\n"));

    // Drops whatever was posted before, so that the size check below counts the notice alone.
    TakePosted();
    EXPECT_EQ(AppParkEventNotiWithoutGUI(), 1);
    EXPECT_THAT(log_.Take(), HasSubstr("AppParkEventNotiWithoutGUI gsensor:2, motion:0\n"));
    const std::vector<tarsktest::Posted> posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, APP_MSG_ID_UI_PARK_EVENT_NOTIFICATION);
    EXPECT_EQ(posted[0].param1, 2);
    EXPECT_EQ(posted[0].param2, 0);
    // Reported once: the counts are gone.
    EXPECT_EQ(AppParkEventNotiWithoutGUI(), 0);
    EXPECT_TRUE(TakePosted().empty());
}

// One save. firstLine has three forms: nullptr expects the file untouched, an empty string expects
// it cleared to NUL bytes, and a text expects a fresh record that starts with that time.
struct SaveCase {
    const char* what;
    int mode;
    const char* before;  // the file's text, nullptr no file
    int gsensor, motion, sleepMode;
    const char* firstLine;  // after, nullptr: the file as before
    const char* line;       // a line of the log
};

TEST_F(ParkEvent, SaveKeepsTheFirstStartOfAPeriodAndOnlyATimeLineOfItsOwnForm)
{
    // With the one NUL that WriteRecord adds this fills the record exactly, so the save finds
    // neither a line end nor a time in it.
    const std::string garbage(127, 'x');
    // Month and day have one digit, which makes the time 17 characters long where the save writes
    // 19. It can be read as a time, yet the save does not take it over and uses the running
    // period's start.
    const std::string shortLine = "2026/1/2 03:04:05\n7\n0\n2026/01/02 03:04:05\n";
    // The rows keep bare pointers into garbage and shortLine, so both strings have to be declared
    // first and live as long as the table.
    const SaveCase table[] = {
        {"nothing counted, sleep off", 1, nullptr, 0, 0, 0, nullptr, "Park Event is none. skip save.\n"},
        {"nothing counted, sleep off, a file", 1, "2020/01/01 00:00:00\n1\n0\n2020/01/01 00:00:00\n", 0, 0, 0, nullptr,
         "Park Event is none. skip save.\n"},
        {"nothing counted, sleep on", 1, nullptr, 0, 0, 1, "2026/03/04 05:06:07", "Park Event Save. G:0, M:0"},
        {"an existing period keeps its start", 1, "2025/12/31 23:59:58\n1\n0\n2026/01/01 00:10:00\n", 3, 1, 0,
         "2025/12/31 23:59:58", "Park Event File is exist. power on:2025/12/31 23:59:58\n"},
        {"a damaged first line", 1, garbage.c_str(), 0, 4, 0, "2026/03/04 05:06:07", "Park Event Save. G:0, M:4"},
        {"a time line of another form", 1, shortLine.c_str(), 1, 0, 0, "2026/03/04 05:06:07",
         "Park Event Save. G:1, M:0"},
        {"an empty file", 1, "", 1, 0, 0, "2026/03/04 05:06:07", "Park Event Save. G:1, M:0"},
        {"driving clears the file", 0, "2025/12/31 23:59:58\n1\n0\n2026/01/01 00:10:00\n", 5, 0, 0, "",
         "Park Event Clear\n"},
        {"driving without a file", 0, nullptr, 5, 0, 0, nullptr, ""},
    };
    for (const SaveCase& c : table) {
        SCOPED_TRACE(c.what);
        ::unlink(sandbox_.path(kFile).c_str());
        if (c.before) WriteRecord(c.before);
        const std::string before = File();
        SetSleepModeValue(c.sleepMode);
        g_tarskInfo.recordMode = c.mode;
        // The same start in every row, different from any time in the old files. The first line
        // after the save therefore tells whether the start came from here or from the existing
        // file.
        g_tarskInfo.parkStartTime = Time(2026, 3, 4, 5, 6, 7);
        g_app.parkGsensorCount = c.gsensor;
        g_app.parkMotionCount = c.motion;
        log_.Take();

        AppParkEventSave();
        const std::string text = log_.Take();
        EXPECT_THAT(text, HasSubstr(c.line));
        if (!c.firstLine) {
            EXPECT_EQ(File(), before);
            // Checked apart from the contents, so that a new file where there was none is noticed
            // even if it has no text.
            EXPECT_EQ(sandbox_.exists(kFile), c.before != nullptr);
            continue;
        }
        ASSERT_EQ(File().size(), size_t(APP_PARK_EVENT_SIZE));
        if (!*c.firstLine) {
            EXPECT_EQ(File(), kNul);
            continue;
        }
        const std::vector<std::string> lines = Lines();
        ASSERT_EQ(lines.size(), 4u) << File();
        EXPECT_EQ(lines[0], c.firstLine);
        // The running counts replace those in the file and are not added to them: the existing
        // period with 1 and 0 on the card and 3 and 1 running ends up with 3 and 1.
        EXPECT_EQ(lines[1], std::to_string(c.gsensor));
        EXPECT_EQ(lines[2], std::to_string(c.motion));
        EXPECT_TRUE(IsTime(lines[3])) << lines[3];
    }
    SetSleepModeValue(0);
}

struct LoadCase {
    const char* what;
    const char* text;  // nullptr: no file
    int keep;
    int answer;
    int counting[2];  // the running counts after
    bool cleared;     // the file 128 NUL bytes after (else as before)
    const char* line;
};

// The load reads the start time, the two counts and the save time in that order. A missing part
// ends it with its own error line, the answer 0 and the file as it was; counts already read, such
// as 4 and 2 before a missing save time, are not taken over.
TEST_F(ParkEvent, LoadAnswersWhetherThePeriodHadEventsAndKeepsOrClearsTheFile)
{
    const char* const one = "2026/01/02 03:04:05\n1\n0\n2026/01/02 04:00:00\n";
    const LoadCase table[] = {
        {"no file", nullptr, 1, 0, {0, 0}, false, "Park Event File is not exist.\n"},
        {"counts 1 and 0, parking goes on", one, 1, 1, {1, 0}, false, "Park Event Start Number G:1, M:0\n"},
        {"counts 1 and 0, driving", one, 0, 1, {0, 0}, true, "Park Event Clear\n"},
        {"no events",
         "2026/01/02 03:04:05\n0\n0\n2026/01/02 04:00:00\n",
         0,
         0,
         {0, 0},
         true,
         "Park Event Load. G:0, M:0, 2026/01/02 03:04:05 ~ 2026/01/02 04:00:00\n"},
        {"a cleared file", "", 0, 0, {0, 0}, false, "Park Event File On Time Rear Error:"},
        {"the motion count missing",
         "2026/01/02 03:04:05\n4\n",
         1,
         0,
         {0, 0},
         false,
         "Park Event File Motion Num Rear Error:"},
        {"the save time missing",
         "2026/01/02 03:04:05\n4\n2\n",
         0,
         0,
         {0, 0},
         false,
         "Park Event File Off Time Rear Error:"},
    };
    for (const LoadCase& c : table) {
        SCOPED_TRACE(c.what);
        ::unlink(sandbox_.path(kFile).c_str());
        if (c.text) WriteRecord(c.text);
        const std::string before = File();
        // A value no row expects, so the checks below show that the load sets both counts in each
        // case, the failed ones included.
        g_app.parkGsensorCount = g_app.parkMotionCount = 9;
        log_.Take();

        EXPECT_EQ(AppParkEventLoad(c.keep), c.answer);
        EXPECT_THAT(log_.Take(), HasSubstr(c.line));
        EXPECT_EQ(g_app.parkGsensorCount, c.counting[0]);
        EXPECT_EQ(g_app.parkMotionCount, c.counting[1]);
        EXPECT_EQ(File(), c.cleared ? kNul : before);
        // Picks the rows in which the whole record was read: those answering 1 and the one without
        // events, found by the start of its log line. In these the times come from the file; in
        // the others the load starts a new period.
        if (c.answer || std::string(c.line).rfind("Park Event Load", 0) == 0) {
            EXPECT_EQ(g_tarskInfo.parkStartTime.year, 2026);
            EXPECT_EQ(int(g_tarskInfo.parkStartTime.second), 5);
            EXPECT_EQ(int(g_tarskInfo.parkEndTime.hour), 4);
        } else {
            // An earlier row left an end time of 2026 here, so the zero shows that the load clears
            // the old end.
            EXPECT_EQ(g_tarskInfo.parkEndTime.year, 0) << "the period starts now";
            EXPECT_GE(g_tarskInfo.parkStartTime.year, 2000);
        }
    }
}

TEST_F(ParkEvent, TheEndMovesTheCountsDeletesTheFileAndTheNoticeFollowsItsSetting)
{
    WriteRecord("2026/01/02 03:04:05\n1\n0\n2026/01/02 04:00:00\n");
    g_tarskInfo.parkStartTime = Time(2026, 1, 2, 3, 4, 5);
    g_app.parkGsensorCount = 1;
    g_app.parkMotionCount = 3;
    // Unlike a load in DRIVE, which leaves a file of NUL bytes, the end of the period removes the
    // file.
    AppParkEventEnd();
    EXPECT_FALSE(sandbox_.exists(kFile));
    EXPECT_EQ(g_tarskInfo.parkGsensorEventNum, 1);
    EXPECT_EQ(g_tarskInfo.parkMotionEventNum, 3);
    EXPECT_EQ(g_app.parkGsensorCount, 0);
    const std::string text = log_.Take();
    EXPECT_THAT(text, HasSubstr("Park Event:1, Motion:3, ON:2026/01/02 03:04:05 ~ OFF:"));
    EXPECT_THAT(text, HasSubstr("Park Event File Delete Success. - " + kFile + "\n"));
    // The test never set parkEndTime; a positive result shows that the end of the period filled it
    // in with a time after the start.
    EXPECT_GT(AppGetParkDuration(), 0);

    // The notice switched off: nothing posted, the period cleared all the same.
    SetParkEventNotiTypeValue(0);
    TakePosted();
    // The answer 0 means no notice was sent, but the counts and the start are still wiped, so
    // turning the setting on later does not bring this period back.
    EXPECT_EQ(AppParkEventNotiWithoutGUI(), 0);
    EXPECT_TRUE(TakePosted().empty());
    EXPECT_EQ(g_tarskInfo.parkGsensorEventNum, 0);
    EXPECT_EQ(g_tarskInfo.parkMotionEventNum, 0);
    EXPECT_EQ(g_tarskInfo.parkStartTime.year, 0);
    SetParkEventNotiTypeValue(1);

    // Start and end equal: no duration.
    g_tarskInfo.parkStartTime = g_tarskInfo.parkEndTime = Time(2026, 1, 2, 3, 4, 5);
    log_.Take();
    // A length of zero counts as an error and is logged, so callers get 0 for it.
    EXPECT_EQ(AppGetParkDuration(), 0);
    EXPECT_THAT(log_.Take(), HasSubstr("AppGetParkDuration Error\n"));
    g_tarskInfo.parkEndTime = Time(2026, 1, 2, 4, 4, 5);
    // From 03:04:05 to 04:04:05 is one hour, given in seconds.
    EXPECT_EQ(AppGetParkDuration(), 3600);
}

TEST_F(ParkEvent, WithoutTheCardsFolderNothingIsWrittenAndTheFailuresAreLogged)
{
    const std::string folder = sandbox_.path("/mnt/mmc/CONFIG");
    ::unlink((folder + "/.keep").c_str());
    // rmdir refuses a folder that is not empty, so .keep has to go first. If this failed, the save
    // below would find its folder and the test would prove nothing.
    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    g_tarskInfo.recordMode = 1;
    g_app.parkGsensorCount = 1;
    AppParkEventSave();
    const std::string text = log_.Take();
    EXPECT_THAT(text, HasSubstr("[Park Event] " + kFile + " create failed errno(2)\n"));
    EXPECT_THAT(text, HasSubstr("Park Event Create Error. error:2(No such file or directory)\n"));
    // The success line must be missing: a failed create ends the save before it reports anything
    // as saved.
    EXPECT_THAT(text, Not(HasSubstr("Park Event Save.")));
    EXPECT_FALSE(sandbox_.exists(kFile));
}

// The real supervisor and recorder: a period left on the card by a power-off
// in PARK is reported at the next start, which is in DRIVE, and the file is
// cleared.
TEST(ParkEventUnit, TheNextDriveStartReportsThePeriodLeftOnTheCardAndClearsIt)
{
    bbtest::Sandbox box;
    std::string record = "2026/01/02 03:04:05\n2\n0\n2026/01/02 09:00:00\n";
    // This test does without the fixture and its WriteRecord, so it pads the record itself.
    record.resize(APP_PARK_EVENT_SIZE, '\0');
    box.write(kFile, record);
    const pid_t tarsk = box.start(box.path("/mnt/blackbox/bin/tarsk"));
    ASSERT_GT(tarsk, 0);
    // The notice comes after the load and the clearing, so once its line is in the log the load's
    // line and the cleared file can be checked without more waiting.
    ASSERT_TRUE(box.waitLog("tarsk", "AppParkEventNotiWithoutGUI gsensor:2, motion:0\n", std::chrono::seconds(90)))
        << box.log("tarsk");
    const std::string log = box.log("tarsk");
    EXPECT_THAT(log, HasSubstr("Park Event Load. G:2, M:0, 2026/01/02 03:04:05 ~ 2026/01/02 09:00:00\n"));
    EXPECT_EQ(box.read(kFile), kNul);
    box.stop(tarsk, SIGTERM, std::chrono::seconds(30));
}

}  // namespace
