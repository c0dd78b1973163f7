// Shared pieces of the HTTP API tests: curl as the phone, recordings made
// with ffmpeg, the recorder's HTTP thread in-process over a sandbox card, and
// a stand-in supervisor that answers the requests the HTTP side waits for.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ipc_ids.h"
#include "ipc_service.h"
#include "log_capture.h"
#include "qor_http.h"
#include "quonta_info.h"
#include "quonta_peer.h"
#include "record_net.h"
#include "sandbox.h"
#include "trace.h"

namespace httptest {

struct Reply {
    int code = 0;
    std::string body;
    std::string headers;  // names in lower case
    std::string Header(const std::string& name) const
    {
        std::istringstream in(headers);
        std::string line;
        while (std::getline(in, line)) {
            if (line.compare(0, name.size() + 1, name + ":") == 0) {
                std::string v = line.substr(name.size() + 1);
                while (!v.empty() && (v.front() == ' ')) v.erase(0, 1);
                while (!v.empty() && (v.back() == '\r' || v.back() == ' ')) v.pop_back();
                return v;
            }
        }
        return "";
    }
};

inline std::string ReadFile(const std::string& hostPath)
{
    std::ifstream f(hostPath, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Names in a unit folder of the sandbox, sorted ("." and ".." left out); none when
// the folder is not there.
inline std::vector<std::string> Entries(bbtest::Sandbox& box, const std::string& unitFolder)
{
    return bbtest::FolderNames(box.path(unitFolder));
}

// An int32 as the bytes of a payload.
inline std::vector<uint8_t> Int32(int32_t v)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    return std::vector<uint8_t>(p, p + 4);
}

// One request with curl: `target` is the path and query ("/getfilelist?type=0").
inline Reply Curl(bbtest::Sandbox& box, int port, const std::string& target, const std::vector<std::string>& extra = {})
{
    static std::atomic<int> seq{0};
    const std::string tag = std::to_string(::getpid()) + "_" + std::to_string(++seq);
    const std::string bodyFile = box.root() + "/tmp/curl_body_" + tag;
    const std::string headFile = box.root() + "/tmp/curl_head_" + tag;
    std::vector<std::string> args = {"-s",     "-g", "--max-time", "30", "-o",
                                     bodyFile, "-D", headFile,     "-w", "%{http_code}"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("http://127.0.0.1:" + std::to_string(port) + target);
    std::string out;
    box.run("/usr/bin/curl", args, &out);
    Reply r;
    r.code = std::atoi(out.c_str());
    r.body = ReadFile(bodyFile);
    // Header names in lower case, values as sent.
    std::istringstream in(ReadFile(headFile));
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        for (size_t i = 0; i < colon && colon != std::string::npos; ++i)
            line[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
        r.headers += line + "\n";
    }
    std::remove(bodyFile.c_str());
    std::remove(headFile.c_str());
    return r;
}

// The port a program's HTTP thread in `box` listens on, once it has written
// it to the sandbox; 0 when it does not within `limit`.
inline int HttpPort(bbtest::Sandbox& box, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    if (!bbtest::WaitFor([&] { return !box.read("/sim/http_port").empty(); }, limit)) return 0;
    return std::atoi(box.read("/sim/http_port").c_str());
}

// A recording of `seconds` at 10 frames/s: its first `firstFrames` pictures in
// `first` colour, the rest in `rest` (H.264 in AVI, as the unit records).
inline void MakeRecording(bbtest::Sandbox& box, const std::string& unitPath, double seconds = 1.0,
                          const std::string& first = "red", const std::string& rest = "blue", int firstFrames = 3)
{
    const std::string host = box.path(unitPath);
    const std::string dir = host.substr(0, host.rfind('/'));
    std::string mk;
    box.run("/bin/mkdir", {"-p", dir}, &mk);
    const double firstS = firstFrames / 10.0;
    const std::string src1 = "color=c=" + first + ":s=160x90:r=10:d=" + std::to_string(firstS);
    const std::string src2 = "color=c=" + rest + ":s=160x90:r=10:d=" + std::to_string(seconds - firstS);
    std::string out;
    const int rc = box.run(
        "/usr/bin/ffmpeg",
        {"-hide_banner", "-loglevel", "error", "-y",      "-f",       "lavfi",           "-i",
         src1,           "-f",        "lavfi", "-i",      src2,       "-filter_complex", "[0:v][1:v]concat=n=2:v=1[v]",
         "-map",         "[v]",       "-c:v",  "libx264", "-pix_fmt", "yuv420p",         "-g",
         "10",           host},
        &out);
    ASSERT_EQ(rc, 0) << out;
}

// The supervisor's drive start for the first card, files of fileMs.
using bbtest::DriveInfo;

// The supervisor's side of the exchange: records every request of type 1000
// and answers those the HTTP side waits for, as the supervisor does.
class FakeSupervisor {
public:
    FakeSupervisor()
    {
        const std::vector<uint8_t> ok(4, 0);  // int32 status 0
        SetAnswer(IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST, IPC_MSG_ID_HTTPD_RECORD_STARTED);
        SetAnswer(IPC_MSG_ID_TARSK_NETWORK_RECORD_STOP_REQUEST, IPC_MSG_ID_HTTPD_RECORD_STOPPED);
        SetAnswer(IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP, IPC_MSG_ID_HTTPD_POSTSTATUS, ok);
        SetAnswer(IPC_MSG_ID_TARSK_NETWORK_VOD_STOP, IPC_MSG_ID_HTTPD_POSTSTATUS, ok);
        thread_ = std::thread([this] { Run(); });
    }
    ~FakeSupervisor()
    {
        run_ = false;
        thread_.join();
    }
    std::vector<int> Ids()
    {
        std::lock_guard<std::mutex> lock(m_);
        return ids_;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_);
        ids_.clear();
        payloads_.clear();
    }
    bool Saw(int id)
    {
        for (int i : Ids())
            if (i == id) return true;
        return false;
    }
    std::vector<uint8_t> Payload(int id)
    {
        std::lock_guard<std::mutex> lock(m_);
        return payloads_[id];
    }
    // Answers the request `requestId` with `answerId` and `payload`; an
    // answer id of 0 leaves it unanswered.
    void SetAnswer(int requestId, int answerId, const std::vector<uint8_t>& payload = {})
    {
        std::lock_guard<std::mutex> lock(m_);
        answers_[requestId] = {answerId, payload};
    }
    template <typename T>
    void SetAnswer(int requestId, int answerId, const T& record)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&record);
        SetAnswer(requestId, answerId, std::vector<uint8_t>(p, p + sizeof record));
    }
    std::atomic<bool> answer{true};

private:
    struct Answer {
        int id = 0;
        std::vector<uint8_t> payload;
    };
    void Run()
    {
        while (run_) {
            IPC_MSG msg;
            if (IPCMessageReceiveTimed(&msg, IPC_MSG_TYPE_TARSK, 50) < 1) continue;
            {
                std::lock_guard<std::mutex> lock(m_);
                ids_.push_back(msg.id);
                payloads_[msg.id].assign(msg.payload, msg.payload + msg.length);
            }
            if (!answer) continue;
            Answer reply;
            {
                std::lock_guard<std::mutex> lock(m_);
                auto it = answers_.find(msg.id);
                if (it != answers_.end()) reply = it->second;
            }
            if (!reply.id) continue;
            IPC_MSG a;
            IPCMessageFill(&a, IPC_MSG_TYPE_HTTPD, reply.id, reply.payload.data(),
                           static_cast<int>(reply.payload.size()));
            IPCMessageSend(&a);
        }
    }
    std::atomic<bool> run_{true};
    std::mutex m_;
    std::vector<int> ids_;
    std::map<int, std::vector<uint8_t>> payloads_;
    std::map<int, Answer> answers_;
    std::thread thread_;
};

