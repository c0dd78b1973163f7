// Pipeline layer: per-channel video, audio and on-screen-display set-up,
// display windows, bitrate changes and the preview.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "bbroot.h"
#include "record.h"
#include "record_isp.h"
#include "record_pzr.h"
#include "record_pzr_overlay.h"

// The record given to the engine. RECORD_PZR_MediaInit clears and refills it, bitrate changes
// update it in place, and the display set-up reads its buffer counts. A channels value of 0 tells
// RECORD_PZR_PreviewStart that no media set-up has filled it yet.
ZEVBB_MEDIA_PARAM recordMediaParam;

namespace {

const char* const kOsdFont = "/mnt/blackbox/res/orbelin_wifi_no_lcd/font/osd.ttf";

ZEVBB_DISPLAY_PARAM displayRecord;  // the record last applied
ZEVBB_DISPLAY_PARAM displaySaved;   // the copy DisplayOnOff works on
uint8_t debugBuffer[128];
int restoreDrive = 0, restorePark = 0;

// Written by RECORD_PZR_GetFbInfo once the screen query has succeeded; a failed query leaves the
// earlier values.
struct FbInfo {
    char device[16];
    int32_t xres, yres, rotate, bpp;
} fbInfo;

// The GOP rule: a time-lapse GOP when one is set for the channel, else one second.
void ApplyGop(RECORD_VIDEO_PARAM* v, bool drive, const QUONTA_TIMELAPSE* t, int c)
{
    const int gopSet = drive ? t->timelapseDriveGOP[c] : t->timelapseParkGOP[c];
    const int pSet = drive ? t->timelapseDrivePCnt[c] : t->timelapseParkPCnt[c];
    const int rate = drive ? v->driveFramerate : v->parkFramerate;
    // Cleared first, because the channel records live on between set-ups and an old override would
    // otherwise survive.
    v->gopOverride = 0;
    if (gopSet != 0) {
        v->gop = gopSet;
        v->pcnt = pSet;
        // The override is needed just when a P count is set and the capture rate differs from the
        // GOP. GOP 30 with a P count at 15 fps gives 30, while at 30 fps it stays 0.
        if (v->pcnt != 0 && rate != v->gop) v->gopOverride = v->gop;
    } else {
        // The capture rate of the chosen mode is the GOP, so 30 fps gives 30 frames, one second.
        v->gop = rate;
        v->pcnt = 0;
    }
}

// Sizes, rates and GOP of one channel from entry e of the information block's arrays.
void FillVideo(RECORD_VIDEO_PARAM* v, int channel, int devIndex, int e, bool drive, const QUONTA_FPS* fps,
               const QUONTA_RESOLUTION* res, const QUONTA_TIMELAPSE* t)
{
    // The destination channel and the source entry e are separate, since a rear camera in a later
    // slot can still become channel 1. The bitrates are not touched here; they come from
    // RECORD_PZR_MediaReconfigBitrate.
    v->channel = channel;
    v->devIndex = devIndex;
    v->width = res->captureWidth[e];
    v->height = res->captureHeight[e];
    // Just the size of the current mode is kept, whereas the rates below are stored for both
    // modes.
    v->encWidth = drive ? res->driveEncWidth[e] : res->parkEncWidth[e];
    v->encHeight = drive ? res->driveEncHeight[e] : res->parkEncHeight[e];
    // Each mode has its own time-lapse switch. With parking time-lapse on and driving time-lapse
    // off, the park rates come from the time-lapse arrays and the drive rates from the normal
    // ones.
    v->driveFramerate = t->timelapseDrive ? t->timelapseDriveCapFPS[e] : fps->driveCapFPS[e];
    v->parkFramerate = t->timelapsePark ? t->timelapseParkCapFPS[e] : fps->parkCapFPS[e];
    v->driveEncFramerate = t->timelapseDrive ? t->timelapseDriveEncFPS[e] : fps->driveEncFPS[e];
    v->parkEncFramerate = t->timelapsePark ? t->timelapseParkEncFPS[e] : fps->parkEncFPS[e];
    // Has to follow the rates, because ApplyGop reads the capture rates just stored in v.
    ApplyGop(v, drive, t, e);
    v->userdata = 0;
    v->md = 1;
    v->mdParam1 = 0;
    v->mdParam2 = 0;
    v->motionCallback = RECORD_PZR_MotionCallback;
    v->raw = 0;
    v->fixed15 = 15;
    v->adasWidth = 176;
    v->adasHeight = 144;
    v->rawDebug = 0;
    memset(&v->adas, 0, sizeof(v->adas));
    v->textoverlay = 1;
    v->overlayCallback = RECORD_PZR_OverlayCallback;
    v->jpeg = 1;
    v->eventjpeg = 0;
    v->userjpeg = 0;
    v->jpegText = 0;
    v->wifi = 1;
}

// Reduces the two-mode channel record to the single values of the current mode. It expects *m to
// be zeroed, because the debug fields are written just in debug mode, and it leaves device nodes,
// buffer counts and the clock to the caller.
void FillChannelRecord(ZEVBB_VIDEO_PARAM* m, const RECORD_VIDEO_PARAM& v, bool drive, int fmd, int wdr)
{
    m->channel = v.channel;
    m->devIndex = v.devIndex;
    m->capWidth = v.width;
    m->capHeight = v.height;
    m->encWidth = v.encWidth;
    m->encHeight = v.encHeight;
    // A fixed preview size, independent of the capture and encoding sizes.
    m->previewWidth = 800;
    m->previewHeight = 480;
    m->encTuning[0] = 30;
    m->encTuning[1] = 45;
    m->encTuning[2] = 3;
    m->encTuning[3] = 50;
    // Copies the four characters without the terminator, so do not treat these fields as C
    // strings.
    memcpy(m->pixfmt, "NV21", 4);
    memcpy(m->codec, "H264", 4);
    m->bitrate = drive ? v.driveBitrate : v.parkBitrate;
    m->capFps = drive ? v.driveFramerate : v.parkFramerate;
    m->encFps = drive ? v.driveEncFramerate : v.parkEncFramerate;
    m->gop = v.gop;
    m->pcnt = v.pcnt;
    m->gopOverride = v.gopOverride;
    m->codecTrick = RecordIsCodecTrick();
    m->codecProfile = RecordCodecProfile();
    m->wdr = wdr;
    // Follows the argument and not v.md, which FillVideo sets to 1 throughout. Rear channels are
    // passed 0 and so have it off.
    m->md = fmd != 0 ? 1 : 0;
    m->mdTuning[0] = 70;
    m->mdTuning[1] = 80;
    m->textoverlay = v.textoverlay;
    m->jpeg = v.jpeg;
    m->eventjpeg = v.eventjpeg;
    m->userjpeg = v.userjpeg;
    m->motionCallback = v.motionCallback;
    m->overlayCallback = v.overlayCallback;
    m->capErrCallback = RECORD_PZR_CapErrCallback;
    // The mask keeps the index within 0 to 3, whatever channel number is stored.
    m->capErrContext = &RecordGetCapErrContext()[v.channel & 3];
    m->capErrParam = 2;
    m->nopCallbackA = RECORD_PZR_MediaNopCallbackA;
    m->nopCallbackB = RECORD_PZR_MediaNopCallbackB;
    const int debug = RecordGetIspDebugMode();
    // Any non-zero mode installs the text callback, and bit 2 adds the double one: mode 1 gives
    // the first, modes 2 and 3 give both.
    if (debug) {
        m->ispDebugMode = debug;
        m->debugTextCallback = RECORD_PZR_DebugTextCallback;
        if (debug & 2) m->debugTextDoubleCallback = RECORD_PZR_DebugTextDoubleCallback;
    }
}

void DumpVideo(int i)
{
    const RECORD_VIDEO_PARAM& v = recordVRParam.video[i];
    // Pairs each label with a value read when the table is built, so one loop can print them in
    // the same layout. A new field needs a row here to show up in the log.
    const struct {
        const char* name;
        int value;
    } rows[] = {{"channel", v.channel},
                {"devIndex", v.devIndex},
                {"width", v.width},
                {"height", v.height},
                {"encWidth", v.encWidth},
                {"encHeight", v.encHeight},
                {"driveBitrate", v.driveBitrate},
                {"parkBitrate", v.parkBitrate},
                {"driveFramerate", v.driveFramerate},
                {"parkFramerate", v.parkFramerate},
                {"driveEncFramerate", v.driveEncFramerate},
                {"parkEncFramerate", v.parkEncFramerate},
                {"gop", v.gop},
                {"pcnt", v.pcnt},
                {"gopOverride", v.gopOverride},
                {"userdata", v.userdata},
                {"md", v.md},
                {"mdParam1", v.mdParam1},
                {"mdParam2", v.mdParam2},
                {"raw", v.raw},
                {"rawDebug", v.rawDebug},
                {"adas.ldwsLeftAngle", v.adas.ldwsLeftAngle},
                {"adas.ldwsRightAngle", v.adas.ldwsRightAngle},
                {"adas.heightOffset_init", v.adas.heightOffset_init},
                {"adas.vertex_box_vgap", v.adas.vertex_box_vgap},
                {"adas.vertex_box_hgap", v.adas.vertex_box_hgap},
                {"adas.ldwsDebug", v.adas.ldwsDebug},
                {"adas.bonnetY", v.adas.bonnetY},
                {"adas.centerX", v.adas.centerX},
                {"adas.stopngoDebug", v.adas.stopngoDebug},
                {"textoverlay", v.textoverlay},
                {"jpeg", v.jpeg},
                {"eventjpeg", v.eventjpeg},
                {"userjpeg", v.userjpeg},
                {"jpegText", v.jpegText},
                {"wifi", v.wifi}};
    for (const auto& r : rows) {
        char key[64];
        snprintf(key, sizeof(key), "recordVRParam.video[%d].%s", i, r.name);
        RECORD_PZR_Log(3, "%-38s: %d\n", key, r.value);
    }
}

void FillOsd(ZEVBB_OSD_PARAM* o, int capHeight)
{
    snprintf(o->font, sizeof(o->font), "%s", kOsdFont);
    o->size = 20;
    o->outline = 4;
    // The text sits 24 lines above the bottom of the captured picture: a height of 1080 gives
    // 1056. The height is that of the capture, not of the encoded picture.
    o->ypos = capHeight - 24;
    o->enable = 1;
}

}  // namespace

