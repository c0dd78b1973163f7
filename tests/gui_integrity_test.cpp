// The recorded-file integrity screen on the sandbox panel's display,
// in-process: the delete check against a deletion log and the card, the
// tamper check of the EVENT and USER recordings, the result popup, the
// paged list and the way back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "gui_context.h"
#include "gui_display.h"
#include "gui_in_process.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_resource.h"
#include "ks_integrity.h"
#include "log_capture.h"
#include "media_files.h"
#include "popup_builders.h"
#include "screen_check.h"
#include "system_msg.h"
#include "window_callbacks.h"

namespace {

const char* const kSuite = "GuiIntegrity";
const char kEvent[] = "/mnt/mmc/EVENT/";
const char kUser[] = "/mnt/mmc/USER/";

class GuiIntegrity : public bbtest::GuiInProcess {
protected:
    void SetUp() override
    {
        GuiInProcess::SetUp();
        if (HasFatalFailure()) return;
        SystemMessageInit(98769877, "integrity-test");
        CreateApps();  // the settings screen the way back leads to
        screen = new CKSIntegrity(9, "KS Integrity App", unit.display.drawing(), &fonts);
    }
    void TearDown() override
    {
        delete screen;
        DeleteAllApps();
        SystemMessageRemove();
        GuiInProcess::TearDown();
    }

    std::string Path(const std::string& unitPath) { return unit.box.path(unitPath); }
    void Write(const std::string& unitPath, const std::string& text)
    {
        bbtest::RunQuiet({"mkdir", "-p", Path(unitPath.substr(0, unitPath.rfind('/')))});
        std::ofstream(Path(unitPath), std::ios::binary) << text;
    }
    // A real recording at the path; `keep` > 0 cuts it to that many bytes, -1 to half.
    void Recording(const std::string& unitPath, long keep = 0)
    {
        ASSERT_TRUE(bbtest::PutMedia(unit.box.path(""), "rear.avi", unitPath));
        struct stat st;
        ASSERT_EQ(stat(Path(unitPath).c_str(), &st), 0);
        if (keep < 0) keep = long(st.st_size / 2);
        if (keep > 0) {
            ASSERT_EQ(truncate(Path(unitPath).c_str(), keep), 0);
        }
    }
    void Touch(int x, int y) { bbtest::Touch(*screen, x, y); }
    bbtest::Png Capture(const std::string& state) { return bbtest::CaptureScreen(unit.box, kSuite, state); }
    std::vector<int> Posted()
    {
        std::vector<int> ids;
        SYSTEM_MSG m;
        while (SystemMessageReceive(&m, GUI_MSG_TYPE_UI, 1) > 0) {
            ids.push_back(m.id);
            if (m.data) bbMemFree(m.data);
        }
        return ids;
    }

