// The phone's API against a hostile phone and a prepared card: HEAD of paths
// with an effect, files sent to paths that take none, links on the card in
// folder and fixed-file positions, password guessing from one address, and
// the second card's recordings.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "history_db.h"
#include "http_fixture.h"
#include "ipc_ids.h"
#include "login_backoff.h"
#include "record_net.h"

namespace {

using httptest::ApiTest;
using httptest::Entries;
using httptest::Reply;

const char* const kInf1 = "20230101_120000_INF_1.avi";
const char* const kPark1 = "20230101_130000_PRK_1.avi";

// The test passes the time in as milliseconds, so nothing here sleeps and the waits can be checked
// to the millisecond.
TEST(LoginBackoff, SlowsOneAddressAfterAFewWrongPasswordsUntilARightOne)
{
    LoginBackoff b;
    const unsigned free = LoginBackoff::kFreeFailures;
    for (unsigned i = 0; i < free; ++i) {
        // The wait is asked before each failure is counted, so it is the last of the free failures
        // that starts the first wait, of 1 second.
        EXPECT_EQ(b.WaitSeconds("a", 0), 0) << i;
        b.Failed("a", 0);
    }
    // Each further wrong password doubles the wait, up to about a minute.
    const struct {
        // Except for the first, each failure comes just as the wait before it ends: 2000 + 4 s is
        // 6000, and 6000 + 8 s is 14000. The first comes at 0, inside the 1 second wait, and still
        // doubles it to 2.
        uint64_t failAtMs;
        int wait;  // right after the failure
    } steps[] = {{0, 2}, {2000, 4}, {6000, 8}, {14000, 16}, {30000, 32}, {62000, 64}, {126000, 64}};
    EXPECT_EQ(b.WaitSeconds("a", 0), 1);
    // What is left is rounded up to whole seconds: 1 ms still reports 1, and only the full 1000 ms
    // report 0.
    EXPECT_EQ(b.WaitSeconds("a", 999), 1);
    EXPECT_EQ(b.WaitSeconds("a", 1000), 0);
    for (const auto& s : steps) {
        b.Failed("a", s.failAtMs);
        EXPECT_EQ(b.WaitSeconds("a", s.failAtMs), s.wait) << s.failAtMs;
    }
    EXPECT_EQ(b.WaitSeconds("b", 126000), 0) << "another address is not slowed";
    b.Succeeded("a");
    EXPECT_EQ(b.WaitSeconds("a", 126000), 0);
    b.Failed("a", 126000);
    EXPECT_EQ(b.WaitSeconds("a", 126000), 0) << "a right password starts the count again";

    // A flood of addresses forgets the least recently seen first.
    for (unsigned i = 0; i < free; ++i) b.Failed("first", 200000);
    // Shows that the address is remembered and waiting before the flood, so that the 0 below can
    // only come from its being forgotten.
    ASSERT_EQ(b.WaitSeconds("first", 200000), 1);
    // These failures come 1 ms later than those of "first", which makes it the oldest entry. The
    // query below uses 200000 again, a time at which its 1 second wait would still be running.
    for (size_t i = 0; i < LoginBackoff::kAddresses; ++i) b.Failed("x" + std::to_string(i), 200001);
    EXPECT_EQ(b.WaitSeconds("first", 200000), 0);
}

class HttpHostile : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        Login();
        // Logging in may leave messages behind. They are dropped so that a test can compare the
        // whole list of ids with what its own requests caused.
        supervisor_->Clear();
        RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);  // the phone stopped recording
    }
    // Both names are turned into sandbox paths, so the link holds the full path of its target
    // there. A failed ASSERT leaves only this helper, not the test that called it.
    void Link(const std::string& target, const std::string& link)
    {
        ASSERT_EQ(::symlink(box_.path(target).c_str(), box_.path(link).c_str()), 0) << link;
    }
    // With -p, parents are made too and an existing folder is no error. A link needs this first,
    // since symlink does not create the folder it goes into.
    void MakeFolder(const std::string& unitPath)
    {
        std::string out;
        box_.run("/bin/mkdir", {"-p", box_.path(unitPath)}, &out);
    }
};

