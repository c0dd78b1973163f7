// Settings store: persistence across processes, defaults, bad files, range
// checks and the atomic save.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sandbox.h"
#include "settings.h"
#include "settings_access.h"

namespace {

// One row of settings_table.h, without its symbol, so that tests can walk the whole table.
struct Row {
    int id;
    const char* name;
    int def, min, max;
};

// Expands settings_table.h with a BB_SETTING macro that turns each entry into a Row. The
// expectations follow the table this way, and a new row is tested without a change here. The
// vector is static, so the returned reference stays valid.
const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = {
#define BB_SETTING(SYMBOL, ID, NAME, DEFAULT, MIN, MAX) {(ID), (NAME), (DEFAULT), (MIN), (MAX)},
#include "settings_table.h"
#undef BB_SETTING
    };
    return rows;
}

// The accessor pattern of settings_access.h over a row of the table.
BB_SETTING_GETTER(TestGetRecDefinition, SETTING_ID_REC_DEFINITION)
BB_SETTING_SETTER(TestSetRecDefinition, SETTING_ID_REC_DEFINITION)

// An id that no row of the table uses (later rows must not break the tests).
int UnusedId()
{
    int id = 0;
    // One above the highest id. The table has a row 264, so the result is at least 265.
    for (const Row& r : Rows()) id = std::max(id, r.id + 1);
    return id;
}

// A value of the row other than its default, or the default when it has no other.
int OtherValue(const Row& r)
{
    // Setting 0 has default 2 in 0..2, so it gets the minimum 0. Setting 114 has default 0 in
    // 0..3, so it gets the maximum 3. Both results lie in the row's range and can be saved.
    return r.def != r.max ? r.max : r.min;
}

// Paths as the unit sees them. sb.path turns them into real ones, while sb.read, sb.write and
// sb.exists take them as they are.
const char* kFile = "/mnt/userdata/setting.cfg";
const char* kBackup = "/mnt/userdata/setting.cfg.bak";

std::string FileWith(const std::string& body)
{
    return "BBSETTING 1\n" + body + "end\n";
}

// Runs `child` in a forked process; returns its exit status (or -1).
template <typename F>
int InChild(F child)
{
    pid_t pid = fork();
    // The child starts with a copy of the parent's memory, including settings already loaded.
    // _exit ends it without the fixture's teardown or the test program's exit handlers. Only the
    // low eight bits of the result reach the parent, so it must be within 0..255.
    if (pid == 0) _exit(child());
    int status = 0;
    // A child ended by a signal also gives -1, which no normal exit status can equal.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::vector<std::string> DirEntries(const std::string& dir)
{
    return bbtest::FolderNames(dir);
}

class SettingsTest : public ::testing::Test {
protected:
    // The store's state belongs to the process, not to the fixture, so it is cleared on both sides
    // of a test. The sandbox member exists before SetUp and is destroyed after TearDown, so both
    // resets run while it is there.
    void SetUp() override { SettingResetForTest(); }
    void TearDown() override { SettingResetForTest(); }
    bbtest::Sandbox sb{false};
};

TEST_F(SettingsTest, TableRowsAreServedById)
{
    ASSERT_FALSE(Rows().empty());
    for (const Row& r : Rows()) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(GetSettingDefaultValue(r.id), r.def);
        EXPECT_EQ(GetSettingValue(r.id), r.def);  // no file: defaults
    }
    // The ids are written into the settings file as keys, so a renumbered row would read another
    // setting's saved value.
    EXPECT_EQ(SETTING_ID_REC_DEFINITION, 0);
    EXPECT_EQ(SETTING_ID_SD_ALLOCATION, 114);
    // An id without a row answers -1, both for its value and for its default.
    EXPECT_EQ(GetSettingValue(UnusedId()), -1);
    EXPECT_EQ(GetSettingValue(-1), -1);
    EXPECT_EQ(GetSettingDefaultValue(UnusedId()), -1);
    EXPECT_EQ(std::string(SettingFilePath()), sb.path(kFile));
}

