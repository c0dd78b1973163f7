// The history database the supervisor writes and the phone downloads: a
// record when something changed or a minute passed, whole lines, a bounded
// file, kept across a card format through its backup.
#include <gtest/gtest.h>

#include <string>

#include "bbclock.h"
#include "history_db.h"
#include "sandbox.h"

namespace {

// Counts newline characters, so a last line without its newline is not counted: "a\nb" gives 1.
int Lines(const std::string& s)
{
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

class HistoryDb : public ::testing::Test {
protected:
    // The history functions are free functions that share one state in the process, so it is
    // cleared on both sides of each test; otherwise an earlier init or suspend would decide what
    // the next test sees.
    void SetUp() override { HistoryResetForTest(); }
    void TearDown() override { HistoryResetForTest(); }
    bbtest::Sandbox box_;
};

TEST_F(HistoryDb, RecordsChangesOnlyAfterInitAndWhileNotSuspended)
{
    history_set_drive(1, 0, 0, 1);
    EXPECT_EQ(history_data_setinfo(), 0) << "nothing before init";
    EXPECT_FALSE(box_.exists(HISTORY_DRIVE_DB));
    const int32_t init[5] = {1, 4, 180, 0, 0};
    history_init(init);
    EXPECT_EQ(history_data_setinfo(), 1);
    EXPECT_EQ(history_data_setinfo(), 0) << "the same values again within the minute";
    history_set_drive(1, 1, 0, 1);
    // This value becomes the last column of the record, the 3 in " 1 1 0 1 3".
    history_set_off(3);
    EXPECT_EQ(history_data_setinfo(), 1);
    history_suspend();
    history_set_drive(0, 0, 0, 0);
    EXPECT_EQ(history_data_setinfo(), 0);
    history_restart();
    EXPECT_EQ(history_data_setinfo(), 1);

    const std::string drive = box_.read(HISTORY_DRIVE_DB);
    // One line for each of the three calls that returned 1. The GPS database grows in step, though
    // this test sets no GPS value.
    EXPECT_EQ(Lines(drive), 3);
    EXPECT_NE(drive.find(" 1 1 0 1 3\n"), std::string::npos) << drive;
    EXPECT_EQ(Lines(box_.read(HISTORY_GPS_DB)), 3);
    EXPECT_EQ(history_sync_drive(), 0);
    EXPECT_EQ(history_sync_gps(), 0);
    history_terminate();
    history_set_drive(1, 0, 1, 1);
    EXPECT_EQ(history_data_setinfo(), 0);
}

TEST_F(HistoryDb, StaysBoundedInWholeLines)
{
    std::string big;
    while (big.size() < HISTORY_DB_MAX_BYTES) big += "2023-01-01 00:00:00 1 0 0 1 0\n";
    box_.write("/mnt/mmc/CONFIG/.keep", "");
    box_.write(HISTORY_DRIVE_DB, big);
    const int32_t init[5] = {1, 4, 180, 0, 0};
    history_init(init);
    history_set_drive(0, 1, 1, 0);
    ASSERT_EQ(history_data_setinfo(), 1);
    const std::string drive = box_.read(HISTORY_DRIVE_DB);
    // One write has to bring the file down to about half the limit, not just below it. The 64
    // bytes leave room for the new record, which is about 30 bytes long.
    EXPECT_LE(drive.size(), HISTORY_DB_MAX_BYTES / 2 + 64);
    // The pattern is 11 characters with its newline, so finding it at size minus 11 means the file
    // ends with it.
    EXPECT_EQ(drive.rfind(" 0 1 1 0 0\n"), drive.size() - 11) << "the newest record is kept";
    EXPECT_EQ(drive.compare(0, 5, "2023-"), 0) << "the cut is at a line";
}

TEST_F(HistoryDb, SurvivesAFormatThroughItsBackup)
{
    const int32_t init[5] = {1, 4, 180, 0, 0};
    history_init(init);
    history_data_setinfo();
    const std::string drive = box_.read(HISTORY_DRIVE_DB);
    // Two empty strings would make the last comparison pass without proving anything.
    ASSERT_FALSE(drive.empty());
    EXPECT_EQ(history_backup(), 0);
    std::string out;
    box_.run("/bin/rm", {"-rf", box_.path("/mnt/mmc/CONFIG")}, &out);
    // The failing sync shows that the database is really gone before the restore.
    EXPECT_EQ(history_sync_drive(), -1);
    EXPECT_EQ(history_restore(), 0);
    EXPECT_EQ(box_.read(HISTORY_DRIVE_DB), drive);
}

}  // namespace
