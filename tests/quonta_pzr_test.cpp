// The recorder's pipeline layer in-process: the parameter table built from
// the recorder information block, the resolution lookup, the media set-up's
// GOP and buffer rules, the bitrate modes, the storage records of a real
// start, the callbacks for stop notices, capture errors and card checks, the
// ISP data choice and the API-file search (a directory walk: names with
// blanks, quotes or shell characters are plain names).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "ipc_service.h"
#include "log_capture.h"
#include "record.h"
#include "record_isp.h"
#include "record_pzr.h"
#include "record_thread.h"
#include "recorder_in_process.h"
#include "sandbox.h"
#include "system_msg.h"
#include "trace.h"
#include "zevbb_host.h"

namespace {

using bbtest::LogCapture;

class QuontaPzr : public bbtest::RecorderInProcess {
protected:
    void SetUp() override
    {
        bbtest::MakeDirs(box_.path("/mnt/mmc"));
        RecorderInProcess::SetUp();
    }
};

TEST_F(QuontaPzr, FileTableFollowsTheCardEnables)
{
    QUONTA_INFO* q = RecordGetInfo();
    q->fixedDuration[0] = 60000;
    q->fixedDuration[2] = 10000;
    q->fixedDuration[3] = 20000;
    q->fixedSize.fixedDrv[0] = 1000;
    q->sdRatio[0].ratioDrive = 60;
    q->sdRatio[0].numManual = 10;
    q->sdRatio[0].infEnable = q->sdRatio[0].evtEnable = q->sdRatio[0].userEnable = 1;
    RECORD_PZR_SetDefaultParam();
    const RECORD_FILE_PARAM* f = recordVRParam.storage[0].file;
    EXPECT_EQ(f[0].enable, 1);
    EXPECT_EQ(f[0].duration, 60000);
    EXPECT_EQ(f[0].ratio, 60);
    EXPECT_EQ(f[0].fileSize[0], 1000);
    EXPECT_EQ(f[0].fileNum, 9999);
    EXPECT_NE(f[0].recDone, nullptr);
    EXPECT_EQ(f[1].duration, 20000);
    EXPECT_EQ(f[1].preDuration, 10000);
    EXPECT_EQ(f[2].enable, 0);  // park not enabled
    EXPECT_STREQ(f[2].folderName, "PARK");
    EXPECT_STREQ(f[4].folderName, "USER");  // the manual row is row 4
    EXPECT_EQ(f[4].fileNum, 10);
    EXPECT_STREQ(f[3].folderName, "");  // row 3 stays empty
    EXPECT_EQ(f[6].enable, 0);          // the event snapshot row is never enabled
    EXPECT_STREQ(f[6].prefix, "JPG");
    EXPECT_EQ(recordVRParam.storage[0].reserveSize, 209715200);
    EXPECT_EQ(recordVRParam.storage[1].enable, 0);

    // Every enable clear: no row has an enable, size or callback, but the texts stay.
    memset(&q->sdRatio[0], 0, sizeof(q->sdRatio[0]));
    RECORD_PZR_SetDefaultParam();
    for (int row : {0, 1, 2, 4, 5, 6}) {
        EXPECT_EQ(f[row].enable, 0) << row;
        EXPECT_EQ(f[row].fileSize[0], 0) << row;
        EXPECT_EQ(f[row].recDone, nullptr) << row;
        EXPECT_STREQ(f[row].mountPath, "/mnt/mmc") << row;
        EXPECT_NE(f[row].extension[0], 0) << row;
    }
}

TEST_F(QuontaPzr, ResolutionLookup)
{
    int w = -5, h = -5;
    EXPECT_EQ(RECORD_PZR_GetResolution(0, &w, &h), 3);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    for (int index : {1, 2, 3, 9, -1}) {
        w = h = -5;
        EXPECT_EQ(RECORD_PZR_GetResolution(index, &w, &h), 3) << index;
        EXPECT_EQ(w, -5) << index;  // left untouched
        EXPECT_EQ(h, -5) << index;
    }
}

TEST_F(QuontaPzr, MediaSetUpGopAndBufferRules)
{
    QUONTA_INFO* q = RecordGetInfo();
    q->resolution.captureWidth[0] = q->resolution.driveEncWidth[0] = 1920;
    q->resolution.captureHeight[0] = q->resolution.driveEncHeight[0] = 1080;
    q->fps.driveCapFPS[0] = 30;
    recordVRParam.totalvideo = 1;
    const uint8_t rmd[3] = {0, 0, 0};
    const struct {
        uint8_t lapse, gop, pcnt;
        int wantGop, wantP, wantOverride;
    } cases[] = {{1, 15, 1, 15, 1, 15}, {1, 0, 0, 30, 0, 0}, {0, 0, 0, 30, 0, 0}};
    for (const auto& c : cases) {
        QUONTA_TIMELAPSE t{};
        t.timelapseDrive = c.lapse;
        t.timelapseDriveCapFPS[0] = 30;
        t.timelapseDriveGOP[0] = c.gop;
        t.timelapseDrivePCnt[0] = c.pcnt;
        RECORD_PZR_MediaInit(1, RecordRearStatus(q), &q->fps, &q->resolution, &t, &q->adasParam, 1, rmd, 0, 0x0164);
        EXPECT_EQ(recordVRParam.video[0].gop, c.wantGop);
        EXPECT_EQ(recordVRParam.video[0].pcnt, c.wantP);
        EXPECT_EQ(recordVRParam.video[0].gopOverride, c.wantOverride);
    }
    EXPECT_EQ(recordVRParam.audio.volume, 0x64);
    EXPECT_EQ(recordVRParam.audio.bitrate, 1);  // the mute flag
    EXPECT_EQ(recordMediaParam.audio.bitrate, 256000);
    EXPECT_EQ(recordMediaParam.vparam[0].customclk, 510);
    // No front window: fewer display buffers and no preview.
    EXPECT_EQ(recordMediaParam.vparam[0].capdispbufs, 4);
    EXPECT_EQ(recordMediaParam.vparam[0].previewEnable, 0);
    EXPECT_STREQ(recordMediaParam.osd[0].font, "/mnt/blackbox/res/orbelin_wifi_no_lcd/font/osd.ttf");
    EXPECT_EQ(recordMediaParam.osd[0].ypos, 1080 - 24);
    q->pip.front.width = 480;
    q->pip.front.height = 320;
    QUONTA_TIMELAPSE t{};
    RECORD_PZR_MediaInit(1, RecordRearStatus(q), &q->fps, &q->resolution, &t, &q->adasParam, 1, rmd, 0, 0);
    EXPECT_EQ(recordMediaParam.vparam[0].capdispbufs, 5);
    EXPECT_EQ(recordMediaParam.vparam[0].previewEnable, 1);

    // Streaming lowers channel 0 to 4 Mbit/s; switching back restores the drive rate.
    recordVRParam.video[0].driveBitrate = 7000000;
    RECORD_PZR_SetBitrateMode(1);
    EXPECT_EQ(recordMediaParam.vparam[0].bitrate, 4000000);
    RECORD_PZR_SetBitrateMode(0);
    EXPECT_EQ(recordMediaParam.vparam[0].bitrate, 7000000);
}

// A real start through the host pipeline (media clock only), then its stop.
TEST_F(QuontaPzr, DriveStartFillsTheStorageRecordsAndStopCompletesTheFile)
{
    // The card's file manager needs a card in the slot.
    box_.write("/sim/sd0", "inserted=1\nsize=34359738368\nfs=vfat\nwp=0\nro=0\n");
    ZEVBB_HOST_OPTIONS o;
    ZEVBB_HostDefaultOptions(&o);
    o.realtime = 0;
    o.width = 160;
    o.height = 90;
    ZEVBB_HostSetOptions(&o);
    QUONTA_INFO* q = RecordGetInfo();
    q->resolution.captureWidth[0] = q->resolution.driveEncWidth[0] = 1920;
    q->resolution.captureHeight[0] = q->resolution.driveEncHeight[0] = 1080;
    q->fps.driveCapFPS[0] = 30;
    q->fixedDuration[0] = 0;  // becomes 60 s on the first card
    q->fixedDuration[2] = 10000;
    q->sdRatio[0].infEnable = q->sdRatio[0].evtEnable = 1;
    // A folder with no share of the card gets no room at all.
    q->sdRatio[0].ratioDrive = 60;
    q->sdRatio[0].ratioEvent = 20;
    q->bitrate.driveFrontBitrate = 7000000;
    int fileCount = -1;
    ASSERT_EQ(RecordPipelineInit(0, RecordRearStatus(q), &fileCount), 0);
    ASSERT_EQ(RecordStart(0, q->timelapse, 0), 1);
    const ZEVBB_STORAGE& s0 = Recordparam.storage[0];
    EXPECT_STREQ(s0.name, "SD-1");
    EXPECT_EQ(s0.infdur, 60000);
    EXPECT_EQ(s0.prvevt, 10000);
    EXPECT_EQ(s0.rtype, 1 | 2);
    EXPECT_EQ(s0.startrtype, 1);
    EXPECT_EQ(s0.reserveSize, 209715200);
    EXPECT_STREQ(s0.vendor, "WQ&");
    EXPECT_NE(s0.fileman, nullptr);
    EXPECT_EQ(Recordparam.storage[1].enable, 0);
    EXPECT_STREQ(Recordparam.storage[2].vendor, "WQ&");
    EXPECT_EQ(Recordparam.usemd, 1);
    const uint8_t tail[7] = {0, 0, 0, 1, 0, 1, 1};
    EXPECT_EQ(memcmp(Recordparam.tail, tail, 7), 0);
    EXPECT_EQ(RecordGetInfo()->recordStatus, 1);
    ASSERT_EQ(ZEVBB_HostWaitMedia(RECORD_PZR_Handle(), 1000, 30000), 0);
    RecordDeInit();  // stops the recording and releases the pipeline
    EXPECT_EQ(RecordGetInfo()->recordStatus, 0);
    EXPECT_EQ(RECORD_PZR_Handle(), nullptr);
    ZEVBB_HostSetOptions(nullptr);
    std::string out;
    ASSERT_EQ(box_.run("/bin/ls", {box_.path("/mnt/mmc/INF")}, &out), 0);
    EXPECT_NE(out.find("_INF_1.avi"), std::string::npos) << out;
    EXPECT_EQ(out.find(".tmp"), std::string::npos) << out;
}

TEST_F(QuontaPzr, StopNoticesCaptureErrorsAndCardChecks)
{
    const std::string node = "/sys/devices/platform/soc/vind0/vinc0/vin_pipeline_rst_de";
    bbtest::MakeDirs(box_.path("/sys/devices/platform/soc/vind0/vinc0"));
    box_.write(node, "");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(RECORD_PZR_StopCallback(nullptr, 67, "x"), 0) << i;
    EXPECT_EQ(RECORD_PZR_StopCallback(nullptr, 67, "x"), 1);  // the fifth goes on
    EXPECT_EQ(RECORD_PZR_StopCallback(nullptr, 1, "ok"), 0);  // resets the count and the pipeline node
    EXPECT_EQ(box_.read(node), "0\n");
    EXPECT_EQ(RECORD_PZR_StopCallback(nullptr, 67, "x"), 0);
    EXPECT_EQ(RECORD_PZR_StopCallback(nullptr, 12, "other"), 1);

    RECORD_PZR_CapErrCallback(0, 5);
    EXPECT_EQ(box_.read(node), "5\n");

    const std::string sd0 = "/sys/devices/platform/soc/sdc0/sunxi_identify_sd_status";
    bbtest::MakeDirs(box_.path("/sys/devices/platform/soc/sdc0"));
    EXPECT_EQ(RECORD_PZR_StorageCheckCallback(), 0);  // no node: nothing to say
    const int32_t ok = 1, bad = 130;
    box_.write(sd0, std::string(reinterpret_cast<const char*>(&ok), 4));
    EXPECT_EQ(RECORD_PZR_StorageCheckCallback(), 0);
    box_.write(sd0, std::string(reinterpret_cast<const char*>(&bad), 4));
    EXPECT_EQ(RECORD_PZR_StorageCheckCallback(), -1);
}

TEST_F(QuontaPzr, ApiFileSearchTreatsNamesAsNames)
{
    char found[96];
    RECORD_PZR_FindApiFile("/mnt/mmc/apifile", found, sizeof(found));
    EXPECT_STREQ(found, "");  // no folder
    bbtest::MakeDirs(box_.path("/mnt/mmc/apifile/b dir"));
    bbtest::MakeDirs(box_.path("/mnt/mmc/apifile/a;$(touch x)"));
    box_.write("/mnt/mmc/apifile/readme.txt", "");
    box_.write("/mnt/mmc/apifile/b dir/it's *.bin", "isp");
    box_.write("/mnt/mmc/apifile/a;$(touch x)/notes", "");
    RECORD_PZR_FindApiFile("/mnt/mmc/apifile", found, sizeof(found));
    EXPECT_STREQ(found, "/mnt/mmc/apifile/b dir/it's *.bin");
    EXPECT_FALSE(box_.exists("/mnt/mmc/apifile/a;$(touch x)/x"));

    // With an API file it is the ISP data; without, the card's tuning file, else none.
    LogCapture log;
    RECORD_PZR_SetIsp(0, 0);
    EXPECT_NE(log.Text().find("Data : /mnt/mmc/apifile/b dir/it's *.bin (normal)"), std::string::npos) << log.Text();
    RecordSetIspDebugMode(0);
    unlink(box_.path("/mnt/mmc/apifile/b dir/it's *.bin").c_str());
    bbtest::MakeDirs(box_.path("/mnt/mmc/isp_config"));
    box_.write("/mnt/mmc/isp_config/v5_wq_normal_isp_data.ini", "");
    RECORD_PZR_SetIsp(2, 0);
    EXPECT_NE(log.Text().find("Data : /mnt/mmc/isp_config/v5_wq_normal_isp_data.ini (night)"), std::string::npos);
}

TEST_F(QuontaPzr, AudioDumpStaysOnTheCard)
{
    const char pcm[4] = {1, 2, 3, 4};
    RECORD_PZR_AudioDump("dump.pcm", nullptr);
    RECORD_PZR_AudioDumpCallBack(pcm, 4);
    RECORD_PZR_AudioDumpCallBack(pcm, 4);
    EXPECT_EQ(box_.read("/mnt/mmc/dump.pcm").size(), 8u);
    RECORD_PZR_AudioDump("../../escape.pcm", nullptr);
    RECORD_PZR_AudioDumpCallBack(pcm, 4);
    EXPECT_FALSE(box_.exists("/escape.pcm"));
    EXPECT_FALSE(box_.exists("/mnt/escape.pcm"));
    std::string doneName = "none";
    RECORD_PZR_AudioDump("again.pcm", nullptr);
    static std::string* seen = &doneName;
    RECORD_PZR_AudioDump(nullptr, [](const char* name) { *seen = name; });
    EXPECT_EQ(doneName, "/mnt/mmc/again.pcm");
}

}  // namespace