// The rows the settings menu and the phone share: the security LEDs while
// driving and parked (0 off, 1 on, 2 flickering) and the park rear camera.
TEST_F(SettingsTest, SecurityLedAndParkRearCameraRows)
{
    EXPECT_EQ(SETTING_ID_SECURITY_LED_DRIVE, 96);
    EXPECT_EQ(SETTING_ID_SECURITY_LED_PARK, 97);
    EXPECT_EQ(SETTING_ID_PARK_REAR_CAMERA, 6);
    EXPECT_EQ(GetSecurityLedValue(0), 2);
    EXPECT_EQ(GetSecurityLedDefaultValue(1), 2);
    EXPECT_EQ(GetParkRearCameraUseValue(), 1);
    SetSecurityLedValue(1, 0);
    SetSecurityLedValue(0, 3);  // no such value: kept
    EXPECT_EQ(GetSecurityLedValue(1), 0);
    EXPECT_EQ(GetSecurityLedValue(0), 2);
}

// Ignition off parks by default (park off 0, auto-park 1); the park time-out
// is a choice of hours, its last value keeps parking on.
TEST_F(SettingsTest, ParkOffAutoParkAndParkTimeOutRows)
{
    EXPECT_EQ(SETTING_ID_PARK_OFF_TIME, 2);
    EXPECT_EQ(SETTING_ID_AUTO_PARK, 3);
    EXPECT_EQ(SETTING_ID_PARK_OFF, 264);
    EXPECT_EQ(GetParkOffValue(), 0);
    EXPECT_EQ(GetAutoParkValue(), 1);
    // The row stores a choice and the getter gives milliseconds. The default is 12 hours,
    // 43200000, which is choice 1 in the list below.
    EXPECT_EQ(GetParkOffTimeValue(), 12 * 3600 * 1000);
    // The index is the stored value: 3 stands for 48 hours, or 172800000 ms, which still fits a
    // 32-bit int. Choice 4 gives 0, so a caller must not take 0 for a time-out that is already
    // over.
    const int hours[] = {6, 12, 24, 48, 0};
    for (int v = 0; v <= 4; ++v) {
        ASSERT_EQ(SaveSettingValue(SETTING_ID_PARK_OFF_TIME, v), 1);
        EXPECT_EQ(GetParkOffTimeValue(), hours[v] * 3600 * 1000) << v;
    }
    EXPECT_LT(SaveSettingValue(SETTING_ID_PARK_OFF_TIME, 5), 1);
    EXPECT_LT(SaveSettingValue(SETTING_ID_PARK_OFF, 2), 1);
    EXPECT_EQ(GetSettingValue(214), -1) << "the old row is gone";
}

TEST_F(SettingsTest, ChangeSavedByOneProcessIsReadByAnotherAfterLoad)
{
    ASSERT_EQ(SettingLoad(0), SETTING_LOAD_NO_FILE);
    ASSERT_EQ(GetSettingValue(0), GetSettingDefaultValue(0));

    // Another process changes both settings and saves.
    int rc = InChild([] {
        // The fork copied the settings the parent had loaded. The reset makes the child start like
        // a new process.
        SettingResetForTest();
        // Different exit codes show which step failed: 10 for storing a value, 11 for writing the
        // file.
        if (SaveSettingValue(0, 1) != 1 || SaveSettingValue(114, 3) != 1) return 10;
        return SettingSave(1) == 1 ? 0 : 11;
    });
    ASSERT_EQ(rc, 0);

    // Ours still holds what it loaded until it reloads.
    EXPECT_EQ(GetSettingValue(0), GetSettingDefaultValue(0));
    EXPECT_EQ(SettingLoad(0), SETTING_LOAD_OK);
    EXPECT_EQ(GetSettingValue(0), 1);
    EXPECT_EQ(GetSettingValue(114), 3);

    // And the other way round, into a process that loads lazily on first read.
    ASSERT_EQ(SaveSettingValue(114, 2), 1);
    ASSERT_EQ(SettingSave(1), 1);
    rc = InChild([] {
        SettingResetForTest();
        // Packs three results into one exit status: 1 for setting 0 gives 10, 2 for setting 114
        // gives 2, and a load triggered by the reads gives 100, together 112. A child that never
        // loaded would not reach 100.
        return GetSettingValue(0) * 10 + GetSettingValue(114) + (IsSystemSettingLoad() ? 100 : 0);
    });
    EXPECT_EQ(rc, 112);
}

