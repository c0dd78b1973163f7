// Pipeline layer: mode switching, events, snapshots, motion detection, ADAS,
// the user-data track and stopping the pipeline.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <sys/time.h>

#include "record.h"
#include "record_event.h"
#include "record_pzr.h"
#include "record_pzr_mode.h"
#include "record_report.h"
#include "thumbdb.h"

// Drives the ZEVBB pipeline through the handle from RECORD_PZR_Handle: stopping it, moving it
// between drive, park and ready, starting events and snapshots, and sending it ADAS and motion
// settings. A mode change sets the seamless switch before the status, and places motion detection
// and the ISP around that change in an order that depends on the direction. Motion thresholds live
// in recordVRParam: Set_MD_Param stores them, MD_Start sends them to the pipeline, and
// RECORD_PZR_MotionCallback compares reported levels with the same fields. Where a pipeline result
// is checked, nonzero is logged as a failure.
int Stop(void)
{
    RECORD_PZR_Log(3, "Stop - Start(%d)\n", RECORD_PZR_IsFastStop());
    const int ret = ZEVBB_Stop(RECORD_PZR_Handle(), 0);
    if (ret != 0) RECORD_PZR_Log(-1, "ZEVBB_Stop failed ret(%d)\n", ret);
    // Comes after the stop because RECORD_PZR_ThumbnailDone opens these databases from a pipeline
    // callback; closed earlier, they could be opened again by a late thumbnail.
    thumb_db_close_all();
    RECORD_PZR_Log(3, "Stop - End(%d)\n", ret);
    return ret;
}

int RECORD_PZR_FastStop(int mode)
{
    // Set before the pipeline is told to stop, so callbacks that run during the stop already see
    // it: RECORD_PZR_ThumbnailDone then drops its picture instead of writing it to the database.
    // Nothing here clears the flag again, and the databases are not closed on this path.
    RECORD_PZR_SetFastStop(1);
    const int ret = ZEVBB_Stop(RECORD_PZR_Handle(), mode);
    if (ret != 0) RECORD_PZR_Log(-1, "ZEVBB_FastStop failed ret(%d)\n", ret);
    RECORD_PZR_Log(-1, "\33[33mRECORD_PZR_FastStop DONE\33[0m\n");
    return ret;
}

// ---------------------------------------------------------------------------
// Mode switching: each is one status change of the pipeline, seamless unless
// said otherwise, with the motion detection and ISP of the new mode.

namespace {

int Status(int bits)
{
    return ZEVBB_SetStatus(RECORD_PZR_Handle(), bits);
}
void Seamless(int on)
{
    ZEVBB_SetSeamless(RECORD_PZR_Handle(), on);
}

// The transition argument: byte 0 night vision, byte 2 WDR.
int Isp(int base, int mode)
{
    // Any nonzero low byte counts as night vision and adds 2 to the base; byte 1 is ignored. For
    // mode 0x00010001, base 0 gives SetIsp(2, true) and base 1 gives SetIsp(3, true).
    return RECORD_PZR_SetIsp(base + ((mode & 0xff) ? 2 : 0), ((mode >> 16) & 0xff) != 0);
}

// A seamless status change; `then` (the motion detection's start) follows it.
int Simple(const char* name, int bits, const char* failure, int (*then)(void) = nullptr)
{
    RECORD_PZR_Log(3, "%s - Start\n", name);
    // The seamless switch is a separate setting of the pipeline, so it has to be in place before
    // the status change it is meant for.
    Seamless(1);
    const int ret = Status(bits);
    // Runs even when the status change failed, and its own result is dropped: the caller gets only
    // the result of the status change. `failure` is used as a format string and must hold exactly
    // one %d.
    if (then) then();
    if (ret != 0) RECORD_PZR_Log(-1, failure, ret);
    RECORD_PZR_Log(3, "%s - End(%d)\n", name, ret);
    return ret;
}

// Motion thresholds: written by the record thread, read by the pipeline's
// motion callback on its own thread.
int32_t LoadThreshold(int channel)
{
    // A relaxed load is enough because one integer is read whole and nothing else is inferred from
    // it; it pairs with the atomic stores in Set_MD_Param.
    return __atomic_load_n(&recordVRParam.video[channel].mdParam1, __ATOMIC_RELAXED);
}

}  // namespace