// Empty on purpose: the engine record gets real functions for these two hooks, and nothing happens
// when they are called.
void RECORD_PZR_MediaNopCallbackA(void) {}
void RECORD_PZR_MediaNopCallbackB(void) {}

// Clears the display state but neither recordMediaParam nor the channel records. Afterwards no
// window counts as shown, so a request to hide does nothing until the display is configured again.
void RECORD_PZR_MediaReset(void)
{
    memset(&displayRecord, 0, sizeof(displayRecord));
    memset(&displaySaved, 0, sizeof(displaySaved));
    memset(debugBuffer, 0, sizeof(debugBuffer));
}

// Builds the channel records from the settings, copies them into the engine's record and submits
// that in one call. Type 1 means driving and any other value parking. The channel total and the
// bitrates must already be in recordVRParam, as they are read here but not set. Returns the
// engine's result.
int RECORD_PZR_MediaInit(int type, REAR_STATUS rearStatus, const QUONTA_FPS* fps, const QUONTA_RESOLUTION* res,
                         const QUONTA_TIMELAPSE* start, const void* adasParam, uint8_t fmd, const uint8_t* rmd,
                         uint8_t adas, uint16_t audio)
{
    (void)adasParam;
    const QUONTA_INFO* q = RecordGetInfo();
    const bool drive = type == 1;
    RECORD_PZR_Log(3, "Media Init - Start. fmd:%d, adas:%d, wdr:%d\n", fmd, adas, q->wdr);
    // rmd holds three values and may be null, so the fourth line, or all four, show 0. It is used
    // for this log alone.
    for (int i = 0; i < 4; ++i) RECORD_PZR_Log(3, "Media Init - Start. rmd%d:%d\n", i, i < 3 && rmd ? rmd[i] : 0);

    RECORD_VIDEO_PARAM* v = recordVRParam.video;
    FillVideo(&v[0], 0, 0, 0, drive, fps, res, start);
    RECORD_PZR_Log(-1, "\33[1m\33[31m<< FRONT(%dX%d)(%dX%d) FPS:%d(%d) ENC:%d(%d) GOP:%d P:%d >>\n\33[0m", v[0].width,
                   v[0].height, v[0].encWidth, v[0].encHeight, v[0].driveFramerate, v[0].parkFramerate,
                   v[0].driveEncFramerate, v[0].parkEncFramerate, v[0].gop, v[0].pcnt);

    // The k-th connected rear slot j fills video[k + 1] from entry j + 1.
    int slotOf[3] = {-1, -1, -1};
    int k = 0;
    // Stops once rearTotal cameras are placed. With one camera in slot 1, j = 0 is skipped, j = 1
    // gives slotOf[0] = 1, and video[1] is filled from entry 2.
    for (int j = 0; j < 3 && k < rearStatus.rearTotal; ++j) {
        if (rearStatus.rearConnect[j] != 1) continue;
        slotOf[k] = j;
        RECORD_VIDEO_PARAM* r = &v[k + 1];
        // rearIndex is read by order of connection, k, while the settings entry follows the slot,
        // j. Both are shifted by one because the front camera takes position 0.
        FillVideo(r, k + 1, rearStatus.rearIndex[k] + 1, j + 1, drive, fps, res, start);
        RECORD_PZR_Log(0, "\33[1m\33[31m<< REAR%d(%dX%d)(%dX%d) FPS:%d(%d) ENC:%d(%d) GOP:%d P:%d >>\n\33[0m", k,
                       r->width, r->height, r->encWidth, r->encHeight, r->driveFramerate, r->parkFramerate,
                       r->driveEncFramerate, r->parkEncFramerate, r->gop, r->pcnt);
        ++k;
    }

    RECORD_PZR_Log(3, "recordVRParam.totalvideo              : %d\n", recordVRParam.totalvideo);
    // Goes through all four records, so channels not filled in this run show what they held
    // before.
    for (int i = 0; i < 4; ++i) DumpVideo(i);

    RECORD_AUDIO_PARAM& a = recordVRParam.audio;
    a.stereo = 0;
    a.bits = 16;
    a.samplerate = 16000;
    // Two values are packed in one word: 0x1005 gives volume 5 and bitrate 16. The engine's own
    // audio bitrate is worked out separately further down.
    a.volume = audio & 0xff;
    a.bitrate = (audio >> 8) & 0xff;
    RECORD_PZR_Log(3, "recordVRParam.audio.stereo            : %d\n", a.stereo);
    RECORD_PZR_Log(3, "recordVRParam.audio.bits              : %d\n", a.bits);
    RECORD_PZR_Log(3, "recordVRParam.audio.samplerate        : %d\n", a.samplerate);
    RECORD_PZR_Log(3, "recordVRParam.audio.volume            : %d\n", a.volume);
    RECORD_PZR_Log(3, "recordVRParam.audio.bitrate           : %d\n", a.bitrate);

    RecordSetUserDataRate(20);

    // Removes what an earlier set-up left, such as debug callbacks that would stay installed after
    // debug mode ends.
    memset(&recordMediaParam, 0, sizeof(recordMediaParam));
    recordMediaParam.channels = recordVRParam.totalvideo;
    recordMediaParam.flags[0] = recordMediaParam.flags[1] = 1;

    ZEVBB_VIDEO_PARAM* m = recordMediaParam.vparam;
    // The front window must have an area for a preview. The flag is carried on into the rear loop.
    bool preview = q->pip.front.width != 0 && q->pip.front.height != 0;
    FillChannelRecord(&m[0], v[0], drive, fmd, q->wdr);
    m[0].capdev = "/dev/video0";
    m[0].dispdev = "/dev/video1";
    m[0].capencbufs = 6;
    // Preview costs the front camera one more display buffer.
    m[0].capdispbufs = preview ? 5 : 4;
    m[0].previewEnable = preview ? 1 : 0;
    RECORD_PZR_Log(0, "[0] capencbufs: %d, capdispbufs: %d (dispdev: %s, preview_en: %d)\n", m[0].capencbufs,
                   m[0].capdispbufs, m[0].dispdev, m[0].previewEnable);

    // Capped at four, the number of channel records, so a larger total cannot run past the arrays.
    const int total = recordVRParam.totalvideo < 4 ? recordVRParam.totalvideo : 4;
    for (int c = 0; c < total; ++c) {
        // Profile 2 defaults to 510 and the others to 0. An explicitly set clock wins unless it is
        // 0: with profile 2, a set value of 600 gives 600 and a set value of 0 leaves 510.
        int clk = RecordCodecProfile() == 2 ? 510 : 0;
        if (RecordIsCodecClockSet() && RecordGetCodecClock() != 0) clk = RecordGetCodecClock();
        m[c].customclk = clk;
        if (c == 0)
            RECORD_PZR_Log(-1, "recordMediaParam.vparam[0].customclk = %d\n", clk);
        else
            RECORD_PZR_Log(-1, "recordMediaParam.vparam[%d].customclk = %d\n", c, clk);
    }

    // Bounded by both the channel total and the number of rear cameras, so a channel counted in
    // just one of them is not configured here.
    for (int mIdx = 1; mIdx < total && mIdx <= rearStatus.rearTotal; ++mIdx) {
        const int j = slotOf[mIdx - 1];
        // Windows go by channel order, not by physical slot: the first connected rear camera uses
        // rear[0] even when it sits in slot 1.
        const QUONTA_PIP_WINDOW& w = q->pip.rear[mIdx - 1];
        // Narrows from channel to channel. If the first rear window has no area, that channel and
        // those after it go without preview, even when a later window has a size.
        preview = preview && w.width != 0 && w.height != 0;
        FillChannelRecord(&m[mIdx], v[mIdx], drive, 0, 0);
        // A capture node is named just for slot 0; a camera in another slot gets null.
        m[mIdx].capdev = j == 0 ? "/dev/video2" : nullptr;
        // A separate display node needs slot 0 to be the sole rear camera. With two of them, even
        // slot 0 gets null and takes the branch without display buffers.
        m[mIdx].dispdev = rearStatus.rearTotal == 1 && j == 0 ? "/dev/video3" : nullptr;
        if (m[mIdx].dispdev) {
            m[mIdx].capencbufs = 6;
            m[mIdx].capdispbufs = preview ? 4 : 3;
        } else {
            // Without a display node the extra preview buffer is added on the encoder side
            // instead: 7 with preview, 6 without.
            m[mIdx].capencbufs = preview ? 7 : 6;
            m[mIdx].capdispbufs = 0;
        }
        m[mIdx].previewEnable = preview ? 1 : 0;
        // A missing node is printed as NULL, since passing a null pointer to %s is undefined.
        RECORD_PZR_Log(0, "[%d] capencbufs: %d, capdispbufs: %d (dispdev: %s, preview_en: %d)\n", mIdx,
                       m[mIdx].capencbufs, m[mIdx].capdispbufs, m[mIdx].dispdev ? m[mIdx].dispdev : "NULL",
                       m[mIdx].previewEnable);
    }

    ZEVBB_AUDIO_PARAM& ma = recordMediaParam.audio;
    ma.channels = a.stereo ? 2 : 1;
    ma.bits = 16;
    ma.samplerate = 16000;
    snprintf(ma.device, sizeof(ma.device), "%s", "default");
    // The rate of uncompressed samples in bits per second: 1 channel * 16000 * 2 bytes * 8 =
    // 256000, or 512000 in stereo.
    ma.bitrate = ma.channels * ma.samplerate * (ma.bits / 8) * 8;
    ma.tuning[0] = 2400;
    ma.tuning[1] = 20;
    ma.tuning[2] = 11520;
    ma.dumpCallback = RECORD_PZR_AudioDumpCallBack;
    for (int c = 0; c < total; ++c) FillOsd(&recordMediaParam.osd[c], v[c].height);

    recordMediaParam.valid = 1;
    const int ret = ZEVBB_SetMedia(RECORD_PZR_Handle(), &recordMediaParam);
    if (ret != 0) RECORD_PZR_Log(-1, "ZEVBB_SetMedia failed ret(%d)\n", ret);
    RECORD_PZR_Log(3, "Media Init - End\n");
    return ret;
}