    CKSIntegrity* screen = nullptr;
};

TEST_F(GuiIntegrity, FromTheLiveViewBothChecksRunAndTheTamperListShows)
{
    const std::string a = std::string(kEvent) + "20230523_110321_EVT_1.avi";
    const std::string b = std::string(kEvent) + "20230523_110421_EVT_1.avi";
    Recording(a);
    Recording(b, -1);  // cut short
    const std::string missing = "/mnt/mmc/DRIVE/20230523_100000_INF_1.avi\r\n";
    Write("/mnt/userdata/logfile.txt", a + "\r\n" + missing + b + "\r\n");
    Write("/mnt/mmc/delete_list.txt", "stale\n");

    screen->SetReturnApp(1);
    screen->Reload(3);
    EXPECT_EQ(unit.box.read("/mnt/mmc/delete_list.txt"), missing);
    // The tamper check's result is what stays: two files, one changed.
    EXPECT_EQ(screen->ListTotal(), 2);
    EXPECT_EQ(screen->OkCount(), 1);
    EXPECT_EQ(screen->FailCount(), 1);
    EXPECT_EQ(PopupCountValue, 1);
    EXPECT_EQ(screen->IsExited(), 0);
    const bbtest::Png result = Capture("01-tamper-result");
    EXPECT_TRUE(bbtest::Drawn(result, 40, 150, 400, 40));

    Touch(239, 262);  // OK
    const bbtest::Png list = Capture("02-tamper-list");
    EXPECT_TRUE(bbtest::Differ(result, list, 0, 0, 480, 320));
    const IntegrityRowEntry* rows = GetIntegrityRowBuffer();
    std::vector<std::pair<std::string, int>> shown;
    for (int i = 0; i < 5; ++i) shown.push_back({rows[i].name, rows[i].status});
    std::sort(shown.begin(), shown.begin() + 2);
    EXPECT_EQ(shown[0], std::make_pair(std::string("20230523_110321_EVT_1.avi"), 0));  // "OK"
    EXPECT_EQ(shown[1], std::make_pair(std::string("20230523_110421_EVT_1.avi"), 2));  // "Error"
    for (int i = 2; i < 5; ++i) EXPECT_EQ(shown[i].first, "");
    EXPECT_TRUE(bbtest::Drawn(list, 6, 42, 408, 55 * 2));

    Posted();
    Touch(440, 20);  // LIVE
    EXPECT_EQ(Posted(), std::vector<int>{GUI_MSG_ID_UI_RECORD_START_REQUEST});
    EXPECT_EQ(screen->IsExited(), 1);
    EXPECT_EQ(screen->Window(), nullptr);
    EXPECT_EQ(screen->ListTotal(), 0);
    // The registry's switch away runs Exit again.
    screen->Exit();
    EXPECT_EQ(screen->Entry(0), nullptr);
}

TEST_F(GuiIntegrity, DeleteCheckRecordsAsReadAndNoLogLeavesAnEmptyList)
{
    // No deletion log: an empty list on the card, nothing detected.
    Write("/mnt/mmc/delete_list.txt", "stale\n");
    bbtest::LogCapture log;
    screen->SetReturnApp(6);
    screen->Reload(1);
    EXPECT_NE(log.Text().find("delete log(/mnt/userdata/logfile.txt) is not found.\n"), std::string::npos);
    EXPECT_EQ(unit.box.read("/mnt/mmc/delete_list.txt"), "");
    struct stat st;
    EXPECT_EQ(stat(Path("/mnt/mmc/delete_list.txt").c_str(), &st), 0);
    EXPECT_EQ(PopupCountValue, 0);
    Capture("03-no-deleted-file");

    // A line of 200 characters is two records, neither of which exists;
    // both go out exactly as read. LF ends count as well as CR LF ones.
    const std::string present = std::string(kUser) + "20230523_110321_MAN_1.avi";
    Write(present, "x");
    const std::string longLine = "/mnt/mmc/" + std::string(191, 'a') + "\n";
    Write("/mnt/userdata/logfile.txt", present + "\n" + longLine + "/mnt/mmc/gone.avi\r\n");
    screen->Reload(1);
    EXPECT_EQ(unit.box.read("/mnt/mmc/delete_list.txt"), longLine + "/mnt/mmc/gone.avi\r\n");
    EXPECT_EQ(screen->ListTotal(), 4);
    EXPECT_EQ(screen->OkCount(), 1);
    EXPECT_EQ(screen->FailCount(), 3);
    EXPECT_EQ(PopupCountValue, 3);
    EXPECT_STREQ(screen->Entry(0)->name, "20230523_110321_MAN_1.avi");
    EXPECT_STREQ(screen->Entry(3)->name, "gone.avi");
    EXPECT_EQ(screen->Entry(3)->status, 1);

    // The result's OK opens the deleted list; BACK returns to the settings.
    Touch(239, 262);
    EXPECT_EQ(std::string(GetIntegrityRowBuffer()[3].name), "gone.avi");
    Posted();
    log.Take();
    Touch(440, 65);  // BACK
    EXPECT_TRUE(screen->IsExited());
    EXPECT_NE(log.Text().find(" -> 6\n"), std::string::npos) << log.Text();
}

TEST_F(GuiIntegrity, TamperCheckListsRecordedNamesOnlyAndPagesByFive)
{
    // Twelve names that match (case ignored), all unreadable as recordings,
    // and others that are never listed.
    for (int i = 0; i < 11; ++i)
        Write(std::string(kUser) + "20230523_1103" + std::to_string(10 + i) + "_MAN_1.AVI", "x");
    Write(std::string(kEvent) + "20230523_110321_evt_1.avi", "x");
    for (const char* other : {"20230523_110321_EVT_1.avi.bak", ".20230523_110321_EVT_1.avi", "notes.txt",
                              "20230523_110321_EVT_0.avi", "2023052_110321_EVT_1.avi"})
        Write(std::string(kEvent) + other, "x");
    bbtest::RunQuiet({"mkdir", "-p", Path(std::string(kEvent) + "20230523_110321_EVT_2.avi")});
    // A picture that decodes is OK, one that does not is changed.
    ASSERT_EQ(bbtest::RunQuiet({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=64x48",
                                "-frames:v", "1", Path(std::string(kEvent) + "20230523_110500_EVT_1.jpg")}),
              0);
    Write(std::string(kEvent) + "20230523_110600_EVT_1.jpg", "not a picture");

    screen->SetReturnApp(1);
    screen->Reload(2);
    ASSERT_EQ(screen->ListTotal(), 14);
    EXPECT_EQ(screen->OkCount(), 1);
    EXPECT_EQ(screen->FailCount(), 13);
    EXPECT_EQ(PopupCountValue, 13);

    Touch(239, 262);
    EXPECT_EQ(screen->ListStart(), 0);
    Touch(440, 140);  // UP on the first page: nothing
    EXPECT_EQ(screen->ListStart(), 0);
    const struct {
        int y;
        int start;
    } steps[] = {{220, 5}, {220, 10}, {220, 10}, {140, 5}, {140, 0}};
    for (const auto& s : steps) {
        Touch(440, s.y);
        EXPECT_EQ(screen->ListStart(), s.start);
        EXPECT_STREQ(GetIntegrityRowBuffer()[0].name, screen->Entry(s.start)->name);
    }
    Touch(440, 220);
    Touch(440, 220);
    // The last page: four rows, one empty.
    EXPECT_STREQ(GetIntegrityRowBuffer()[3].name, screen->Entry(13)->name);
    EXPECT_STREQ(GetIntegrityRowBuffer()[4].name, "");
    Capture("04-last-page");
}

}  // namespace