TEST_F(HttpHostile, AHeadChangesNothing)
{
    httptest::MakeRecording(box_, std::string("/mnt/mmc/INF/") + kInf1);
    const std::string file = std::string("path=/mnt/mmc/INF&name=") + kInf1;
    for (const std::string& target :
         {"/deletefile?" + file, "/setbookmark?" + file, std::string("/setcommand?command=format"),
          std::string("/keepalive?timeout=0"), std::string("/verifypassword?password=x")}) {
        // With -I curl sends a HEAD. The refusal must name the methods that do work, and HEAD is
        // not among them for these paths.
        const Reply r = Get(target, {"-I"});
        EXPECT_EQ(r.code, 405) << target;
        EXPECT_EQ(r.Header("allow"), "GET, POST") << target;
    }
    EXPECT_TRUE(box_.exists(std::string("/mnt/mmc/INF/") + kInf1));
    EXPECT_EQ(Get("/keepalive?timeout=60").code, 200) << "the session is still there";
    // What the GET of the bookmark sends is the first thing the supervisor hears.
    ASSERT_EQ(Get("/setbookmark?" + file).code, 200);
    // The message reaches the supervisor on its own time, so the test waits for it before it
    // compares the list.
    ASSERT_TRUE(bbtest::WaitFor([this] { return !supervisor_->Ids().empty(); }));
    EXPECT_EQ(supervisor_->Ids(), std::vector<int>{IPC_MSG_ID_TARSK_NETWORK_BOOKMARK_START});

    // A download's HEAD is its GET's headers.
    const Reply get = Get("/filedownload?" + file);
    const Reply head = Get("/filedownload?" + file, {"-I"});
    ASSERT_EQ(get.code, 200);
    EXPECT_EQ(head.code, 200);
    for (const char* h : {"content-length", "content-type", "etag", "last-modified", "content-disposition"})
        EXPECT_EQ(head.Header(h), get.Header(h)) << h;
    // The length announced by the HEAD is checked against the bytes the GET really delivered, not
    // only against the GET's header.
    EXPECT_EQ(head.Header("content-length"), std::to_string(get.body.size()));
}

TEST_F(HttpHostile, AFileSentToAPathThatTakesNoneIsNotKept)
{
    box_.write("/tmp/K47-R9M_1CH_firmware_v1.05.dat", std::string(20000, 'f'));
    const std::string part = "file=@" + box_.path("/tmp/K47-R9M_1CH_firmware_v1.05.dat");
    for (const char* target : {"/keepalive?timeout=60", "/startliveview", "/getfilelist?type=0&thumb=0", "/nosuchpath",
                               "/setbookmark?path=/mnt/mmc/INF&name=20230101_120000_INF_1.avi"}) {
        // The file goes out twice, as a multipart form and then as a raw body. The answers are not
        // compared; what counts is that neither way leaves anything in the upload folder.
        Get(target, {"-F", part});
        Get(target, {"--data-binary", "@" + box_.path("/tmp/K47-R9M_1CH_firmware_v1.05.dat"), "-H",
                     "Content-Type: application/octet-stream"});
        EXPECT_TRUE(Entries(box_, "/mnt/mmc/.upload").empty()) << target;
    }
    EXPECT_FALSE(box_.exists("/mnt/mmc/K47-R9M_1CH_firmware_v1.05.dat"));
    EXPECT_EQ(Get("/newbinaryfile", {"-F", part}).code, 200) << "the upload paths still take one";
}

