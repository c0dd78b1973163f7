// CPU cost of the host media pipeline per recorded minute at its default
// size: one channel with the overlay text, continuous files of one minute,
// encoded on the media clock (as fast as the host can), in a scratch root.
//   media_bench [SECONDS] [--realtime]   (default 60 s of media)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bbroot.h"
#include "zevbb.h"
#include "zevbb_host.h"

namespace {

// Host folder standing in for the unit's file system root. Main sets it before the pipeline
// starts, and the names given to the pipeline leave it out, so host calls such as unlink must put
// it in front themselves.
std::string root;
// Raised before use, so the first name ends in _1 and no two names match even when type and
// channel repeat.
int files = 0;

void NameCb(void*, int channel, int type, const struct tm*, char* out)
{
    snprintf(out, ZEVBB_NAME_MAX, "/mnt/mmc/bench_%d_%d_%d.tmp", type, channel, ++files);
}

int DoneCb(void*, int, const char* name, int, int)
{
    // Deleting each finished file keeps a long run from filling /tmp and leaves the folder empty,
    // which the rmdir calls at the end need.
    unlink((root + name).c_str());
    return 0;
}

void Overlay(char* buf, int size, int rear)
{
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    snprintf(buf, size, " [ORBELIN K47-R9M_1CH V1.12] %04d/%02d/%02d %02d:%02d:%02d %c 45'C 12.4V 060KM/H ",
             t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, rear ? 'R' : 'F');
}

double Seconds(clockid_t clock)
{
    struct timespec ts;
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 60;
    bool realtime = false;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--realtime") == 0)
            realtime = true;
        else
            seconds = atoi(argv[i]) > 0 ? atoi(argv[i]) : seconds;
    }
    char tmpl[] = "/tmp/media_bench.XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    root = tmpl;
    BBSetRoot(root);
    mkdir((root + "/mnt").c_str(), 0755);
    mkdir((root + "/mnt/mmc").c_str(), 0755);
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    // Without this font the run goes on with the overlay off, and the report says so, since the
    // cost is then not comparable.
    const bool text = access(font, R_OK) == 0;

    // The defaults are filled in first so that only the clock is changed, and the options are set
    // before the pipeline is created. The report prints its size and frame rate from here, not
    // from the channel settings below.
    ZEVBB_HOST_OPTIONS o;
    ZEVBB_HostDefaultOptions(&o);
    o.realtime = realtime ? 1 : 0;
    ZEVBB_HostSetOptions(&o);
    ZEVBB_CONFIG config{};
    ZEVBB_HANDLE h = ZEVBB_Init(&config);
    if (!h) {
        fprintf(stderr, "media_bench: the pipeline did not initialise (no H.264 encoder?)\n");
        return 1;
    }
    ZEVBB_MEDIA_PARAM media{};
    media.valid = 1;
    media.channels = 1;
    ZEVBB_VIDEO_PARAM& v = media.vparam[0];
    v.capWidth = v.encWidth = 1920;
    v.capHeight = v.encHeight = 1080;
    v.capFps = 30;
    v.gop = 30;
    v.bitrate = 7000000;
    v.textoverlay = text ? 1 : 0;
    v.overlayCallback = Overlay;
    if (text) snprintf(media.osd[0].font, sizeof(media.osd[0].font), "%s", font);
    media.osd[0].size = 20;
    media.osd[0].ypos = 1080 - 24;
    ZEVBB_SetMedia(h, &media);

    ZEVBB_RECORD_PARAM p{};
    ZEVBB_STORAGE& s = p.storage[0];
    s.enable = 1;
    s.rtype = ZEVBB_RTYPE_INF;
    s.startrtype = ZEVBB_RTYPE_INF;
    s.infdur = 60000;
    for (int i = 0; i < 4; ++i) {
        s.getVideoName[i] = NameCb;
        s.recDone[i] = DoneCb;
    }
    // Both clocks start after the setup and are read again after the stop, so the figures leave
    // out initialisation but include finishing the last file.
    const double wall0 = Seconds(CLOCK_MONOTONIC), cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    if (ZEVBB_Start(h, &p, 0, "H264") != 0) {
        fprintf(stderr, "media_bench: the pipeline did not start\n");
        return 1;
    }
    // For 60 s this asks for 60000 ms of media and passes 120000 as the limit.
    ZEVBB_HostWaitMedia(h, static_cast<int64_t>(seconds) * 1000, (seconds + 60) * 1000);
    ZEVBB_HOST_STATS st;
    ZEVBB_Stop(h, 0);
    // Read after the stop, so the totals are final, and before the handle is released.
    ZEVBB_HostGetStats(h, &st);
    const double wall = Seconds(CLOCK_MONOTONIC) - wall0, cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    ZEVBB_Deinit(h);
    // The costs are divided by the media time really recorded, not by the time asked for, so a
    // shorter recording still gives a per-minute figure.
    const double minutes = st.mediaMs / 60000.0;
    const double threadPerMin = st.threadCpuNs / 1e9 / minutes;
    printf("media pipeline: %dx%d @ %d fps, overlay text %s, %s clock\n", o.width, o.height, o.fps, text ? "on" : "off",
           realtime ? "wall" : "media");
    printf("  recorded %.1f s of video (%lld frames, %lld bytes, %lld file(s)) in %.2f s wall\n", st.mediaMs / 1000.0,
           static_cast<long long>(st.frames), static_cast<long long>(st.bytesWritten),
           static_cast<long long>(st.filesFinished), wall);
    // For example, 1.2 s of thread CPU for one recorded minute is 1.2 / 60, or 2.00 % of a core.
    printf("  capture thread CPU: %.3f s per recorded minute (%.2f %% of one core in real time)\n", threadPerMin,
           threadPerMin / 60.0 * 100.0);
    printf("  process CPU:        %.3f s per recorded minute\n", cpu / minutes);
    // Bytes to kbit/s: 52500000 bytes over 60 s give 7000.
    printf("  bitrate: %.0f kbit/s\n", st.bytesWritten * 8.0 / (st.mediaMs / 1000.0) / 1000.0);
    // The files were removed as they finished; only the scratch folders remain.
    rmdir((root + "/mnt/mmc").c_str());
    // Innermost folder first, because rmdir removes only empty folders.
    rmdir((root + "/mnt").c_str());
    rmdir(root.c_str());
    return 0;
}