// Stores the rates without telling the engine. They take effect with the next RECORD_PZR_MediaInit
// or SetBitrate.
void RECORD_PZR_MediaReconfigBitrate(const int32_t drive[4], const int32_t park[4])
{
    for (int i = 0; i < 4; ++i) {
        recordVRParam.video[i].driveBitrate = drive[i];
        recordVRParam.video[i].parkBitrate = park[i];
    }
    restoreDrive = drive[0];
    restorePark = park[0];
    RECORD_PZR_Log(0, "\33[1m\33[31mMedia Reconfig - Bitrate ch0:%d(%d)\n\33[0m", drive[0], park[0]);
    for (int i = 1; i < 4; ++i)
        RECORD_PZR_Log(0, "\33[1m\33[31mMedia Reconfig - Bitrate ch%d:%d(%d)\n\33[0m", i, drive[i], park[i]);
}

// Carries the window settings through recordVRParam.display into displayRecord and on to the
// engine. Run it after the media set-up, which determines the buffer counts used here.
void RECORD_PZR_DisplayReconfig(void)
{
    const QUONTA_INFO* q = RecordGetInfo();
    for (int i = 0; i < 4; ++i) {
        // Window 0 is the front one, and windows 1 to 3 are the rear entries 0 to 2.
        const QUONTA_PIP_WINDOW& w = i == 0 ? q->pip.front : q->pip.rear[i - 1];
        RECORD_DISPLAY_PARAM& d = recordVRParam.display[i];
        d.enable = w.enable;
        d.startx = w.startx;
        d.starty = w.starty;
        d.width = w.width;
        d.height = w.height;
        d.toporder = w.top;
        d.flip = w.reserved20;
        d.channel = i;
        d.lr = w.lr;
        d.zoom = w.reserved32;
        if (i == 0)
            RECORD_PZR_Log(3,
                           "Display Reconfig 0 - enable:%d, toporder:%d, startx:%d, starty:%d, width:%d, height:%d, "
                           "flip:%d, lr:%d, zoom:%d\n",
                           d.enable, d.toporder, d.startx, d.starty, d.width, d.height, d.flip, d.lr, d.zoom);
        else
            RECORD_PZR_Log(3,
                           "Display Reconfig %d - enable:%d, toporder:%d, startx:%d, starty:%d, width:%d, height:%d, "
                           "flip:%d, lr:%d, zoom:%d\n",
                           i, d.enable, d.toporder, d.startx, d.starty, d.width, d.height, d.flip, d.lr, d.zoom);
        ZEVBB_WINDOW& fw = displayRecord.window[i];
        memset(&fw, 0, sizeof(fw));
        fw.startx = d.startx;
        fw.starty = d.starty;
        fw.width = d.width;
        fw.height = d.height;
        fw.toporder = d.toporder;
        fw.enable = d.enable;
        fw.flip = d.flip;
        // Still 0 if the media record has not been filled, hence the required order.
        fw.dispbufs = recordMediaParam.vparam[i].capdispbufs;
        fw.flag = 1;
    }
    const int ret = ZEVBB_SetDisplay(RECORD_PZR_Handle(), &displayRecord, recordVRParam.totalvideo);
    if (ret != 0) RECORD_PZR_Log(-1, "ZEVBB_SetDisplay failed ret(%d)\n", ret);
    // Starts the working copy from the new layout, so an earlier hide is forgotten and windows
    // enabled in the settings count as shown.
    displaySaved = displayRecord;
}

