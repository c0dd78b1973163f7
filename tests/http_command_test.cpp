// The phone's commands through curl, with the test as the supervisor:
// stopping and resuming recording with the streams stopped first, the
// commands passed on with their parameter, the firmware and binary uploads,
// the volume test and the signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <thread>
#include <vector>

#include "firmware_name.h"
#include "http_fixture.h"
#include "ipc_ids.h"
#include "record_net.h"

namespace {

using httptest::ApiTest;
using httptest::Entries;
using httptest::Int32;
using httptest::Reply;

// The result ends with the last character and carries no terminating zero, so the upload tests
// that compare a path payload with it also require the path to be sent without one.
std::vector<uint8_t> Bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(FirmwareName, TheTwoFormsInAnyCaseAndNothingElse)
{
    // Form 1 is the plain name and form 2 the one with _keep before the extension. The near misses
    // each break one part: "v1.5" lacks a digit, "v1x05" swaps a dot, ".dat.part" has text after
    // the end.
    const struct {
        const char* name;
        int form;
    } cases[] = {
        {"K47-R9M_1CH_firmware_v1.05.dat", 1},
        {"k47-r9m_1ch_FIRMWARE_V9.99.DAT", 1},
        {"K47-R9M_1CH_firmware_v1.05_keep.dat", 2},
        {"K47-R9M_1CH_firmware_v1.05_KEEP.Dat", 2},
        {"K47-R9M_1CH_firmware_v1x05.dat", 0},  // the dots are literal
        {"K47-R9M_1CH_firmware_v1.05xdat", 0},
        {"K47-R9M_1CH_firmware_v1.5.dat", 0},
        {"K47-R9M_1CH_firmware_va.05.dat", 0},
        {"K47-R9M_1CH_firmware_v1.05.dat.part", 0},
        {"K47-R9M_1CH_firmware_v1.05_copy.dat", 0},
        {"K47-R9M_2CH_firmware_v1.05.dat", 0},
        {"../K47-R9M_1CH_firmware_v1.05", 0},
        {"", 0},
        {nullptr, 0},
    };
    // A null name must give 0 as well. The message needs its own null check, because a null char
    // pointer must not go into the stream.
    for (const auto& c : cases) EXPECT_EQ(FirmwareFileNameForm(c.name), c.form) << (c.name ? c.name : "(null)");
}

class HttpCommand : public ApiTest {
protected:
    void SetUp() override
    {
        // The base sets up first because Login needs it, and Clear comes last, so that whatever
        // the supervisor recorded until then is not counted in a test.
        ApiTest::SetUp();
        Login();
        supervisor_->Clear();
    }
    // Waits until the supervisor has `n` requests.
    std::vector<int> Requests(size_t n)
    {
        // The result of the wait is not checked: if the requests stay away, the ids returned fall
        // short and the caller's comparison fails. `n` is only a lower bound, so a surplus request
        // that has already arrived is returned too and fails an exact comparison.
        bbtest::WaitFor([&] { return supervisor_->Ids().size() >= n; });
        return supervisor_->Ids();
    }
    // curl's -F sends a multipart form and gives the part the base name of the local file. The
    // file is therefore written under exactly the name the server is meant to see.
    Reply Upload(const std::string& target, const std::string& name, const std::string& data)
    {
        box_.write("/tmp/" + name, data);
        return Get(target, {"-F", "file=@" + box_.path("/tmp/" + name)});
    }
};

TEST_F(HttpCommand, RecstopWhileStoppedOnlyStopsTheStreams)
{
    // The state is set directly and not through a command, so the supervisor's list stays empty
    // until the request below.
    RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);
    ASSERT_EQ(Get("/setcommand?command=recstop").code, 200);
    const std::vector<int> streams = {IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP, IPC_MSG_ID_TARSK_NETWORK_VOD_STOP};
    // Read without a wait: both stops have to be with the supervisor, in this order, when the
    // reply is back.
    EXPECT_EQ(supervisor_->Ids(), streams) << "no record stop";
    EXPECT_EQ(RECORD_NET_GetState(), RECORD_NET_STATE_STOPPED);
}

TEST_F(HttpCommand, RecstopWhileRecordingStopsItAndOpensTheFiles)
{
    const std::string name = "20230101_120000_INF_1.avi";
    httptest::MakeRecording(box_, "/mnt/mmc/INF/" + name);
    const std::string download = "/filedownload?path=/mnt/mmc/INF&name=" + name;
    // The test sets no state first, so this 409 also shows that the fixture starts out recording.
    // The same address gives 200 once recstop is through.
    EXPECT_EQ(Get(download).code, 409);

    ASSERT_EQ(Get("/setcommand?command=recstop&param=3").code, 200);
    const std::vector<int> expected = {IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP, IPC_MSG_ID_TARSK_NETWORK_VOD_STOP,
                                       IPC_MSG_ID_TARSK_NETWORK_RECORD_STOP_REQUEST};
    EXPECT_EQ(supervisor_->Ids(), expected);
    // The phone's param=3 travels as a 32-bit integer in the record stop; the wait for it is over
    // before the reply, as the state below has changed by then.
    EXPECT_EQ(supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_RECORD_STOP_REQUEST), Int32(3));
    EXPECT_EQ(RECORD_NET_GetState(), RECORD_NET_STATE_STOPPED);
    const Reply r = Get(download);
    EXPECT_EQ(r.code, 200);
    EXPECT_EQ(r.body, box_.read("/mnt/mmc/INF/" + name));
}