TEST_F(SettingsTest, MakeDefaultSettingRestoresEveryDefaultAndSavesThem)
{
    // Moves each row off its default where its range allows, so that a row the reset missed would
    // show.
    for (const Row& r : Rows()) ASSERT_EQ(SaveSettingValue(r.id, OtherValue(r)), 1) << r.name;
    ASSERT_EQ(SettingSave(1), 1);
    ASSERT_EQ(MakeDefaultSetting(), 1);
    for (const Row& r : Rows()) EXPECT_EQ(GetSettingValue(r.id), r.def) << r.name;

    // In memory only until saved.
    SettingResetForTest();
    // The file still holds the other values, which proves that MakeDefaultSetting changed memory
    // alone. The defaults last only after the SettingSave below.
    ASSERT_EQ(SettingLoad(0), SETTING_LOAD_OK);
    for (const Row& r : Rows()) EXPECT_EQ(GetSettingValue(r.id), OtherValue(r)) << r.name;
    MakeDefaultSetting();
    ASSERT_EQ(SettingSave(1), 1);
    SettingResetForTest();
    ASSERT_EQ(SettingLoad(0), SETTING_LOAD_OK);
    for (const Row& r : Rows()) EXPECT_EQ(GetSettingValue(r.id), r.def) << r.name;
}