// Logs the stored windows and makes no engine call; applying them is the job of
// RECORD_PZR_DisplayReconfig.
void RECORD_PZR_DisplayInit(void)
{
    RECORD_PZR_Log(3, "Display Init - Start. totalvideo:%d\n", recordVRParam.totalvideo);
    for (int i = 0; i < 4; ++i) {
        const RECORD_DISPLAY_PARAM& d = recordVRParam.display[i];
        RECORD_PZR_Log(3, "recordVRParam.display[%d].enable   : %d\n", i, d.enable);
        RECORD_PZR_Log(3, "recordVRParam.display[%d].toporder : %d\n", i, d.toporder);
        RECORD_PZR_Log(3, "recordVRParam.display[%d].channel  : %d\n", i, d.channel);
        RECORD_PZR_Log(3, "recordVRParam.display[%d].flip     : %d\n", i, d.flip);
        RECORD_PZR_Log(3, "recordVRParam.display[%d].startx   : %d\n", i, d.startx);
        RECORD_PZR_Log(3, "recordVRParam.display[%d].starty   : %d\n", i, d.starty);
        RECORD_PZR_Log(3, "recordVRParam.display[%d].width    : %d\n", i, d.width);
        RECORD_PZR_Log(3, "recordVRParam.display[%d].height   : %d\n", i, d.height);
        RECORD_PZR_Log(3, "recordVRParam.display[%d].lr       : %d\n", i, d.lr);
        RECORD_PZR_Log(3, "recordVRParam.display[%d].zoom     : %d\n", i, d.zoom);
    }
    RECORD_PZR_Log(3, "Display Init - End\n");
}

