// The phone's API of the real recorder: quonta, driven by the test as the
// supervisor, starts drive recording and with it its HTTP thread; curl logs
// in (the supervisor hears of the session), lists the recordings the
// pipeline writes, is refused a download while recording runs, and when the
// session runs out the recorder asks the supervisor to resume recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <json-c/json.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "http_fixture.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "quonta_info.h"
#include "sandbox.h"
#include "settings_access.h"
#include "text_order.h"

namespace {

using httptest::Curl;
using httptest::DriveInfo;
using httptest::Reply;

// Waits for the supervisor's message `id`, keeping every one seen.
bool Await(int id, std::vector<int>* seen, int timeoutMs = 15000)
{
    return bbtest::ReceiveUntil(
        IPC_MSG_TYPE_TARSK,
        [&](const IPC_MSG& msg) {
            seen->push_back(msg.id);
            return msg.id == id;
        },
        std::chrono::milliseconds(timeoutMs), 200);
}

TEST(HttpUnit, ThePhoneLogsInAndListsWhileTheRecorderRecords)
{
    std::signal(SIGPIPE, SIG_IGN);
    bbtest::Sandbox box;
    IPCMessageInit(1, "tarsk");
    box.write("/sim/media/config", "width=256\nheight=144\nfps=10\n");
    const pid_t pid = bbtest::StartRecorder(box, DriveInfo(), {"BB_HTTP_PORT=0", "BB_DEBUG_RECORD_NET=2"});
    ASSERT_GT(pid, 0);
    std::vector<int> seen;
    ASSERT_TRUE(Await(IPC_MSG_ID_TARSK_ENCODING_STARTED, &seen)) << box.log("quonta");
    // The recorder starts its HTTP thread with the recording: no port, no test.
    const int port = httptest::HttpPort(box, std::chrono::seconds(5));
    ASSERT_GT(port, 0) << "the recorder did not start its HTTP thread\n" << box.log("quonta");

    EXPECT_EQ(Curl(box, port, "/getfilelist?type=0&thumb=0").code, 401);
    EXPECT_EQ(Curl(box, port, "/verifypassword?password=00000000").code, 401);
    ASSERT_EQ(Curl(box, port, "/verifypassword?password=90417362").code, 200);
    seen.clear();
    EXPECT_TRUE(Await(IPC_MSG_ID_TARSK_NETWORK_SESSION_START, &seen));

    // A finished recording of the pipeline shows in the list.
    seen.clear();
    ASSERT_TRUE(Await(IPC_MSG_ID_TARSK_ENCODING_INF_REC_DONE, &seen));
    const Reply list = Curl(box, port, "/getfilelist?type=0&thumb=1");
    ASSERT_EQ(list.code, 200);
    json_object* j = json_tokener_parse(list.body.c_str());
    ASSERT_NE(j, nullptr) << list.body;
    EXPECT_STREQ(json_object_get_string(json_object_object_get(j, "path")), "/mnt/mmc/INF");
    json_object* files = json_object_object_get(j, "list");
    ASSERT_GE(json_object_array_length(files), 1u);
    json_object* first = json_object_array_get_idx(files, 0);
    const std::string name = json_object_get_string(json_object_object_get(first, "filename"));
    EXPECT_EQ(name.substr(name.size() - 10), "_INF_1.avi");
    EXPECT_GT(json_object_get_int(json_object_object_get(first, "thumbsize")), 0) << "a thumbnail of its first picture";
    json_object_put(j);

    EXPECT_EQ(Curl(box, port, "/filedownload?path=/mnt/mmc/INF&name=" + name).code, 409) << "recording runs";
    EXPECT_EQ(Curl(box, port, "/nosuchpath").code, 404);

    // The session runs out: recording is to resume.
    ASSERT_EQ(Curl(box, port, "/keepalive?timeout=1").code, 200);
    seen.clear();
    EXPECT_TRUE(Await(IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST, &seen));
    EXPECT_NE(std::find(seen.begin(), seen.end(), IPC_MSG_ID_TARSK_NETWORK_ALIVE_TIMEOUT), seen.end());
    EXPECT_EQ(box.log("quonta").find("90417362"), std::string::npos);

    IPC_MSG stop;
    IPCMessageFill(&stop, IPC_MSG_TYPE_QUONTA, IPC_MSG_ID_QUONTA_ENCODING_STOP, nullptr, 0);
    IPCMessageSend(&stop);
    seen.clear();
    EXPECT_TRUE(Await(IPC_MSG_ID_TARSK_ENCODING_STOPPED, &seen));
    const int status = box.stop(pid, SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << box.log("quonta");
    IPCMessageDeinit();
}

}  // namespace

namespace {

// The real supervisor in `box`, which starts the recorder, and the phone
// logged in on its HTTP port.
void StartUnitLoggedIn(bbtest::Sandbox& box, pid_t* tarsk, int* port)
{
    *tarsk = box.start(box.path("/mnt/blackbox/bin/tarsk"), {}, {"BB_HTTP_PORT=0"});
    ASSERT_GT(*tarsk, 0);
    *port = httptest::HttpPort(box, std::chrono::seconds(60));
    ASSERT_GT(*port, 0) << box.log("tarsk");
    ASSERT_EQ(Curl(box, *port, "/verifypassword?password=90417362").code, 200);
}

// What the unit answers about itself: the real supervisor starts the real
// recorder on the simulated card, and the phone reads the information, the
// status and the factory page through them.
TEST(HttpUnit, TheSupervisorAnswersInformationAndStatusThroughTheRecorder)
{
    std::signal(SIGPIPE, SIG_IGN);
    bbtest::Sandbox box;
    // The streaming server is told to report HLS only.
    box.write("/sim/media/config", "width=256\nheight=144\nfps=10\nprotocols=2\n");
    pid_t tarsk = -1;
    int port = 0;
    ASSERT_NO_FATAL_FAILURE(StartUnitLoggedIn(box, &tarsk, &port));

    Reply r = Curl(box, port, "/getinformation");
    ASSERT_EQ(r.code, 200) << r.body << box.log("tarsk");
    json_object* j = json_tokener_parse(r.body.c_str());
    ASSERT_NE(j, nullptr) << r.body;
    auto str = [](json_object* o, const char* key) {
        json_object* v = nullptr;
        return json_object_object_get_ex(o, key, &v) ? std::string(json_object_get_string(v)) : "(missing)";
    };
    EXPECT_EQ(str(j, "name"), "tarsk");
    EXPECT_EQ(str(j, "model"), "K47-R9M_1CH");
    EXPECT_EQ(str(j, "protocol"), "HLS");
    EXPECT_EQ(json_object_object_length(j), 10);
    json_object_put(j);

    r = Curl(box, port, "/getstatus");
    ASSERT_EQ(r.code, 200) << r.body;
    j = json_tokener_parse(r.body.c_str());
    ASSERT_NE(j, nullptr) << r.body;
    std::vector<std::string> keys;
    json_object_object_foreach(j, key, value)
    {
        keys.push_back(key);
        EXPECT_TRUE(json_object_is_type(value, std::strcmp(key, "ssid") == 0 ? json_type_string : json_type_int))
            << key;
    }
    const std::vector<std::string> expected = {"recmode",    "gpsstatus",  "voltage", "temperature", "g_sensor_x",
                                               "g_sensor_y", "g_sensor_z", "rearcam", "ssid",        "drivemode"};
    EXPECT_EQ(keys, expected);
    json_object_put(j);
    // The supervisor's figures fill in once its power-line monitor has measured.
    auto voltage = [&] {
        json_object* s = json_tokener_parse(Curl(box, port, "/getstatus").body.c_str());
        const int v = s ? json_object_get_int(json_object_object_get(s, "voltage")) : 0;
        json_object_put(s);
        return v;
    };
    EXPECT_TRUE(bbtest::WaitFor([&] { return voltage() > 1000; }, std::chrono::seconds(30)))
        << "the simulated 12 V line";

    r = Curl(box, port, "/getstatusfactory");
    ASSERT_EQ(r.code, 200);
    for (const char* line :
         {"<p class=\"largefont\"> TIME       : ", "<p class=\"largefont\"> GPS        : ",
          "<p class=\"largefont\"> G-SENSOR   : ", "<p class=\"largefont\"> REAR CAM   : ",
          "<p class=\"largefont\"> VOLTAGE    : ", "<p class=\"largefont\"> TEMPERATURE: ", "</body>\n</html>\n"})
        EXPECT_NE(r.body.find(line), std::string::npos) << line << "\n" << r.body;

    box.stop(tarsk, SIGTERM, std::chrono::seconds(30));
}

}  // namespace

namespace {

// The file names of the first card's drive list.
std::vector<std::string> DriveList(bbtest::Sandbox& box, int port)
{
    std::vector<std::string> names;
    const Reply r = Curl(box, port, "/getfilelist?type=0&thumb=0");
    json_object* j = json_tokener_parse(r.body.c_str());
    json_object* list = j ? json_object_object_get(j, "list") : nullptr;
    for (size_t i = 0; list && i < json_object_array_length(list); ++i)
        names.push_back(json_object_get_string(json_object_object_get(json_object_array_get_idx(list, i), "filename")));
    json_object_put(j);
    return names;
}

using bbtest::Count;

// The phone's whole road on the unit, with the real supervisor between the
// phone and the recorder: recording stops through the supervisor, the
// finished recordings are fetched, deleted and their history read, the
// settings change, and recording resumes.
TEST(HttpUnit, ThePhoneStopsRecordingFetchesAndResumesThroughTheSupervisor)
{
    std::signal(SIGPIPE, SIG_IGN);
    bbtest::Sandbox box;
    box.write("/sim/media/config", "width=256\nheight=144\nfps=10\n");
    pid_t tarsk = -1;
    int port = 0;
    ASSERT_NO_FATAL_FAILURE(StartUnitLoggedIn(box, &tarsk, &port));
    auto started = [&] { return Count(box.log("tarsk"), "app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED"); };
    ASSERT_TRUE(bbtest::WaitFor([&] { return started() >= 1; }, std::chrono::seconds(60))) << box.log("tarsk");
    EXPECT_EQ(Curl(box, port, "/filedownload?path=/mnt/mmc/INF&name=x_INF_1.avi").code, 409) << "recording runs";

    // Stopped through the supervisor: the file being written is finished.
    Reply r = Curl(box, port, "/setcommand?command=recstop");
    ASSERT_EQ(r.code, 200) << r.body << box.log("tarsk");
    EXPECT_NE(box.log("tarsk").find("Request record stop. stop type:0"), std::string::npos);
    std::vector<std::string> names = DriveList(box, port);
    ASSERT_EQ(names.size(), 1u) << box.log("tarsk");
    r = Curl(box, port, "/filedownload?path=/mnt/mmc/INF&name=" + names[0]);
    ASSERT_EQ(r.code, 200);
    EXPECT_EQ(r.body, box.read("/mnt/mmc/INF/" + names[0])) << "byte for byte";
    EXPECT_GT(r.body.size(), 1000u);
    r = Curl(box, port, "/getthumbnail?name=" + names[0]);
    ASSERT_EQ(r.code, 200);
    EXPECT_EQ(r.body.substr(0, 3), "\xff\xd8\xff") << "a JPEG";
    r = Curl(box, port, "/getdriverecord");
    ASSERT_EQ(r.code, 200);
    EXPECT_EQ(r.body.substr(0, 2), "\x1f\x8b") << "gzip";

    // The settings while stopped: one value changes and is kept.
    const std::string volume = GetSpeakerVolumeSettingValue() == 2 ? "0" : "2";
    ASSERT_EQ(Curl(box, port, "/setconfiguration?speakervolume=" + volume).code, 200);
    EXPECT_TRUE(box.waitLog("tarsk", "APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_STOP(1)")) << box.log("tarsk");
    EXPECT_TRUE(bbtest::WaitFor([&] {
        return box.read("/mnt/userdata/setting.cfg").find("\n120=" + volume + "\t") != std::string::npos;
    })) << box.read("/mnt/userdata/setting.cfg");

    // Resumed within the wait, and stopped again: two recordings, one deleted.
    r = Curl(box, port, "/setcommand?command=recstart");
    ASSERT_EQ(r.code, 200) << r.body << box.log("tarsk");
    EXPECT_TRUE(bbtest::WaitFor([&] { return started() >= 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(Curl(box, port, "/getthumbnail?name=" + names[0]).code, 409) << "recording runs again";
    ASSERT_EQ(Curl(box, port, "/setcommand?command=recstop").code, 200);
    names = DriveList(box, port);
    ASSERT_EQ(names.size(), 2u);
    ASSERT_EQ(Curl(box, port, "/deletefile?path=/mnt/mmc/INF&name=" + names[0]).code, 200);
    EXPECT_EQ(DriveList(box, port), std::vector<std::string>{names[1]});
    EXPECT_FALSE(box.exists("/mnt/mmc/INF/" + names[0]));
    ASSERT_EQ(Curl(box, port, "/setcommand?command=recstart").code, 200);

    box.stop(tarsk, SIGTERM, std::chrono::seconds(30));
}

}  // namespace