TEST_F(SettingsTest, BadFilesLoadDefaultsAndSaySo)
{
    // One file content with the result, log text and values it must lead to. An empty log text is
    // found in any log, so such a row checks no message.
    struct Case {
        const char* what;
        std::string content;  // "" = no file
        int result;
        const char* logged;  // expected in the log
        int rec, alloc;      // expected values of settings 0 and 114
    };
    // Two kinds of damage are told apart. A file that is wrong as a whole, by its header, a
    // missing "end" or its model, gives the defaults 2 and 0 for both settings. A bad line or
    // value costs only itself: "0=1" followed by "114=" loads 1 and 0.
    const Case cases[] = {
        {"missing", "", SETTING_LOAD_NO_FILE, "no settings file, using defaults", 2, 0},
        {"garbage",
         "\x7f"
         "ELF\x01\x02 not a settings file",
         SETTING_LOAD_CORRUPT, "corrupt settings file", 2, 0},
        {"empty", "\n", SETTING_LOAD_CORRUPT, "corrupt settings file", 2, 0},
        {"unknown version", "BBSETTING 7\n0=1\nend\n", SETTING_LOAD_CORRUPT, "unknown version 7", 2, 0},
        // One line that cannot be read costs only itself.
        {"an unreadable line", FileWith("abc\n0=1\n114=3\n"), SETTING_LOAD_OK, "line 2 unreadable, skipped", 1, 3},
        {"an unreadable value", FileWith("0=1\n114=\n"), SETTING_LOAD_OK,
         "setting 114 (SD allocation) value '' unreadable, using default 0", 1, 0},
        {"a value with garbage", FileWith("0=x1\n114=3\n"), SETTING_LOAD_OK,
         "setting 0 (Rec. definition) value 'x1' unreadable, using default 2", 2, 3},
        {"cut short", "BBSETTING 1\n0=1\n114=3\n", SETTING_LOAD_CORRUPT, "cut short", 2, 0},
        {"another model", FileWith("model=OTHER-1CH\n0=1\n114=3\n"), SETTING_LOAD_OTHER_MODEL,
         "written for model OTHER-1CH", 2, 0},
        {"out of range", FileWith("0=7\n114=3\n"), SETTING_LOAD_OK,
         "setting 0 (Rec. definition) value 7 out of range 0..2, using default 2", 2, 3},
        {"negative", FileWith("0=1\n114=-4\n"), SETTING_LOAD_OK, "setting 114 (SD allocation) value -4", 1, 0},
        {"unknown id and comments",
         FileWith("# user notes\n\n" + std::to_string(UnusedId()) + "=5\n0=1  # Rec. definition\n"), SETTING_LOAD_OK,
         "", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingResetForTest();
        // The reset comes first, then the model and program name are set. The load compares the
        // model with the file's model line, and the program name appears in the log prefix checked
        // below.
        SettingSetDebeg(0, "K47-R9M_1CH", "Gui-Config");
        ::unlink(sb.path(kFile).c_str());
        if (!c.content.empty()) sb.write(kFile, c.content);
        // Values from an earlier load must not survive a bad file.
        ASSERT_EQ(SaveSettingValue(0, 1), 1);
        ASSERT_EQ(SaveSettingValue(114, 2), 1);

        testing::internal::CaptureStdout();
        int result = SettingLoad(0);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(GetSettingValue(0), c.rec);
        EXPECT_EQ(GetSettingValue(114), c.alloc);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // The case with unknown ids and comments expects no message, so the log prefix is not
        // required there.
        if (*c.logged) {
            EXPECT_NE(log.find("[SETTING] Gui-Config: "), std::string::npos) << log;
        }
        // Even a load that ended in defaults counts as done.
        EXPECT_EQ(IsSystemSettingLoad(), 1);
    }
}

TEST_F(SettingsTest, OneUnreadableLineCostsNoOtherSettingItsValue)
{
    for (const Row& r : Rows()) ASSERT_EQ(SaveSettingValue(r.id, OtherValue(r)), 1) << r.name;
    ASSERT_EQ(SettingSave(1), 1);
    std::string text = sb.read(kFile);
    // Looks for the first line end past the half of the text and steps behind it, so the junk
    // becomes a line of its own and splits no setting.
    const size_t middle = text.find('\n', text.size() / 2) + 1;
    text.insert(middle, "abc\n");
    sb.write(kFile, text);
    SettingResetForTest();
    testing::internal::CaptureStdout();
    EXPECT_EQ(SettingLoad(0), SETTING_LOAD_OK);
    const std::string log = testing::internal::GetCapturedStdout();
    for (const Row& r : Rows()) EXPECT_EQ(GetSettingValue(r.id), OtherValue(r)) << r.name;
    EXPECT_NE(log.find("unreadable, skipped"), std::string::npos) << log;

    // A folder in the file's place is reported as what it is.
    ::unlink(sb.path(kFile).c_str());
    // A directory has no content to read, so the log must carry the system's error text and not
    // call the content damaged.
    ASSERT_EQ(::mkdir(sb.path(kFile).c_str(), 0755), 0);
    SettingResetForTest();
    testing::internal::CaptureStdout();
    EXPECT_EQ(SettingLoad(0), SETTING_LOAD_CORRUPT);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("unreadable: Is a directory"), std::string::npos);
    ::rmdir(sb.path(kFile).c_str());
}

