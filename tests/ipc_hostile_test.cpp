// Hostile messages on the running unit's queues. Every id the supervisor and
// the recorder read a payload for gets 0 to 3 bytes, a record one byte short
// and random bytes; then a fuzz run of random records from a fixed seed. No
// program crashes, the card is neither formatted nor emptied, nothing
// restarts the unit, and every payload refused gives its line naming the id.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "ipc_fuzz.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "sandbox.h"

namespace {

using bbtest::Contains;
using bbtest::FuzzRecord;
using bbtest::PayloadId;

const char* const kKept = "/mnt/mmc/EVENT/20200101_000000_EVT_1.avi";
const char* const kKeptData = "old recording";

class HostileUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        box_.write("/sim/media/config", "fps=10\nspeed=20\n");
        box_.write(kKept, kKeptData);
        tarsk_ = box_.start(box_.path("/mnt/blackbox/bin/tarsk"), {},
                            {"BB_DEBUG_APP=2", "BB_DEBUG_RECORD_NET=1", "BB_HTTP_PORT=0"});
        ASSERT_GT(tarsk_, 0);
        ASSERT_TRUE(box_.waitLog("tarsk", "APP_MSG_ID_UI_ENCODING_STARTED(", std::chrono::seconds(60)))
            << box_.log("tarsk");
        ASSERT_TRUE(bbtest::WaitFor([&] { return box_.exists("/sim/http_port"); })) << "the HTTP thread runs";
        IPCMessageInit(0, "hostile-test");
    }
    void TearDown() override
    {
        if (tarsk_ > 0 && box_.running(tarsk_)) box_.stop(tarsk_, SIGTERM, std::chrono::seconds(30));
        IPCMessageDeinit();
    }

    bool Send(int type, int id, const std::vector<uint8_t>& payload, int length)
    {
        if (bbtest::SendRecord(type, id, payload, length)) return true;
        ADD_FAILURE() << "queue " << type << " is not read any more, after " << id << ":\n" << box_.log("tarsk");
        return false;
    }
    bool Send(int type, int id, const std::vector<uint8_t>& payload)
    {
        return Send(type, id, payload, int(payload.size()));
    }
    void ExpectUnharmed() { EXPECT_EQ(bbtest::UnitHarm(box_, tarsk_, kKept, kKeptData), "") << box_.log("tarsk"); }

    bbtest::Sandbox box_;
    pid_t tarsk_ = -1;
};

TEST_F(HostileUnit, ShortAndJunkPayloadsOfEveryIdAreRefusedOrHarmless)
{
    std::mt19937 rng(17);
    auto junk = [&rng](size_t n, bool high) {
        std::vector<uint8_t> v(n);
        // High bytes are never a printable name, so a short one is refused as text too.
        for (uint8_t& b : v) b = uint8_t(high ? 0x80 | (rng() & 0x7f) : rng());
        return v;
    };
    std::vector<std::pair<const PayloadId*, int>> refused;
    for (const PayloadId& p : bbtest::PayloadIds()) {
        std::vector<int> lengths = {0, 1, 2, 3};
        if (p.need > 4) lengths.push_back(p.need - 1);
        for (int n : lengths) {
            if (n >= p.need && p.need > 1) continue;
            if (n == 0 && p.empty) continue;  // a report without its file or block
            ASSERT_TRUE(Send(p.type, p.id, junk(size_t(n), true)));
            refused.emplace_back(&p, n);
        }
        if (p.command) continue;
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(Send(p.type, p.id, junk(p.need + rng() % 64, false)));
    }
    for (const auto& r : refused) {
        const PayloadId& p = *r.first;
        // A text field of one to three bytes is refused as no text.
        const std::string line = p.need == 1 && r.second > 0 ? std::string("app ipc msg : ") + p.name + "(" +
                                                                   std::to_string(p.id) + ") refused: a text"
                                                             : bbtest::RefusalLine(p, r.second);
        // The recorder the supervisor starts writes into the same log.
        EXPECT_TRUE(box_.waitLog("tarsk", line, std::chrono::seconds(30)))
            << p.id << " with " << r.second << " bytes: " << line;
    }
    ExpectUnharmed();
}

// A modest share of the fuzz run; bench/ipc_fuzz_bench runs tens of
// thousands of records from the same generator.
TEST_F(HostileUnit, AFuzzRunFromAFixedSeedHarmsNothing)
{
    bbtest::IpcFuzz fuzz(20240917);
    for (int i = 0; i < 2500; ++i) {
        const FuzzRecord r = fuzz.Next();
        ASSERT_TRUE(Send(r.type, r.id, r.payload, r.length)) << "record " << i;
    }
    ExpectUnharmed();
}

}  // namespace