// The argument is just logged. Reconfiguring comes first, so the log shows the values now in
// force.
void SetDisplay(int set)
{
    RECORD_PZR_Log(3, "SetDisplay - Start.set:%d\n", set);
    RECORD_PZR_DisplayReconfig();
    RECORD_PZR_DisplayInit();
    RECORD_PZR_Log(3, "SetDisplay - End\n");
}

// Hiding alters the working copy alone, which leaves displayRecord intact as the layout to bring
// back.
void RECORD_PZR_DisplayOnOff(int hide)
{
    if (recordVRParam.totalvideo <= 0) return;
    if (hide) {
        bool anyShown = false;
        // Once everything is hidden, a repeated request returns here without another engine call.
        // Showing has no such check and submits the layout again.
        for (const ZEVBB_WINDOW& w : displaySaved.window) anyShown = anyShown || w.enable;
        if (!anyShown) return;
        for (ZEVBB_WINDOW& w : displaySaved.window) w.enable = 0;
        ZEVBB_SetDisplay(RECORD_PZR_Handle(), &displaySaved, recordVRParam.totalvideo);
    } else {
        ZEVBB_SetDisplay(RECORD_PZR_Handle(), &displayRecord, recordVRParam.totalvideo);
        displaySaved = displayRecord;
    }
}