int Drive_Start(void)
{
    return Simple("Drive_Start", ZEVBB_STATUS_DRIVE, "RECORD_PZR_Drive_Start failed ret(%d)\n");
}
int Drive_Stop(void)
{
    return Simple("Drive_Stop", ZEVBB_STATUS_READY, "RECORD_PZR_Drive_Stop failed ret(%d)\n");
}
int Park_Start(void)
{
    return Simple("Park_Start", ZEVBB_STATUS_PARK, "QORVR_Park_Start failed ret(%d)\n");
}
int Park_Stop(void)
{
    return Simple("Park_Stop", ZEVBB_STATUS_READY, "QORVR_Park_Stop failed ret(%d)\n");
}
int Timelapse_Stop(void)
{
    return Simple("Timelapse_Stop", ZEVBB_STATUS_READY, "RECORD_PZR_Timelapse_Stop failed ret(%d)\n");
}

int Motion_Start(void)
{
    // The same ready status that Drive_Stop and Park_Stop set; what makes it motion mode is that
    // MD_Start follows.
    return Simple("Motion_Start", ZEVBB_STATUS_READY, "RECORD_PZR_Motion_Start failed ret(%d)\n", MD_Start);
}

int Motion_Stop(void)
{
    RECORD_PZR_Log(3, "Motion_Stop - Stop\n");
    Seamless(1);
    // Detection ends before the status changes, the reverse of Motion_Start. Simple can only run
    // its extra step after the change, so the sequence is written out here.
    MD_Stop();
    const int ret = Status(ZEVBB_STATUS_READY);
    if (ret != 0) RECORD_PZR_Log(-1, "RECORD_PZR_Motion_Stop failed ret(%d)\n", ret);
    RECORD_PZR_Log(3, "Motion_Stop - End(%d)\n", ret);
    return ret;
}

int Timelapse_Start(void)
{
    return Simple("Timelapse_Start", ZEVBB_STATUS_PARK, "RECORD_PZR_Timelapse_Start failed ret(%d)\n", MD_Start);
}

int DriveToMotion(int mode)
{
    RECORD_PZR_Log(3, "DriveToMotion - Start\n");
    Seamless(1);
    // Driving ends first and detection starts second, so motion is not detected while the drive
    // status still holds. Only the result of the status change is returned; those of MD_Start and
    // Isp are dropped.
    const int ret = Status(ZEVBB_STATUS_READY);
    MD_Start();
    Isp(0, mode);
    RECORD_PZR_Log(3, "DriveToMotion - End(%d)\n", ret);
    return ret;
}

namespace {

int ToTimelapse(int seamless, int mode)
{
    RECORD_PZR_Log(3, "DriveToTimelapse - Start\n");
    Seamless(seamless);
    const int ret = Status(ZEVBB_STATUS_PARK);
    // Base 1 selects the time-lapse ISP setting: 1 by day, 3 with night vision, where the motion
    // and drive transitions use 0 and 2.
    Isp(1, mode);
    RECORD_PZR_Log(3, "DriveToTimelapse - End(%d)\n", ret);
    return ret;
}

int ToDrive(const char* name, int mode)
{
    RECORD_PZR_Log(3, "%s - Start\n", name);
    Seamless(1);
    MD_Stop();  // before the switch, so no motion is reported while driving
    // The ISP is set before the status change, so the drive setting is already in place when
    // driving starts. DriveToMotion and ToTimelapse do it the other way round.
    Isp(0, mode);
    const int ret = Status(ZEVBB_STATUS_DRIVE);
    RECORD_PZR_Log(3, "%s - End(%d)\n", name, ret);
    return ret;
}

}  // namespace

int DriveToTimelapse(int mode)
{
    return ToTimelapse(1, mode);
}
int DriveToTimelapseNoSeamless(int mode)
{
    return ToTimelapse(0, mode);
}
int MotionToDrive(int mode)
{
    return ToDrive("MotionToDrive", mode);
}
int TimelapseToDrive(int mode)
{
    return ToDrive("TimelapseToDrive", mode);
}

int RECORD_PZR_SetSeamless(void)
{
    // The pipeline's result is dropped and the caller gets a fixed 1, unlike
    // RECORD_PZR_SetSeamlessFlag, which returns what the pipeline answered.
    Seamless(1);
    return 1;
}