TEST_F(SettingsTest, BackupLoadFallsBackToThePreviousGoodFile)
{
    // With neither a main file nor a backup there is nothing to fall back on, and the result says
    // so.
    EXPECT_EQ(SettingBackupLoad(), SETTING_BACKUP_DEFAULTS);  // first start

    ASSERT_EQ(SaveSettingValue(0, 0), 1);
    ASSERT_EQ(SettingSave(1), 1);  // generation A
    // The first save has no earlier file to keep, so a backup appears only from the second save
    // on.
    EXPECT_FALSE(sb.exists(kBackup));
    ASSERT_EQ(SaveSettingValue(0, 1), 1);
    ASSERT_EQ(SettingSave(1), 1);  // generation B; A becomes the backup

    SettingResetForTest();
    EXPECT_EQ(SettingBackupLoad(), SETTING_BACKUP_MAIN);
    EXPECT_EQ(GetSettingValue(0), 1);

    // The file breaks off in the middle of a value and has no "end" line.
    sb.write(kFile, "BBSETTING 1\n0=");  // damaged
    SettingResetForTest();
    testing::internal::CaptureStdout();
    EXPECT_EQ(SettingBackupLoad(), SETTING_BACKUP_COPY);
    std::string log = testing::internal::GetCapturedStdout();
    // 0 can only come from the backup: the damaged main file held 1 and the default is 2.
    EXPECT_EQ(GetSettingValue(0), 0);
    EXPECT_NE(log.find("corrupt settings file"), std::string::npos) << log;
    EXPECT_NE(log.find("loaded the backup copy"), std::string::npos) << log;

    // A save over the damaged file keeps the good backup.
    const std::string goodBackup = sb.read(kBackup);
    ASSERT_EQ(SaveSettingValue(114, 3), 1);
    ASSERT_EQ(SettingSave(1), 1);
    // An ordinary save turns the current file into the backup. Here that file is damaged, and
    // moving it would destroy the only good copy.
    EXPECT_EQ(sb.read(kBackup), goodBackup);
    SettingResetForTest();
    EXPECT_EQ(SettingLoad(0), SETTING_LOAD_OK);
    // Setting 0 was never stored again after the fallback. The save wrote it from memory, where
    // the backup load had put it, so the main file is complete again.
    EXPECT_EQ(GetSettingValue(0), 0);
    EXPECT_EQ(GetSettingValue(114), 3);

    // Plain SettingLoad never reads the backup; with both damaged, defaults.
    sb.write(kFile, "junk");
    SettingResetForTest();
    testing::internal::CaptureStdout();
    EXPECT_EQ(SettingLoad(0), SETTING_LOAD_CORRUPT);
    // Called to end the capture, because only one can be active at a time. The text itself is not
    // needed.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(GetSettingValue(114), 0);
    sb.write(kBackup, "junk");
    SettingResetForTest();
    testing::internal::CaptureStdout();
    EXPECT_EQ(SettingBackupLoad(), SETTING_BACKUP_DEFAULTS);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(GetSettingValue(0), 2);
}

TEST_F(SettingsTest, SaveSettingValueRefusesUnknownIdsAndOutOfRangeValues)
{
    struct Case {
        int id, value;
        bool stored;
    };
    // Tries both ends of the ranges 0..2 and 0..3 and the first value beyond them, then ids below,
    // just above and far above the table.
    const Case cases[] = {
        {0, 0, true},    {0, 2, true},     {0, 3, false},          {0, -1, false}, {114, 3, true},
        {114, 4, false}, {114, -1, false}, {UnusedId(), 0, false}, {-1, 0, false}, {UnusedId() + 1000, 1, false},
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " value " << c.value);
        // Both settings are noted before each call, so that a refused value that landed in the
        // wrong row would be seen as well.
        const int before0 = GetSettingValue(0), before114 = GetSettingValue(114);
        int r = SaveSettingValue(c.id, c.value);
        if (c.stored) {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(GetSettingValue(c.id), c.value);
        } else {
            EXPECT_LE(r, 0);
            EXPECT_EQ(GetSettingValue(0), before0);
            EXPECT_EQ(GetSettingValue(114), before114);
            if (c.id != 0 && c.id != 114) {
                // A refused store must not create the id: reading it still answers -1.
                EXPECT_EQ(GetSettingValue(c.id), -1);
            }
        }
    }
    std::string log = testing::internal::GetCapturedStdout();
    // The log has to name the unknown id, since the caller gets only a result that is not
    // positive.
    EXPECT_NE(log.find("unknown setting id " + std::to_string(UnusedId())), std::string::npos) << log;
    EXPECT_NE(log.find("setting 114 (SD allocation) value 4 out of range"), std::string::npos) << log;
    // Storing a value is not an update mark; callers set that themselves.
    EXPECT_EQ(IsSettingUpdate(), 0);
}