// Channel i's encoder runs at `bitrate` from now on: 0, or the engine's error (logged).
static int ApplyBitrate(int i, int bitrate)
{
    // Recorded before the engine is asked, so the record holds the requested rate even when the
    // call fails.
    recordMediaParam.vparam[i].bitrate = bitrate;
    const int ret = ZEVBB_SetVBitRate(RECORD_PZR_Handle(), i, bitrate);
    if (ret != 0) RECORD_PZR_Log(-1, "ZEVBB_SetVBRate (%d)ch failed ret(%d)\n", i, ret);
    return ret;
}

// Mode 1 means parking here, the reverse of RECORD_PZR_MediaInit, where type 1 means driving. A
// failing channel does not stop the loop; the result is that of the last channel, and 0 when there
// are none.
int SetBitrate(int recordMode)
{
    RECORD_PZR_Log(0, "SetBitrate - Start(recordMode:%d)\n", recordMode);
    int ret = 0;
    for (int i = 0; i < recordVRParam.totalvideo && i < 4; ++i) {
        const RECORD_VIDEO_PARAM& v = recordVRParam.video[i];
        const int bitrate = recordMode == 1 ? v.parkBitrate : v.driveBitrate;
        ret = ApplyBitrate(i, bitrate);
    }
    RECORD_PZR_Log(3, "SetBitrate - End\n");
    return ret;
}