TEST_F(HttpHostile, LinksOnTheCardLeadNowhere)
{
    // Outside the card: what a link on it points to.
    const std::string outside = "/mnt/userdata/outside";
    MakeFolder(outside + "/park");
    MakeFolder(outside + "/thumb");
    MakeFolder(outside + "/upload");
    httptest::MakeRecording(box_, outside + "/park/" + kPark1);
    httptest::MakeRecording(box_, outside + "/" + kInf1);
    const std::string parkBytes = box_.read(outside + "/park/" + kPark1);
    // The word between the JPEG start and end markers gives the file away if it is ever served.
    // Its name belongs to the real recording made below, whose thumbnail is asked for later.
    box_.write(outside + "/thumb/20230101_120100_INF_1_0.jpg", "\xFF\xD8planted\xFF\xD9");
    box_.write(outside + "/drive.db", "2023-01-01 00:00:00 outside 0 0 0 0\n");
    // These two must be real folders because links are placed inside them. PARK, .thumb and
    // .upload are not made here, since symlink fails when the name already exists.
    MakeFolder("/mnt/mmc/INF");
    MakeFolder("/mnt/mmc/CONFIG");
    httptest::MakeRecording(box_, "/mnt/mmc/INF/20230101_120100_INF_1.avi");

    // Placing a link and checking it are separate steps, so that all links are in place before the
    // first request is sent. The lambdas refer to this test's locals and are valid only while it
    // runs.
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a linked PARK folder", [&] { Link(outside + "/park", "/mnt/mmc/PARK"); },
         [&] {
             const Reply list = Get("/getfilelist?type=2&thumb=1");
             EXPECT_EQ(list.body.find(kPark1), std::string::npos);
             const std::string q = std::string("path=/mnt/mmc/PARK&name=") + kPark1;
             EXPECT_NE(Get("/filedownload?" + q).code, 200);
             EXPECT_NE(Get("/getfileinfo?" + q).code, 200);
             EXPECT_NE(Get("/getthumbnail?name=" + std::string(kPark1)).code, 200);
             EXPECT_NE(Get("/deletefile?" + q).code, 200);
             // The delete request above must not have reached through the link: the recording is
             // still there, byte for byte. Comparing inside EXPECT_TRUE keeps a failure from
             // printing the binary data.
             EXPECT_TRUE(box_.read(outside + "/park/" + kPark1) == parkBytes);
         }},
        {"a linked recording", [&] { Link(outside + "/" + kInf1, std::string("/mnt/mmc/INF/") + kInf1); },
         [&] {
             EXPECT_EQ(Get("/getfilelist?type=0&thumb=0").body.find(kInf1), std::string::npos);
             const std::string q = std::string("path=/mnt/mmc/INF&name=") + kInf1;
             EXPECT_NE(Get("/filedownload?" + q).code, 200);
             EXPECT_NE(Get("/deletefile?" + q).code, 200);
             EXPECT_TRUE(box_.exists(outside + "/" + kInf1));
         }},
        {"a linked .thumb folder", [&] { Link(outside + "/thumb", "/mnt/mmc/.thumb"); },
         [&] {
             // The thumbnail is made from the recording, never read from or
             // written to the linked folder.
             const Reply r = Get("/getthumbnail?name=20230101_120100_INF_1.avi");
             // The recording lies in a real folder, so its thumbnail is still served although the
             // folder for thumbnails is a link.
             EXPECT_EQ(r.code, 200);
             EXPECT_EQ(r.body.find("planted"), std::string::npos);
             // The list must match exactly, so a file added to the linked folder fails this as
             // much as a removed one.
             EXPECT_EQ(Entries(box_, outside + "/thumb"), std::vector<std::string>{"20230101_120100_INF_1_0.jpg"});
         }},
        {"a linked .upload folder", [&] { Link(outside + "/upload", "/mnt/mmc/.upload"); },
         [&] {
             box_.write("/tmp/tool.bin", "binary");
             // The upload has to fail as a whole; accepting it and storing it behind the link
             // would show in the next check.
             EXPECT_NE(Get("/newbinaryfile", {"-F", "file=@" + box_.path("/tmp/tool.bin")}).code, 200);
             EXPECT_TRUE(Entries(box_, outside + "/upload").empty());
         }},
        {"a linked history database", [&] { Link(outside + "/drive.db", HISTORY_DRIVE_DB); },
         [&] {
             const Reply r = Get("/getdriverecord");
             EXPECT_NE(r.code, 200);
             EXPECT_EQ(r.body.find("outside"), std::string::npos);
             // The supervisor's next record does not go through the link.
             HistoryResetForTest();
             const int32_t init[5] = {1, 4, 180, 0, 0};
             history_init(init);
             history_set_drive(1, 0, 0, 1);
             // The 0 reports that the drive record was not written, even though the GPS record
             // was, as the last check here shows. A caller can't take 0 to mean that both files
             // are untouched.
             EXPECT_EQ(history_data_setinfo(), 0);
             EXPECT_EQ(box_.read(outside + "/drive.db"), "2023-01-01 00:00:00 outside 0 0 0 0\n");
             EXPECT_TRUE(box_.exists(HISTORY_GPS_DB)) << "the other database is written";
             // This fixture does not clear the history state itself, so it is done here before
             // later tests run.
             HistoryResetForTest();
         }},
    };
    for (const Case& c : cases) c.setUp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check();
    }
    // Checked after all cases, so it also covers anything a later request might have left in the
    // linked folder.
    EXPECT_EQ(Entries(box_, outside + "/park"), std::vector<std::string>{kPark1});
}