using LogCapture = bbtest::LogCapture;

// The recorder's HTTP thread in this process, on a fresh sandbox unit.
class ApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::signal(SIGPIPE, SIG_IGN);  // as the recorder does: a client that goes away mid-answer
        setenv("BB_HTTP_PORT", "0", 1);
        setenv("BB_DEBUG_RECORD_NET", "2", 1);
        IPCMessageInit(0, "quonta");
        RECORD_NET_SetState(RECORD_NET_STATE_RECORDING);
        RECORD_NET_SetVod(0);
        RECORD_NET_SetFileListBusy(0);
        supervisor_.reset(new FakeSupervisor);
        QOR_HTTP_CONFIG cfg;
        RECORD_NET_HttpDefaultConfig(&cfg, 80, "/mnt/mmc", 60000);
        ASSERT_EQ(RECORD_NET_HttpStart(&cfg), 0);
        ASSERT_TRUE(bbtest::WaitFor([] { return RECORD_NET_HttpServer() != nullptr; }));
        port_ = QOR_HttpGetPort(RECORD_NET_HttpServer());
        ASSERT_GT(port_, 0);
    }
    void TearDown() override
    {
        RECORD_NET_HttpStop();
        supervisor_.reset();
        IPCMessageDeinit();
        unsetenv("BB_DEBUG_RECORD_NET");
        unsetenv("BB_HTTP_PORT");
    }

    Reply Get(const std::string& target, const std::vector<std::string>& extra = {})
    {
        return Curl(box_, port_, target, extra);
    }
    // Opens a session for 127.0.0.1 with the default password; returns once
    // the supervisor has heard of it.
    void Login()
    {
        ASSERT_EQ(Get("/verifypassword?password=" RECORD_NET_PASSWORD_DEFAULT).code, 200);
        ASSERT_TRUE(bbtest::WaitFor([this] { return supervisor_->Saw(IPC_MSG_ID_TARSK_NETWORK_SESSION_START); }));
    }

    bbtest::Sandbox box_;
    LogCapture log_;
    std::unique_ptr<FakeSupervisor> supervisor_;
    int port_ = 0;
};

}  // namespace httptest