int RECORD_PZR_SetSeamlessFlag(int flag)
{
    // Only the low byte counts, so a flag of 0x100 switches seamless off.
    return ZEVBB_SetSeamless(RECORD_PZR_Handle(), flag & 0xff);
}

// ---------------------------------------------------------------------------
// Events and snapshots.

int EventStart(int type)
{
    RECORD_PZR_Log(3, "EventStart Start - %d\n", type);
    // An event type's pipeline status, and the picture taken with it when a
    // channel asks for one (its switch in the channel's parameters, the
    // capture's kind).
    static const struct {
        int type;
        int status;
        // A pointer to the parameter field that enables the picture, so one test serves both kinds
        // of switch; nullptr marks a type that takes no picture.
        int32_t RECORD_VIDEO_PARAM::*jpeg;
        int jpegKind;
    } kEvents[] = {
        {1, ZEVBB_STATUS_GSENSOR, &RECORD_VIDEO_PARAM::eventjpeg, 2},
        {2, ZEVBB_STATUS_PARK, nullptr, 0},
        {3, ZEVBB_STATUS_MANUAL, &RECORD_VIDEO_PARAM::userjpeg, 8},
        {8, ZEVBB_STATUS_GSENSOR, nullptr, 0},
    };
    const auto* e =
        std::find_if(std::begin(kEvents), std::end(kEvents), [type](const auto& k) { return k.type == type; });
    if (e == std::end(kEvents)) {
        RECORD_PZR_Log(3, "Event Start - invalid type:%d\n", type);
        // Nonzero like a pipeline failure, and the pipeline has not been touched.
        return 1;
    }
    const int ret = Status(e->status);
    const RECORD_VIDEO_PARAM* v = recordVRParam.video;
    // Only channels 0 and 1 are asked, and one of them is enough. Event 1 with eventjpeg set on
    // channel 1 alone sets the G-sensor status and then captures kind 2. The capture follows even
    // a failed status change, and its result does not reach the caller.
    if (e->jpeg && (v[0].*e->jpeg || v[1].*e->jpeg)) {
        RECORD_PZR_Log(0, "*** EVENT JPEG ***\n");
        ZEVBB_CaptureJpeg(RECORD_PZR_Handle(), e->jpegKind, 0);
    }
    if (ret != 0) RECORD_PZR_Log(-1, "RECORD_PZR_EventStart failed ret(%d)\n", ret);
    RECORD_PZR_Log(3, "EventStart - End\n");
    return ret;
}

int EventStop(void)
{
    RECORD_PZR_Log(3, "EventStop Start\n");
    // The pipeline ends an event file after its configured duration by itself.
    RECORD_PZR_Log(3, "EventStop - End(%d)\n", 0);
    return 0;
}

int RECORD_PZR_Jpeg_Capture(int type)
{
    // Several request types share one capture kind: 1, 7 and 8 give 2, type 2 gives 4, and 3 and 4
    // give 8. Kinds 2 and 8 are also the ones EventStart uses for its event and user pictures. An
    // unknown type returns -1 before anything is captured.
    int bits;
    switch (type) {
        case 1:
        case 7:
        case 8:
            bits = 2;
            break;
        case 2:
            bits = 4;
            break;
        case 3:
        case 4:
            bits = 8;
            break;
        default:
            RECORD_PZR_Log(-1, "%s (type: %d) - type %d is not supported!\n", "RECORD_PZR_Jpeg_Capture", type, type);
            return -1;
    }
    return ZEVBB_CaptureJpeg(RECORD_PZR_Handle(), bits, 0);
}

// ---------------------------------------------------------------------------
// ADAS.