TEST_F(HttpCommand, RecstartWaitsForTheFileListThenResumesRecording)
{
    RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);
    RECORD_NET_SetFileListBusy(1);  // a /getfilelist builds its answer
    Reply r;
    // Get returns only with the reply, and the reply is held back while the list is busy, so the
    // request needs its own thread; on the test's thread it would block before the flag could be
    // cleared.
    std::thread phone([&] { r = Get("/setcommand?command=recstart&param=1"); });
    // The log line proves that the handler has reached its wait. Without it the two checks for
    // "nothing happened yet" could pass just because the request had not arrived.
    const bool waiting =
        bbtest::WaitFor([this] { return log_.Text().find("recstart waits for the file list") != std::string::npos; });
    // This has to stay an EXPECT: a failing ASSERT would leave the test with the thread still
    // joinable, and its destructor would end the whole program.
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(supervisor_->Ids().empty()) << "nothing before the list is done";
    EXPECT_EQ(RECORD_NET_GetState(), RECORD_NET_STATE_STOPPED);
    RECORD_NET_SetFileListBusy(0);
    // The thread writes `r` by reference, so it may be read only after the join.
    phone.join();
    EXPECT_EQ(r.code, 200);
    // Starting stops the streams first as well, just as recstop does; only the third request
    // differs.
    const std::vector<int> expected = {IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP, IPC_MSG_ID_TARSK_NETWORK_VOD_STOP,
                                       IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST};
    EXPECT_EQ(supervisor_->Ids(), expected);
    EXPECT_EQ(supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST), Int32(1));
    EXPECT_EQ(RECORD_NET_GetState(), RECORD_NET_STATE_RECORDING);
}

TEST_F(HttpCommand, TheOtherCommandsGoToTheSupervisorWithTheirParameter)
{
    const struct {
        const char* command;
        int id;
    } cases[] = {
        {"reboot", IPC_MSG_ID_TARSK_NETWORK_SYSTEM_RESET_REQUEST},
        {"format", IPC_MSG_ID_TARSK_NETWORK_REMOTE_SD_FORMAT},
        {"confreset", IPC_MSG_ID_TARSK_NETWORK_REMOTE_SETTING_INNITIALIZATION},
    };
    for (const auto& c : cases) {
        // Cleared in each round, so that the single id expected below belongs to this command and
        // not to the one before.
        supervisor_->Clear();
        EXPECT_EQ(Get(std::string("/setcommand?command=") + c.command + "&param=7").code, 200) << c.command;
        EXPECT_EQ(Requests(1), std::vector<int>{c.id}) << c.command;
        EXPECT_EQ(supervisor_->Payload(c.id), Int32(7)) << c.command;
    }
    // Cleared once for all the refusals that follow; the check at the end then covers each of
    // them.
    supervisor_->Clear();
    EXPECT_EQ(Get("/setcommand?command=selfdestruct&param=2").code, 400);
    EXPECT_NE(log_.Text().find("unknown command selfdestruct param(2)"), std::string::npos);
    EXPECT_EQ(Get("/setcommand").code, 400);
    EXPECT_EQ(Get("/setcommand?command=RECSTOP").code, 400) << "exact names";
    EXPECT_EQ(Get("/setcommand?command=x%0D%0Aforged").code, 400);
    EXPECT_NE(log_.Text().find("command: x??forged"), std::string::npos) << "no line breaks from the phone in the log";
    EXPECT_TRUE(supervisor_->Ids().empty());
}

TEST_F(HttpCommand, TheVolumeTestTakesZeroToFive)
{
    // The two ends of the range; the loop after it takes the first value beyond each end, 6 and
    // -1.
    for (int v : {5, 0}) {
        supervisor_->Clear();
        EXPECT_EQ(Get("/testvolume?volume=" + std::to_string(v)).code, 200);
        EXPECT_EQ(Requests(1), std::vector<int>{IPC_MSG_ID_TARSK_NETWORK_VOLUME_TEST});
        EXPECT_EQ(supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_VOLUME_TEST), Int32(v));
    }
    supervisor_->Clear();
    for (const char* bad : {"6", "-1"}) {
        EXPECT_EQ(Get(std::string("/testvolume?volume=") + bad).code, 400) << bad;
        // The log is not emptied between the rounds, but each message names its own value, so one
        // cannot pass for the other.
        EXPECT_NE(log_.Text().find(std::string("invalid volume range (") + bad + ")"), std::string::npos);
    }
    EXPECT_EQ(Get("/testvolume").code, 400);
    EXPECT_NE(log_.Text().find("No 'volume' value given!"), std::string::npos);
    EXPECT_TRUE(supervisor_->Ids().empty());
}

