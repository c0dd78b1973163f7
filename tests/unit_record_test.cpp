// The real unit records: in a fresh sandbox the supervisor starts on the
// simulated card, starts the recorder and sends it its start; continuous
// files follow one another on the card, the supervisor takes the recorder's
// start report and its file-closed report for each file, and recording goes
// on until the unit is stopped, which completes the last file.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "record_file_name.h"
#include "recordings.h"
#include "sandbox.h"

namespace {

using bbtest::Contains;
using bbtest::Names;
using bbtest::Seconds;

using bbtest::Sandbox;
using bbtest::WaitFor;

TEST(UnitRecord, SupervisorStartsTheRecorderOnTheCardAndDriveRecordingRunsUntilStopped)
{
    Sandbox box;
    // A minute of media in three seconds; files are named by the media clock.
    box.write("/sim/media/config", "fps=10\nspeed=20\n");
    const pid_t tarsk = box.start(box.path("/mnt/blackbox/bin/tarsk"), {}, {"BB_DEBUG_APP=2"});
    ASSERT_GT(tarsk, 0);

    // The supervisor takes the card's status report and, the card being
    // ready, starts the recorder.
    ASSERT_TRUE(box.waitLog("tarsk", "TARSK run QUONTA.", std::chrono::seconds(30))) << box.log("tarsk");

    // Continuous recording on the card, reported to the supervisor.
    const std::string inf = box.path("/mnt/mmc/INF");
    ASSERT_TRUE(WaitFor([&] { return Names(inf, ".avi").size() >= 3; }, std::chrono::seconds(90))) << box.log("tarsk");
    EXPECT_TRUE(Contains(box.log("tarsk"), "APP_MSG_ID_UI_ENCODING_STARTED")) << box.log("tarsk");
    // The supervisor hears of each finished file by name.
    auto reported = [&](const std::vector<std::string>& names) {
        return WaitFor([&] {
            const std::string log = box.log("tarsk");
            for (const std::string& n : names)
                if (!Contains(log, "IPC_MSG_ID_TARSK_ENCODING_INF_REC_DONE(/mnt/mmc/INF/" + n + ")")) return false;
            return true;
        });
    };
    const std::vector<std::string> first = Names(inf, ".avi");
    ASSERT_TRUE(reported(first)) << box.log("tarsk");
    // It goes on: more files follow while the unit runs, one being written.
    ASSERT_TRUE(WaitFor([&] { return Names(inf, ".avi").size() >= first.size() + 2; }, std::chrono::seconds(60)));
    // Between two files there is a moment with none being written.
    EXPECT_TRUE(WaitFor([&] { return !Names(inf, ".tmp").empty(); }));
    const std::vector<std::string> beforeStop = Names(inf, ".avi");
    ASSERT_TRUE(reported(beforeStop)) << box.log("tarsk");

    // Stopping the unit stops the recorder, which completes its last file.
    box.stop(tarsk, SIGTERM, std::chrono::seconds(30));
    const std::string log = box.log("tarsk");
    EXPECT_TRUE(Contains(log, "record stoppped")) << log;
    EXPECT_TRUE(Names(inf, ".tmp").empty());
    const std::vector<std::string> all = Names(inf, ".avi");
    ASSERT_GE(all.size(), 5u);
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        EXPECT_EQ(all[i].substr(15), "_INF_1.avi");
        EXPECT_EQ(Seconds(all[i + 1]) - Seconds(all[i]), 60) << all[i] << " " << all[i + 1];
    }
    // The file being written at the stop is the one that followed the last reported.
    EXPECT_GT(all.size(), beforeStop.size());
}

}  // namespace