int RECORD_PZR_SetAdasStartStop(int type)
{
    ZEVBB_ADAS_CONTROL c;
    // Whatever a case does not write goes to the pipeline as zero. The stop types 0, 2 and 4 rely
    // on this: they write nothing, send the cleared block and differ only in their log line.
    memset(&c, 0, sizeof(c));
    const RECORD_ADAS_VIDEO& a = recordVRParam.video[0].adas;
    // Copies byte by byte, so the offset needs no alignment and the byte array is not accessed as
    // an int. The caller must keep offset + 4 inside the block.
    auto put = [&c](int offset, int32_t value) { memcpy(c.bytes + offset, &value, 4); };
    switch (type) {
        case 1:
            RECORD_PZR_Log(0, "RECORD_PZR_SetAdasStartStop ENCODER_ADS_LDWS_START type:%d\n", type);
            c.bytes[0] = 1;
            put(4, a.ldwsDebug);
            put(8, 15);
            put(12, 480);
            put(16, 320);
            put(20, a.ldwsLeftAngle);
            put(24, a.ldwsRightAngle);
            // Scales the centre from a width of 176 to one of 480. Multiplying before dividing
            // keeps the precision: 88 becomes 42240 / 176 = 240, and 100 becomes 272 with the
            // fraction cut off. The other start case passes centerX unscaled.
            put(28, static_cast<int32_t>(static_cast<uint32_t>(a.centerX) * 480u / 176u));
            put(32, 160);
            put(36, a.heightOffset_init);
            put(40, a.vertex_box_vgap);
            put(44, a.vertex_box_hgap);
            put(48, 10);
            break;
        case 3: {
            RECORD_PZR_Log(0, "RECORD_PZR_SetAdasStartStop ENCODER_ADS_STOPNGO_START type:%d\n", type);
            // Static because the block carries the address of the text, not the text itself; the
            // string has to outlive this call.
            static const char kWeights[] = "/mnt/blackbox/adas/weight.dat";
            const char* weights = kWeights;
            c.bytes[260] = 1;
            // Copies the pointer value. An 8-byte pointer fills offsets 264 to 271, right up to
            // the next field at 272.
            memcpy(c.bytes + 264, &weights, sizeof(weights));
            put(272, a.stopngoDebug);
            put(276, 3);
            put(280, 480);
            put(284, 320);
            put(288, a.bonnetY);
            put(292, a.centerX);
            break;
        }
        case 0:
            RECORD_PZR_Log(0, "RECORD_PZR_SetAdasStartStop ENCODER_ADS_ALL_STOP type:%d\n", type);
            break;
        case 2:
            RECORD_PZR_Log(0, "RECORD_PZR_SetAdasStartStop ENCODER_ADS_LDWS_STOP type:%d\n", type);
            break;
        case 4:
            RECORD_PZR_Log(0, "RECORD_PZR_SetAdasStartStop ENCODER_ADS_STOPNGO_STOP type:%d\n", type);
            break;
        default:
            RECORD_PZR_Log(0, "RECORD_PZR_SetAdasStartStop type error. type:%d\n", type);
            return -1;
    }
    return ZEVBB_AdasControl(RECORD_PZR_Handle(), &c);
}

int RECORD_PZR_ExtAdasMoveRegion(void)
{
    RECORD_PZR_Log(-1, "%s Not supported! (EXT_ADAS is not defined)\n", "RECORD_PZR_ExtAdasMoveRegion");
    return 0;
}

int RECORD_PZR_VideoIconShow(int channel, int show)
{
    RECORD_PZR_Log(3, "RECORD_PZR_VideoIconShow ch : %d, show : %d\n", channel, show);
    // Nothing is drawn or sent; only the answer differs, 0 for channel 0 and below and -1 for
    // higher ones.
    return channel > 0 ? -1 : 0;
}

int RECORD_PZR_SetClock(int)
{
    return 1;
}
int RECORD_PZR_ParkEventAi(void)
{
    return 0;
}
int RECORD_PZR_AdasFrontRegion(const QUONTA_INFO*)
{
    return 0;
}
int RECORD_PZR_GetStatus(void)
{
    return 0;
}

int RECORD_PZR_Pause(void)
{
    ZEVBB_Pause(RECORD_PZR_Handle(), 1, 0);
    return 0;
}

int RECORD_PZR_Resume(int a, int b)
{
    ZEVBB_Resume(RECORD_PZR_Handle(), a, b);
    return 0;
}

void RECORD_PZR_NetReadyStatus(int value)
{
    RecordNetReadyStatus(value);
}

void RECORD_PZR_MediaCtrlInit(void)
{
    RECORD_PZR_Log(4, "Media Ctrl Init - Start\n");
    RECORD_PZR_Log(4, "Media Ctrl Init - End\n");
}