TEST_F(HttpHostile, PasswordGuessingIsSlowedForThatAddressOnly)
{
    // curl binds to this loopback address, so the server sees a second client. Requests without it
    // come from 127.0.0.1.
    const std::vector<std::string> phone = {"--interface", "127.0.0.2"};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Get("/verifypassword?password=guess" + std::to_string(i)).code, 401) << i;
    // The eleventh try waits, whatever it holds; no password is checked meanwhile.
    const Reply r = Get("/verifypassword?password=" RECORD_NET_PASSWORD_DEFAULT);
    EXPECT_EQ(r.code, 429);
    // atoi gives 0 for a missing or empty header, so this also fails when no waiting time is sent.
    // The polling further down repeats its request during the wait, so a refused try must not
    // prolong it.
    EXPECT_GE(std::atoi(r.Header("retry-after").c_str()), 1);
    EXPECT_NE(log_.Text().find("Password tries from 127.0.0.1 wait"), std::string::npos);
    // Another address logs in at once.
    EXPECT_EQ(Get("/verifypassword?password=" RECORD_NET_PASSWORD_DEFAULT, phone).code, 200);
    // Once the wait is over the right password is taken and clears the count.
    EXPECT_TRUE(
        bbtest::WaitFor([this] { return Get("/verifypassword?password=" RECORD_NET_PASSWORD_DEFAULT).code == 200; }));
    // A single wrong password after the right one is answered as wrong again, not held back with
    // 429.
    EXPECT_EQ(Get("/verifypassword?password=wrong").code, 401);
}

TEST_F(HttpHostile, TheSecondCardsRecordingsDownload)
{
    httptest::MakeRecording(box_, std::string("/mnt/mmc1/INF/") + kInf1);
    const Reply r = Get(std::string("/filedownload?path=/mnt/mmc1/INF&name=") + kInf1);
    EXPECT_EQ(r.code, 200);
    EXPECT_TRUE(r.body == box_.read(std::string("/mnt/mmc1/INF/") + kInf1));
    EXPECT_EQ(Get(std::string("/getfileinfo?path=/mnt/mmc1/INF&name=") + kInf1).code, 200);
    // The card's folder has to match as a whole path component: /mnt/mmc1x begins with /mnt/mmc1
    // but is refused as a bad request.
    EXPECT_EQ(Get(std::string("/filedownload?path=/mnt/mmc1x/INF&name=") + kInf1).code, 400);
}

}  // namespace
