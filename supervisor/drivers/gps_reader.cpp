// The GPS driver's threads: the reader on the serial port with the u-blox
// configuration it writes after each power-on, and the replay of a file of
// sentences from the card. Nothing in this program starts them.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "app_ids.h"
#include "app_post.h"
#include "bbclock.h"
#include "bbroot.h"
#include "driver_replay.h"
#include "gps.h"
#include "serial_port.h"

namespace {

constexpr int kDrainMs = 100;

// A UBX frame: sync 0xB5 0x62, class, id, little-endian length, payload and
// the 8-bit Fletcher checksum over class to payload.
int UbxFrame(uint8_t cls, uint8_t id, const uint8_t* payload, uint16_t length, uint8_t* out)
{
    out[0] = 0xB5;
    out[1] = 0x62;
    out[2] = cls;
    out[3] = id;
    out[4] = uint8_t(length & 0xFF);
    out[5] = uint8_t(length >> 8);
    std::memcpy(out + 6, payload, length);
    uint8_t a = 0, b = 0;
    for (int i = 2; i < 6 + length; ++i) {
        a = uint8_t(a + out[i]);
        b = uint8_t(b + a);
    }
    out[6 + length] = a;
    out[7 + length] = b;
    return 8 + length;
}

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v & 0xFF);
    p[1] = uint8_t(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// UBX-CFG-NAVX5, version 2: AssistNow Autonomous on.
int NavX5Frame(uint8_t* out)
{
    uint8_t p[40] = {};
    Put16(p + 0, 2);       // version
    Put16(p + 2, 0x664C);  // mask1: min/max SVs, min C/N0, initial 3D fix, week rollover, ack aiding, PPP, AOP
    Put32(p + 4, 0xC0);    // mask2: ADR, signal attenuation compensation
    p[10] = 3;             // minSVs
    p[11] = 32;            // maxSVs
    p[12] = 6;             // minCNO
    p[14] = 0;             // iniFix3D
    p[17] = 0;             // ackAiding
    Put16(p + 18, 1867);   // wknRollover
    p[20] = 0;             // sigAttenCompMode
    p[26] = 0;             // usePPP
    p[27] = 1;             // aopCfg: AssistNow Autonomous
    Put16(p + 30, 100);    // aopOrbMaxErr
    p[39] = 0;             // useAdr
    return UbxFrame(0x06, 0x23, p, sizeof p, out);
}

// UBX-CFG-CFG: save every section to battery-backed RAM and flash.
int CfgFrame(uint8_t* out)
{
    uint8_t p[13] = {};
    Put32(p + 0, 0);       // clearMask
    Put32(p + 4, 0xFFFF);  // saveMask
    Put32(p + 8, 0);       // loadMask
    p[12] = 0x03;          // deviceMask: BBR and flash
    return UbxFrame(0x06, 0x09, p, sizeof p, out);
}

}  // namespace

void CGps::SendAgpsCommands(int fd)
{
    uint8_t navx5[48];
    uint8_t cfg[21];
    const int navx5Length = NavX5Frame(navx5);
    const int cfgLength = CfgFrame(cfg);
    const struct {
        const uint8_t* frame;
        int length;
    } frames[2] = {{navx5, navx5Length}, {cfg, cfgLength}};
    for (int f = 0; f < 2; ++f) {
        for (int copy = 0; copy < 2; ++copy) {
            const ssize_t n = SerialWrite(fd, frames[f].frame, size_t(frames[f].length));
            DrvDebug(-1, "AGPS CMD%d %s CMD send %s:%d\n", f + 1, copy == 0 ? "1st" : "2nd",
                     n == frames[f].length ? "OK" : "FAIL", int(n));
        }
    }
    agpsPending_ = 0;
}

int CGps::StartReader()
{
    if (threadCreate_ == 0) return 0;  // already running
    wake_.Drain();
    running_ = 1;
    if (StartThread(&CGps::ThreadEntry) != 0) {
        running_ = 0;
        return 0;
    }
    return 1;
}

int CGps::StartReplay()
{
    if (replay_.running.load()) return 0;
    replay_.Join();
    // The replay's waits end with the driver's running flag.
    if (!running_.load()) running_ = 1;
    const int rc = replay_.Start<CGps, &CGps::SimulationThread>(this);
    if (rc != 0) {
        DrvDebug(-1, "simulation thread - create error:%d(%s)\n", rc, std::strerror(rc));
        return 0;
    }
    return 1;
}

int CGps::Destroy()
{
    if (running_.load()) {
        wake_.Signal();
        StopThread();
    }
    DriverStopReplay(this, replay_, 2);
    return 1;
}

int CGps::StopSimulation()
{
    return DriverStopReplay(this, replay_, 0) ? 1 : 0;
}

void CGps::ResetReaderState()
{
    ClearFix();
    std::memset(&satellites_, 0, sizeof satellites_);
    tpsSeen_ = 0;
    ClearCo2Info();
    noData_ = 0;
    connectCount_ = 0;
    std::memset(readBuffer_, 0, GPS_BUFFER_SIZE);
    std::memset(sentenceBuffer_, 0, GPS_BUFFER_SIZE);
}