TEST_F(SettingsTest, TypedAccessorsSeeEveryChange)
{
    TestSetRecDefinition(1);
    EXPECT_EQ(TestGetRecDefinition(), 1);
    EXPECT_EQ(GetSettingValue(0), 1);
    // The setter gives no result to test here, so the refusal of 9, outside 0..2, shows only in
    // the unchanged value.
    TestSetRecDefinition(9);  // refused
    EXPECT_EQ(TestGetRecDefinition(), 1);
    ASSERT_EQ(SaveSettingValue(0, 0), 1);
    // Stored by id and read through the accessor, so the accessor may not keep a copy of its own.
    EXPECT_EQ(TestGetRecDefinition(), 0);
}

TEST_F(SettingsTest, UpdatedFlagIsTheCallersMarker)
{
    EXPECT_EQ(IsSettingUpdate(), 0);
    SetSettingUpdate();
    EXPECT_GT(IsSettingUpdate(), 0);
    ASSERT_EQ(SettingSave(1), 1);
    // Saving leaves the mark standing. Code that waits for it to go away has to call
    // ClearSettingUpdate.
    EXPECT_GT(IsSettingUpdate(), 0);
    ClearSettingUpdate();
    EXPECT_EQ(IsSettingUpdate(), 0);
}

TEST_F(SettingsTest, SaveIsAtomicAndAFailedWriteLeavesTheOldFile)
{
    ASSERT_EQ(SaveSettingValue(0, 1), 1);
    ASSERT_EQ(SettingSave(1), 1);
    ASSERT_EQ(SaveSettingValue(114, 2), 1);
    ASSERT_EQ(SettingSave(1), 1);
    // Two saves were made so that the backup exists too. The exact list also proves that no
    // temporary file stays behind.
    EXPECT_EQ(DirEntries(sb.path("/mnt/userdata")), (std::vector<std::string>{"setting.cfg", "setting.cfg.bak"}));
    const std::string saved = sb.read(kFile);
    EXPECT_EQ(saved.rfind("BBSETTING 1\n", 0), 0u) << saved;
    // The name after the tab is a comment for people, and loading goes by the id alone.
    EXPECT_NE(saved.find("0=1\t# Rec. definition\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("114=2\t# SD allocation\n"), std::string::npos) << saved;

    // A write that fails part-way (file size limit: works as root too).
    int rc = InChild([] {
        // Writing past the limit raises SIGXFSZ, which would end the child. Ignored, it lets the
        // write fail with an error that SettingSave can report.
        signal(SIGXFSZ, SIG_IGN);
        // Eight bytes is less than the header line, which takes twelve, so no save can finish. The
        // limit is set in the child because it would also stop the test process from writing its
        // files.
        struct rlimit lim = {8, 8};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return 10;
        if (SaveSettingValue(0, 2) != 1) return 11;
        // Success of this child means that the save failed. 12 reports a save that claimed to work
        // in spite of the limit.
        return SettingSave(1) <= 0 ? 0 : 12;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(sb.read(kFile), saved);
    EXPECT_EQ(DirEntries(sb.path("/mnt/userdata")), (std::vector<std::string>{"setting.cfg", "setting.cfg.bak"}));
    SettingResetForTest();
    EXPECT_EQ(SettingLoad(0), SETTING_LOAD_OK);
    // 1 is the value saved before; the child had tried to write 2.
    EXPECT_EQ(GetSettingValue(0), 1);
}

TEST_F(SettingsTest, ConcurrentUseKeepsTheFileWhole)
{
    // The threads only count their failures, and the main thread checks the sum after joining
    // them.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 25; ++i) {
                // The values stay within 0..3 and differ between threads at the same step: thread
                // 3 at step 2 stores 5 % 4, which is 1.
                if (SaveSettingValue(114, (t + i) % 4) != 1) ++failures;
                // Another thread may have stored its own value in between, so only the range can
                // be checked, not equality with what was just written.
                int v = GetSettingValue(114);
                if (v < 0 || v > 3) ++failures;
                // Each thread saves at steps 0, 5, 10, 15 and 20, which makes 20 saves that can
                // overlap with each other and with the stores.
                if (i % 5 == 0 && SettingSave(1) != 1) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    // Which thread stored last is not known, so the value is read after the joins and compared
    // with what the file gives back.
    const int last = GetSettingValue(114);
    ASSERT_EQ(SettingSave(1), 1);
    SettingResetForTest();
    EXPECT_EQ(SettingLoad(0), SETTING_LOAD_OK);
    EXPECT_EQ(GetSettingValue(114), last);
}

// bbsim setting reads and stores through the store: what it stores is what
// a program loads, the file keeps the model it names and gains its backup
// copy, and a refused value changes nothing.
TEST_F(SettingsTest, BbsimSettingPrintsAndStoresThroughTheStore)
{
    sb.write(kFile, FileWith("model=K47-R9M_1CH\n0=1\n114=2\n"));
    auto lastLine = [](const std::string& out) {
        std::string s = out;
        while (!s.empty() && s.back() == '\n') s.pop_back();
        // Takes the text after the last line break left, or the whole text if there is none. Log
        // lines printed before the value do not disturb the comparison this way.
        return s.substr(s.rfind('\n') == std::string::npos ? 0 : s.rfind('\n') + 1);
    };
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* printed;   // the last line of the output ("" none checked)
        int value0, value114;  // the file's values afterwards
    };
    // The rows run in order on the same file, so each builds on the one before: the third stores 0
    // in setting 0, and the rows after it expect 0 there. Refused calls exit with 2 and repeat the
    // values of the row above.
    const Case cases[] = {
        {{"setting", "0"}, 0, "1", 1, 2},
        {{"setting", "114"}, 0, "2", 1, 2},
        {{"setting", "0", "0"}, 0, "", 0, 2},
        {{"setting", "0"}, 0, "0", 0, 2},
        {{"setting", "0", "99"}, 2, "", 0, 2},
        {{"setting", "0", "-1"}, 2, "", 0, 2},
        {{"setting", "114", "3"}, 0, "", 0, 3},
        {{"setting", std::to_string(UnusedId())}, 2, "", 0, 3},
        {{"setting", std::to_string(UnusedId()), "0"}, 2, "", 0, 3},
        {{"setting", "zero"}, 2, "", 0, 3},
        {{"setting", "0", "1x"}, 2, "", 0, 3},
        {{"setting"}, 2, "", 0, 3},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const auto& a : c.args) what += " " + a;
        SCOPED_TRACE("bbsim" + what);
        std::string out;
        EXPECT_EQ(sb.run("bbsim", c.args, &out), c.status) << out;
        if (*c.printed) {
            EXPECT_EQ(lastLine(out), c.printed) << out;
        }
        SettingResetForTest();
        // The reset store is given the model the file names, so that the load below is not refused
        // as another model's file.
        SettingSetDebeg(0, "K47-R9M_1CH", "test");
        // Loads afresh from the file after each command, since bbsim ran as a process of its own
        // and this store would not see its change otherwise.
        ASSERT_EQ(SettingLoad(0), SETTING_LOAD_OK) << sb.read(kFile);
        EXPECT_EQ(GetSettingValue(0), c.value0);
        EXPECT_EQ(GetSettingValue(114), c.value114);
    }
    // The model line was in the file before the first command, so finding it now shows that the
    // rewrites kept it.
    EXPECT_NE(sb.read(kFile).find("model=K47-R9M_1CH\n"), std::string::npos) << sb.read(kFile);
    EXPECT_TRUE(sb.exists(kBackup));
}

}  // namespace