int RECORD_PZR_SetBitrateMode(int flag)
{
    // Just channel 0 has a code that the choice below knows. The -1 of the others matches no case.
    static const int kCodes[4] = {0, -1, -1, -1};
    RECORD_PZR_Log(0, "RECORD_PZR_SetBitrateMode - Start(flag:%d)\n", flag);
    RECORD_PZR_Log(0, "%d %d %d %d\n", kCodes[0], kCodes[1], kCodes[2], kCodes[3]);
    int ret = 0;
    for (int i = 0; i < recordVRParam.totalvideo && i < 4; ++i) {
        // The current rate is the fallback. With flag 1, channel 0 (code 0) goes to 4000000, while
        // channels 1 to 3 are sent the rate they already have.
        int bitrate = recordMediaParam.vparam[i].bitrate;
        if (flag == 1) {
            if (kCodes[i] == 1)
                bitrate = 3000000;
            else if (kCodes[i] == 3)
                bitrate = i == 0 ? 5000000 : 4000000;
            else if (kCodes[i] == 0)
                bitrate = 4000000;
        } else {
            // Any other flag returns to the stored driving rate, also when parking rates were in
            // use before.
            bitrate = recordVRParam.video[i].driveBitrate;
        }
        RECORD_PZR_Log(0, "i : %d , bitrate : %d\n", i, bitrate);
        ret = ApplyBitrate(i, bitrate);
    }
    RECORD_PZR_Log(3, "SetBitrate - End\n");
    return ret;
}