void CGps::PowerOffStep()
{
    if (status_.load() != 0) {
        DrvDebug(0, "GPS Power off. GPS status is not none yet. Set GPS status None.\n");
        stateChangeTime_ = Clock_GetSystemTime();
        ClearFix();
        timeSynced_ = 0;
        noData_ = 0;
        connectCount_ = 0;
        Event(40, "[EVENT] GPS Disconnect(Power Off). %d %d\n", status_.load(), noData_.load());
        AppSendUiMsg(APP_MSG_ID_UI_GPS_POWEROFF);
    }
    if (co2State_.load() != 0) {
        DrvDebug(0, "CO2 sensor Power off. CO2 sensor status is not none yet. Set CO2 sensor status None.\n");
        tpsSeen_ = 0;
        noData_ = 0;
        ClearCo2Info();
        Event(40, "[EVENT] CO2 sensor Disconn.(Power Off) %d %d\n", status_.load(), noData_.load());
        AppSendUiMsg(APP_MSG_ID_UI_CO2_SENSOR_POWEROFF);
    }
}

void CGps::DrainPort(int fd, const char* timeoutText, const char* droppedText)
{
    short revents = 0;
    if (SerialPoll(fd, POLLIN | POLLPRI, kDrainMs, &revents, wake_.Fd()) <= 0) {
        DrvDebug(4, "%s", timeoutText);
        return;
    }
    const ssize_t n = (revents & (POLLIN | POLLPRI)) ? SerialRead(fd, readBuffer_, GPS_BUFFER_SIZE - 1) : -1;
    if (n > 0) {
        DrvDebug(4, droppedText, int(n));
    } else {
        // A port that reports an error condition without data would
        // otherwise be polled again at once.
        SleepPoll(kDrainMs);
    }
}

void CGps::ThreadBody()
{
    const int fd = SerialOpen(GPS_PORT_PATH, O_RDWR);
    if (fd < 0) {
        DrvDebug(-1, "device open failed. (%s)\n", GPS_PORT_PATH);
    } else {
        // The line is used as the port presents it.
        struct termios line;
        SerialGetAttr(fd, &line);
    }
    DrvDebug(0, "start Thread\n");
    ResetReaderState();

    while (running_.load()) {
        if (enabled_.load() && power_.load()) {
            short revents = 0;
            const int r = SerialPoll(fd, POLLIN | POLLPRI, pollInterval_, &revents, wake_.Fd());
            if (!running_.load()) break;
            if (r < 0) {
                DrvDebug(-1, "poller error.\n");
                SleepPoll(pollInterval_);
            } else if (r == 0) {
                ParseData(0, nullptr, 0);
            } else {
                bool pause = false;
                if (revents & (POLLIN | POLLPRI)) {
                    // At most 4095 bytes, so that the text always ends.
                    std::memset(readBuffer_, 0, GPS_BUFFER_SIZE);
                    const ssize_t n = SerialRead(fd, readBuffer_, GPS_BUFFER_SIZE - 1);
                    if (n < 0) {
                        DrvDebug(-1, "gps data read failed.\n");
                        pause = true;
                    } else if (n == 0) {
                        DrvDebug(-1, "gps data read length is 0.\n");
                        pause = true;
                    } else {
                        noData_ = 0;
                        if (readBuffer_[0] == '$') DrvDebug(4, "gps - %s\n", readBuffer_);
                        ParseData(1, readBuffer_, int(n));
                    }
                }
                if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
                    DrvDebug(-1, "gps event error.\n");
                    pause = true;
                }
                // A port in an error state (its peer gone) is not polled in
                // a busy loop.
                if (pause) SleepPoll(pollInterval_);
            }
            if (status_.load() > 0 && agpsPending_.load()) SendAgpsCommands(fd);
        } else if (enabled_.load()) {
            PowerOffStep();
            DrainPort(fd, "GPS Power Off. data is not received. timeout.\n",
                      "GPS Power Off. But data is received. length:%d\n");
        } else {
            DrainPort(fd, "GPS Thread Disable. data is not received. timeout.\n",
                      "GPS Thread Disable. But data is received. length:%d\n");
            SleepPoll(pollInterval_);
        }
    }
    SerialClose(fd);
    DrvDebug(2, "end Thread\n");
}

void CGps::SimulationThread()
{
    DriverReplayFile file(this, GPS_REPLAY_DIR, GPS_REPLAY_FOLDER, GPS_REPLAY_FILE);
    if (!file.Open(replay_)) return;
    // A running reader now drops what the port delivers: one feeder only.
    enabled_ = 0;

    // Each wait ends the thread at once when the driver stops.
    auto wait = [this](int ms) {
        clock_->Pause(ms, running_);
        return running_.load() != 0;
    };
    char line[1024];
    while (replay_.running.load()) {
        if (!power_.load()) {
            ParseData(0, nullptr, 0);
            if (!wait(1000)) return;
            continue;
        }
        if (!file.Next(line, sizeof line, clock_, running_)) {
            if (running_.load()) replay_.running = 0;
            return;
        }
        noData_ = 0;
        const int rmc = ParseData(1, line, int(std::strlen(line)));
        if (!wait(rmc == 1 ? 1000 : 10)) return;
    }
    DrvDebug(2, "end ongps debug Thread\n");
}