int RECORD_PZR_LiveChannelChange(int channel)
{
    ZEVBB_STREAM_CONTROL control;
    memset(&control, 0, sizeof(control));
    control.command = ZEVBB_STREAM_CHANGE;
    control.liveChannel = static_cast<uint8_t>(channel);
    // Channels 0 and 1 both map to index 0 and are told apart by liveChannel; channel 3 maps to
    // index 2. The subtraction is skipped for 0 so the index cannot go negative.
    control.liveIndex = channel > 0 ? channel - 1 : 0;
    return ZEVBB_StreamingControl(RECORD_PZR_Handle(), &control);
}

namespace {

// The recorder's stream status: the protocol bits the media framework's
// streaming server reported last (1 RTP/RTSP, 2 HLS, 4 WEBRTC).
std::atomic<uint64_t> streamProtocols{0};

}  // namespace

int RECORD_PZR_StreamingGetInfo(void)
{
    uint8_t info[16] = {0};
    const int r = ZEVBB_StreamingGetInfo(RECORD_PZR_Handle(), info);
    // On failure the bits of the last successful answer stay in place, and before the first
    // success they are 0.
    if (r == 0) {
        uint64_t bits;
        memcpy(&bits, info, sizeof bits);
        streamProtocols.store(bits);
    }
    return r;
}

uint64_t RECORD_PZR_StreamProtocols(void)
{
    return streamProtocols.load();
}

// ---------------------------------------------------------------------------
// Motion detection.

int Set_MD_Param(QUONTA_MOTION motion)
{
    // Channel 0 takes the front values and channel k (1 to 3) takes rear entry k - 1. The callback
    // loads its threshold on each report and so follows a new value at once; the pipeline's own
    // copy changes only with the next MD_Start.
    RECORD_VIDEO_PARAM* v = recordVRParam.video;
    RECORD_PZR_Log(3, "Set_MD_Param - Start. Ch0:%d/%d/%d\n", motion.frontMotionSense, motion.frontMotionParam[0],
                   motion.frontMotionParam[1]);
    for (int i = 0; i < 3; ++i)
        RECORD_PZR_Log(3, "Set_MD_Param - Start. Rear%d:%d/%d/%d\n", i, motion.rearMotionSense[i],
                       motion.rearMotionParam[i][0], motion.rearMotionParam[i][1]);
    // Atomic because RECORD_PZR_MotionCallback may read this field on the pipeline's thread at the
    // same moment. mdParam2 is not read there and is stored plainly.
    __atomic_store_n(&v[0].mdParam1, motion.frontMotionParam[0], __ATOMIC_RELAXED);
    v[0].mdParam2 = motion.frontMotionParam[1];
    for (int k = 1; k < 4; ++k) {
        __atomic_store_n(&v[k].mdParam1, motion.rearMotionParam[k - 1][0], __ATOMIC_RELAXED);
        v[k].mdParam2 = motion.rearMotionParam[k - 1][1];
    }
    for (int i = 0; i < 4; ++i) {
        RECORD_PZR_Log(3, "recordVRParam.video[i].mdParam1 = %d\n", v[i].mdParam1);
        RECORD_PZR_Log(3, "recordVRParam.video[i].mdParam2 = %d\n", v[i].mdParam2);
    }
    RECORD_PZR_Log(3, "Set_MD_Param - End\n");
    return 1;
}

int MD_Start(void)
{
    RECORD_PZR_Log(3, "MD_Start - Start\n");
    ZEVBB_ADAS_CONTROL c;
    memset(&c, 0, sizeof(c));
    for (int ch = 0; ch < 4; ++ch) {
        // One entry per channel, filled for four channels whatever totalvideo says: byte 0
        // switches the entry on, offset 4 holds the threshold and offset 8 the constant ten. The
        // copies avoid relying on alignment.
        uint8_t* e = c.bytes + ZEVBB_ADAS_MOTION_OFFSET + ch * ZEVBB_ADAS_MOTION_ENTRY;
        const int32_t threshold = recordVRParam.video[ch].mdParam1, ten = 10;
        e[0] = 1;
        memcpy(e + 4, &threshold, 4);
        memcpy(e + 8, &ten, 4);
    }
    const int ret = ZEVBB_AdasControl(RECORD_PZR_Handle(), &c);
    if (ret != 0) RECORD_PZR_Log(-1, "QORVR_MD_Start failed ret(%d)\n", ret);
    RECORD_PZR_Log(3, "MD_Start - End(%d)\n", ret);
    return ret;
}