// Prints the two packed bytes and changes no state: 0x0105 shows volume 5 and mute 1. The result
// is fixed at 1.
int SetAudioEncoder(int value)
{
    printf("\n\tSetAudioEncoder - volume:%d, mute:%d\n\n", value & 0xff, (value >> 8) & 0xff);
    return 1;
}

int RECORD_PZR_SetDisplayReverse(int value)
{
    return ZEVBB_SetDisplayReverse(RECORD_PZR_Handle(), 1, value);
}

// Returns 0 with fbInfo filled, or -1 with it unchanged. Both ways out after a successful open
// close the descriptor.
int RECORD_PZR_GetFbInfo(void)
{
    const char* dev = "/dev/fb0";
    const int fd = open(BBPath(dev).c_str(), O_RDWR);
    if (fd < 0) {
        RECORD_PZR_Log(-1, "open (%s) failed!\n", dev);
        return -1;
    }
    struct fb_var_screeninfo var;
    if (ioctl(fd, FBIOGET_VSCREENINFO, &var) < 0) {
        // Kept before logging, so that the number and its text describe the same ioctl error.
        const int err = errno;
        RECORD_PZR_Log(-1, "ioctl (FBIOGET_VSCREENINFO) failed! (%d:%s)\n", err, strerror(err));
        close(fd);
        return -1;
    }
    snprintf(fbInfo.device, sizeof(fbInfo.device), "%s", dev);
    fbInfo.xres = var.xres;
    fbInfo.yres = var.yres;
    fbInfo.rotate = var.rotate;
    fbInfo.bpp = var.bits_per_pixel;
    close(fd);
    return 0;
}

// Meant for paths that already exist: the open flags neither create nor truncate, so in a regular
// file old content beyond the new text stays. The result is 1 on both paths and carries no
// information.
int RECORD_PZR_WriteFile(const char* path, const char* text)
{
    const int fd = open(BBPath(path).c_str(), O_WRONLY | O_SYNC);
    if (fd < 0) {
        RECORD_PZR_Log(-1, "\33[1m\33[31mWrite Fail:%s > %s\n\33[0m", text, path);
        return 1;
    }
    // Sends the characters alone, without terminator or newline; a target that needs a newline
    // must get it in text.
    const ssize_t n = write(fd, text, strlen(text));
    (void)n;
    close(fd);
    RECORD_PZR_Log(-1, "\33[1m\33[31mWrite OK:%s > %s\n\33[0m", text, path);
    return 1;
}

// Can be called without an earlier media set-up, which it then does itself. The order is fixed:
// media, then windows, which need its buffer counts, then the start of the preview.
int RECORD_PZR_PreviewStart(void)
{
    QUONTA_INFO* q = RecordGetInfo();
    // An existing set-up is kept as it is. Otherwise one is made for driving, with motion
    // detection, driver assistance and audio values at 0.
    if (recordMediaParam.channels == 0) {
        const uint8_t none[3] = {0, 0, 0};
        RECORD_PZR_MediaInit(1, RecordRearStatus(q), &q->fps, &q->resolution, &q->timelapse, &q->adasParam, 0, none, 0,
                             0);
    }
    SetDisplay(0);
    ZEVBB_PreviewStart(RECORD_PZR_Handle());
    return 0;
}