TEST_F(HttpCommand, TheSignalIsPassedOnAndIsZeroWhenNotGiven)
{
    EXPECT_EQ(Get("/sendsignal").code, 200);
    EXPECT_EQ(Requests(1), std::vector<int>{IPC_MSG_ID_TARSK_NETWORK_SIGNAL});
    EXPECT_EQ(supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_SIGNAL), Int32(0));
    EXPECT_EQ(Get("/sendsignal?signal=1").code, 200);
    // The list is not cleared after the first signal, so two ids are awaited. Both are the same,
    // and Payload has to give the later one, 1 instead of 0.
    EXPECT_EQ(Requests(2).size(), 2u);
    EXPECT_EQ(supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_SIGNAL), Int32(1));
}

TEST_F(HttpCommand, AFirmwareUploadLandsAtTheCardsRootUnderItsName)
{
    const std::string data(300000, '\x5a');
    const std::string name = "K47-R9M_1CH_firmware_v1.05.dat";
    Reply r = Upload("/newfirmware", name, data);
    ASSERT_EQ(r.code, 200) << r.body;
    // Compared inside EXPECT_TRUE, so a failure does not print two texts of 300000 bytes.
    EXPECT_TRUE(box_.read("/mnt/mmc/" + name) == data);
    // Nothing may stay behind in the upload directory, so the file has to be moved out of it and
    // not just copied.
    EXPECT_TRUE(Entries(box_, "/mnt/mmc/.upload").empty());
    EXPECT_EQ(Requests(1), std::vector<int>{IPC_MSG_ID_TARSK_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE});
    // The supervisor gets the final path at the card's root, not the one the server first stored
    // the upload under.
    EXPECT_EQ(supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE), Bytes("/mnt/mmc/" + name));

    // Any case, and the keep form.
    supervisor_->Clear();
    ASSERT_EQ(Upload("/newfirmware", "k47-r9m_1ch_FIRMWARE_v2.00_keep.DAT", "k").code, 200);
    // The name is matched without regard to case but stored in the phone's own spelling.
    EXPECT_EQ(box_.read("/mnt/mmc/k47-r9m_1ch_FIRMWARE_v2.00_keep.DAT"), "k");
    EXPECT_EQ(Requests(1), std::vector<int>{IPC_MSG_ID_TARSK_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE});
}

TEST_F(HttpCommand, AnyOtherFirmwareUploadIsRefusedAndRemoved)
{
    std::vector<std::string> before = Entries(box_, "/mnt/mmc");
    // The upload directory may be present in only one of the two lists, as it can appear while the
    // test runs. It is taken out of both, so that only real leftovers make them differ.
    before.erase(std::remove(before.begin(), before.end(), ".upload"), before.end());
    for (const char* name : {"notes.dat", "K47-R9M_1CH_firmware_v1.5.dat", "K47-R9M_1CH_firmware_v1.05.bin"}) {
        EXPECT_EQ(Upload("/newfirmware", name, "x").code, 400) << name;
        // Each name fails in its own way: no firmware name at all, one digit too few in the
        // version, and the wrong extension.
        EXPECT_FALSE(box_.exists(std::string("/mnt/mmc/") + name)) << name;
    }
    // A raw body the server stores as upload.bin, and no upload at all.
    EXPECT_EQ(Get("/newfirmware", {"--data-binary", "abc", "-H", "Content-Type: application/octet-stream"}).code, 400);
    EXPECT_EQ(Get("/newfirmware").code, 400);
    // A refused upload has to vanish from the place where the server first stored it too, not
    // merely stay away from the card's root.
    EXPECT_TRUE(Entries(box_, "/mnt/mmc/.upload").empty());
    std::vector<std::string> after = Entries(box_, "/mnt/mmc");
    after.erase(std::remove(after.begin(), after.end(), ".upload"), after.end());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(supervisor_->Ids().empty()) << "no 1193";
}

TEST_F(HttpCommand, ABinaryUploadStaysWhereTheServerStoredIt)
{
    ASSERT_EQ(Upload("/newbinaryfile", "tool.bin", "binary").code, 200);
    // Unlike firmware, the file is not moved, and the path sent to the supervisor below points
    // into the upload directory.
    EXPECT_EQ(box_.read("/mnt/mmc/.upload/tool.bin"), "binary");
    EXPECT_EQ(Requests(1), std::vector<int>{IPC_MSG_ID_TARSK_NETWORK_REMOTE_NEW_BINARY_DOWN_DONE});
    EXPECT_EQ(supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_REMOTE_NEW_BINARY_DOWN_DONE),
              Bytes("/mnt/mmc/.upload/tool.bin"));
    // The accepted upload has left its id in the list, which would hide whether the refusal sent
    // one.
    supervisor_->Clear();
    EXPECT_EQ(Get("/newbinaryfile").code, 400);
    EXPECT_TRUE(supervisor_->Ids().empty());
}

}  // namespace