int MD_Stop(void)
{
    RECORD_PZR_Log(3, "MD_Stop - Start\n");
    ZEVBB_ADAS_CONTROL c;
    // The cleared block is the stop request: the byte that MD_Start sets to 1 is 0 in every
    // channel's entry.
    memset(&c, 0, sizeof(c));
    const int ret = ZEVBB_AdasControl(RECORD_PZR_Handle(), &c);
    if (ret != 0) RECORD_PZR_Log(-1, "QORVR_MD_Stop failed ret(%d)\n", ret);
    RECORD_PZR_Log(3, "MD_Stop - End(%d)\n", ret);
    return ret;
}

void RECORD_PZR_MotionCallback(void*, int channel, int level)
{
    // The index comes from the pipeline: only the channels configured are read.
    int total = __atomic_load_n(&recordVRParam.totalvideo, __ATOMIC_RELAXED);
    // The limit of 4 matches the four channels Set_MD_Param fills, so a larger configured count
    // cannot widen the index check below.
    if (total > 4) total = 4;
    if (channel < 0 || channel >= total) {
        RECORD_PZR_Log(-1, "MotionCallback: channel %d out of range (%d channels)\n", channel, total);
        return;
    }
    const int threshold = LoadThreshold(channel);
    // A threshold of 0 mutes the channel. With a threshold of 30, level 30 is reported and 29 is
    // not.
    if (threshold != 0 && level >= threshold) RecordMotionDetected(channel, level);
}

void RECORD_PZR_MakeUserData(const uint8_t s[74], uint8_t out[ZEVBB_USERDATA_SIZE])
{
    // Clears the gaps as well: bytes 0 to 39, 53 to 55 and anything from 72 on are not written
    // below and go out as zero.
    memset(out, 0, ZEVBB_USERDATA_SIZE);
    memcpy(out + 40, s + 14, 4);
    memcpy(out + 44, s + 18, 4);
    memcpy(out + 48, s + 22, 4);
    // Packs two 2-bit values into one byte, s[47] in bits 0-1 and s[48] in bits 2-3: 1 and 2 give
    // 1 | 8 = 9. Higher bits of either source byte are dropped.
    out[52] = static_cast<uint8_t>((s[47] & 3) | ((s[48] & 3) << 2));
    // The sample keeps speed as one byte, 0 to 255, while the record wants a float; the assignment
    // converts the value before its bytes are copied.
    const float speed = s[49];
    memcpy(out + 56, &speed, 4);
    memcpy(out + 60, s + 31, 4);
    memcpy(out + 64, s + 35, 4);
    memcpy(out + 68, s + 6, 4);
}

void RECORD_PZR_PutUserData(const uint8_t sample[74])
{
    uint8_t rec[ZEVBB_USERDATA_SIZE];
    RECORD_PZR_MakeUserData(sample, rec);
    float x, y, z, lat, lon;
    int32_t t;
    // The values are read back from the finished record rather than the sample, so the log shows
    // what is really sent. Speed is the exception and is printed from the sample's byte.
    memcpy(&x, rec + 40, 4);
    memcpy(&y, rec + 44, 4);
    memcpy(&z, rec + 48, 4);
    memcpy(&lat, rec + 60, 4);
    memcpy(&lon, rec + 64, 4);
    memcpy(&t, rec + 68, 4);
    struct timeval now;
    gettimeofday(&now, nullptr);
    RECORD_PZR_Log(4, "[PUT UDATA] %d.%03dsec, X:%1.2f, Y:%1.2f, Z:%1.2f, LAT:%f, LONG:%f, Speed:%d, Time:%lld\n",
                   static_cast<int>(now.tv_sec), static_cast<int>(now.tv_usec / 1000), x, y, z, lat, lon, sample[49],
                   static_cast<long long>(t));
    ZEVBB_PutData(RECORD_PZR_Handle(), 0, rec, ZEVBB_USERDATA_SIZE);
}

// Forwarders of the pipeline layer to the recorder's reports.
int RECORD_PZR_NextTimelapseFile(void)
{
    return RecordTimelapseNextFileRequest();
}
int RECORD_PZR_ErrorReport(int type)
{
    return ErrorReport(type);
}
