/*
 * Watches rear cameras through status files and posts a UI message when one appears, disappears or
 * changes its picture width. Each camera has a thread, HD or D1, that takes a reference reading in
 * DetectionStart and then runs DetectionPass once per interval. ReadStatus returns the presence
 * decision and, as a side effect, stores the width in resolution_; currentResolution_ holds the
 * width last accepted, and the init values are the reference for the check after a power-on. The
 * threads share enabled_, power_ and interval_, so a change that one of them finds while
 * monitoring disables the driver for the others too.
 */
#include "rearcam.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app_device.h"
#include "app_ids.h"
#include "app_post.h"
#include "bbclock.h"
#include "board_io.h"

namespace {

const char kStars[] = "************************************************************";

// The first line of a text without its line end.
std::string FirstLine(const std::string& text)
{
    // Without a line end the search gives npos and the whole text is kept.
    return text.substr(0, text.find_first_of("\r\n"));
}

// A line of the TV decoder's status: its code and its keyword.
int D1Code(const std::string& line, std::string* word)
{
    *word = line.substr(0, line.find_first_of(" \t"));
    // The shortened keyword only serves the log; the code is taken from the line itself.
    if (word->size() > 15) word->resize(15);
    // Only the start of the line counts. PAL gives 0 just as NONE does, so a PAL signal is treated
    // as no camera, while other text gives kNoCode, meaning no answer.
    if (line.compare(0, 4, "NTSC") == 0) return 1;
    if (line.compare(0, 4, "NONE") == 0 || line.compare(0, 3, "PAL") == 0) return 0;
    return CRearCam::kNoCode;
}

// The picture width of a camera's status code; -1 for the codes without a
// picture.
struct CodeWidth {
    int code;
    int width;
};

// A listed width of -1 means a known code without a picture. That differs from a code that is not
// listed, which leaves the stored width as it was.
const CodeWidth kRearWidths[] = {
    {0, -1},   {1, -1},   {2, -1},    {9, -1},    {128, -1}, {3, 1280},  {4, 1280},
    {5, 1280}, {8, 1280}, {16, 1280}, {32, 1280}, {7, 1920}, {64, 1920},
};

// Kept apart from the rear table because the same code can mean different widths: 9 is 2560 here
// and -1 there, 4 is -1 here and 1280 there.
const CodeWidth kFrontWidths[] = {
    {0, -1},  {1, -1},  {2, -1},   {4, -1},   {5, -1},    {8, -1},
    {16, -1}, {32, -1}, {128, -1}, {7, 1920}, {64, 1920}, {9, 2560},
};

// False for a code the table does not know.
template <size_t N>
bool WidthOfCode(const CodeWidth (&table)[N], int code, int* width)
{
    for (const CodeWidth& c : table) {
        if (c.code == code) {
            *width = c.width;
            return true;
        }
    }
    return false;
}

// The -1 of a code without a picture fails this test, which turns such a code into the decision
// "no camera".
bool KnownWidth(int width)
{
    return width == 3840 || width == 2560 || width == 1920 || width == 1280 || width == 960 || width == 720;
}

}  // namespace

CRearCam::CRearCam(int id, const char* name)
{
    InitDriver(id, name, "BB_DEBUG_REARCAM");
    info_ = AppGetInfo();
    for (int ch = 0; ch < kChannels; ++ch) {
        connected_[ch] = 0;
        status_[ch] = 0;
        ready_[ch] = 0;
        bootWait_[ch] = 0;
        powerOnWait_[ch] = 0;
        resolution_[ch] = -1;
        currentResolution_[ch] = -1;
        firstCheckDone_[ch] = 0;
        initStatus_[ch] = 0;
        initResolution_[ch] = -1;
        recheck_[ch] = 0;
    }
}

CRearCam::~CRearCam()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    // The threads use this object and its hdArgs_, so they must be joined before the members go.
    StopThreads();
}

// Starts nothing: the detection threads come from StartHDThread and StartD1Thread.
int CRearCam::Create()
{
    return 0;
}

int CRearCam::Destroy()
{
    return 0;
}

void CRearCam::SetPower(int on)
{
    // The power file, or else the power line; no line is opened for it, so
    // without the file only the flags change.
    if (on) {
        if (power_.load()) {
            DrvDebug(0, ">>>>> rear camera already power on <<<<<\n");
            return;
        }
        BBWriteAttribute(REARCAM_POWER_PATH, "1");
        // Each ready channel first sits out this wait and is then checked in DetectionPass before
        // its monitoring resumes.
        for (auto& wait : powerOnWait_) wait = kPowerOnWaitMs;
        DrvDebug(0, "<<<<< REAR CAMERA POWER ON >>>>>\n");
        power_ = 1;
        return;
    }
    BBWriteAttribute(REARCAM_POWER_PATH, "0");
    // Cancels a wait in progress. With firstCheckDone_ set, the next power-on still refreshes the
    // state after its wait, but compares it with the reference only if RequestRecheck was called.
    for (int ch = 0; ch < kChannels; ++ch) {
        powerOnWait_[ch] = 0;
        firstCheckDone_[ch] = 1;
    }
    DrvDebug(0, "<<<<< REAR CAMERA POWER OFF >>>>>\n");
    power_ = 0;
}

// Starts no check by itself: the request stays set until the channel's next check after a power-on
// wait, which clears it.
void CRearCam::RequestRecheck()
{
    for (auto& request : recheck_) request = 1;
}

// For an unlisted code the stored width is kept and returned. If the channel was at 1280 and code
// 6 arrives, the result is still 1280 and ReadRearStatus goes on reporting a camera.
int CRearCam::SetRearResolution(int channel, int code)
{
    int width = -1;
    if (!WidthOfCode(kRearWidths, code, &width)) {
        DrvDebug(-1, "SetRearResolution[%d] Error. resolution value is not defined. %d\n", channel, code);
        return Get(resolution_, channel, -1);
    }
    Set(resolution_, channel, width);
    return width;
}

int CRearCam::SetFrontResolution(int channel, int code)
{
    int width = -1;
    if (!WidthOfCode(kFrontWidths, code, &width)) {
        DrvDebug(-1, "SetFrontResolution Error. resolution value is not defined. %d\n", code);
        return Get(resolution_, channel, -1);
    }
    Set(resolution_, channel, width);
    return width;
}

// Returns 1 for a camera with a known width. A 0 is ambiguous, and *code settles it: kNoCode means
// that no usable answer was read, so callers must not take it as a camera that went away.
int CRearCam::ReadRearStatus(int channel, int* code)
{
    if (code) *code = kNoCode;
    if (channel < 0 || channel >= kStatusFiles) return 0;
    std::string text;
    if (!BBReadFile(REARCAM_STATUS_PATH + std::to_string(channel), &text)) return 0;
    const std::string line = FirstLine(text);
    if (line.empty()) return 0;
    // The text is read as hexadecimal and cut to 8 bits: "40" gives 64, which is 1920 wide, and
    // "10" gives 16, which is 1280.
    const int value = int(std::strtol(line.c_str(), nullptr, 16) & 0xFF);
    DrvDebug(3, "Rear[%d] Status:%x(%s)\n", channel, value, line.c_str());
    if (code) *code = value;
    if (value == kNoCode) return 0;
    const int width = SetRearResolution(channel, value);
    // Codes such as 1, 2, 9 and 128 are reported as no answer, since they carry no picture; 0
    // stays a real "no camera".
    if (value != 0 && width == -1 && code) *code = kNoCode;
    return KnownWidth(width) ? 1 : 0;
}

// One file holds the state of both decoder lines, one per text line. "NTSC" followed by "NONE"
// gives the codes 1 and 0, and `line` picks between them. Unlike the HD reader, this one resets
// the stored width to -1 when the file cannot be read.
int CRearCam::ReadD1Status(int line, int channel, int* code)
{
    int codes[2] = {kNoCode, kNoCode};
    std::string words[2];
    std::string text;
    if (BBReadFile(REARCAM_D1_STATUS_PATH, &text)) {
        size_t at = 0;
        // A file with a single line leaves the second code at kNoCode.
        for (int k = 0; k < 2 && at < text.size(); ++k) {
            const size_t end = text.find('\n', at);
            std::string l = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!l.empty() && l.back() == '\r') l.pop_back();
            codes[k] = D1Code(l, &words[k]);
            at = end == std::string::npos ? text.size() : end + 1;
        }
    }
    DrvDebug(3, "D1 Rear. Ch0:%d(%s), Ch1:%d(%s)\n", codes[0], words[0].c_str(), codes[1], words[1].c_str());
    const int value = line == 0 || line == 1 ? codes[line] : kNoCode;
    if (code) *code = value;
    if (value == 1) {
        Set(resolution_, channel, 720);
        return 1;
    }
    Set(resolution_, channel, -1);
    return 0;
}

// For D1, d.line selects the text line and d.channel the table entry to update; for HD the channel
// serves as both.
int CRearCam::ReadStatus(const Detection& d, int* code)
{
    return d.d1 ? ReadD1Status(d.line, d.channel, code) : ReadRearStatus(d.channel, code);
}

void CRearCam::Post(int id, int channel)
{
    AppSendUiMsgParam(id, channel);
}

// False ends the thread before its first pass. Otherwise the reading becomes a provisional
// reference, which DetectionPass replaces at the first usable answer because ready_ is cleared
// here.
bool CRearCam::DetectionStart(Detection* d)
{
    const int ch = d->channel;
    if (d->d1) {
        DrvDebug(0, "start D1Thread[%d-%d]\n", d->line, ch);
    } else {
        DrvDebug(0, "start HDThread[%d]\n", ch);
    }
    // The decoder's fourth channel has no entry in the tables.
    if (ch < 0 || ch >= kChannels) return false;
    int code = kNoCode;
    const int result = ReadStatus(*d, &code);
    connected_[ch] = result;
    // Copied after ReadStatus, which has just refreshed resolution_.
    currentResolution_[ch] = resolution_[ch].load();
    if (d->d1) {
        bootWait_[ch] = 0;
    } else {
        DrvDebug(0, "HD cam detect wait. rearNo:%d, time:%d\n", ch, kBootWaitMs);
        bootWait_[ch] = kBootWaitMs;
    }
    ready_[ch] = 0;
    firstCheckDone_[ch] = 0;
    initStatus_[ch] = result;
    initResolution_[ch] = currentResolution_[ch].load();
    if (d->d1) {
        DrvDebug(0, "Support only D1 rear cam\n");
        DrvRed(0, "No:%d, reg:0x%x, decision:%d, resolution:%d, ready:%x\n", ch, code, result,
               currentResolution_[ch].load(), ready_[ch].load());
    } else {
        DrvDebug(0, "Support only HD rear cam\n");
        DrvRed(0, "rearNo:%d, reg:0x%x, decision:%d, resolution:%d, ready:%x\n", ch, code, result,
               currentResolution_[ch].load(), ready_[ch].load());
    }
    d->Restart(result);
    return true;
}

// The stages are ordered gates: a channel is not monitored until its boot wait is over, it has
// answered once and no power-on wait is left.
void CRearCam::DetectionPass(Detection* d)
{
    const int ch = d->channel;
    if (ch < 0 || ch >= kChannels) return;
    int code = kNoCode;

    // 1. An HD camera's boot: a status from 1 to 254 ends it at once.
    if (bootWait_[ch].load() > 0) {
        ReadStatus(*d, &code);
        if (code >= 1 && code <= 254) {
            bootWait_[ch] = 0;
        } else {
            // The wait shrinks by one interval per pass. With 1000 left and an interval of 500,
            // two passes store 500 and 0 and return; the third goes on.
            const int rest = bootWait_[ch].load() - interval_.load();
            if (rest >= 0) {
                bootWait_[ch] = rest;
                DrvDebug(3, "-----> REAR[%d] CAMERA BOOT WAIT:%d\n", ch, rest);
                return;
            }
            bootWait_[ch] = 0;
        }
    }

    // 2. The decoder's first answer makes the channel ready.
    if (!ready_[ch].load()) {
        const int result = ReadStatus(*d, &code);
        if (code == kNoCode) return;
        // interval_ is shared, so the first channel to become ready changes the pace of the other
        // threads as well.
        interval_ = kReadyIntervalMs;
        connected_[ch] = result;
        initStatus_[ch] = result;
        currentResolution_[ch] = resolution_[ch].load();
        initResolution_[ch] = resolution_[ch].load();
        ready_[ch] = 1;
        // The reference was taken just now, so a pending power-on check is dropped and monitoring
        // can follow in this same pass.
        powerOnWait_[ch] = 0;
        DrvDebug(0, "Rearcam[%d] Ready. reg:0x%x, decision:%d, resolution:%d, ready:%x\n", ch, code, result,
                 currentResolution_[ch].load(), ready_[ch].load());
        d->Restart(result);
    }

    // 3. After a power-on: the wait, then the first check against the
    // reference point.
    if (powerOnWait_[ch].load() > 0) {
        const int rest = powerOnWait_[ch].load() - interval_.load();
        // Unlike the boot wait, a rest of 0 does not cost another pass: the check runs at once.
        if (rest > 0) {
            powerOnWait_[ch] = rest;
            DrvDebug(3, "-----> REAR[%d] CAMERA POWER ON WAIT:%d\n", ch, rest);
            return;
        }
        powerOnWait_[ch] = 0;
        const int decision = ReadStatus(*d, &code) > 0 ? 1 : 0;
        currentResolution_[ch] = resolution_[ch].load();
        connected_[ch] = decision;
        DrvDebug(0, "Rear[%d] Check Start. value:%d, counter:%d, done:%d, resolution:%d\n", ch, decision, d->counter,
                 d->done, currentResolution_[ch].load());
        DrvDebug(0, "Rear[%d] initRearStatus:%d, initResolution:%d\n", ch, initStatus_[ch].load(),
                 initResolution_[ch].load());
        d->Restart(decision);
        if (!power_.load()) {
            firstCheckDone_[ch] = 1;
            DrvDebug(0, "Rearcam[%d] first check end. power off.\n", ch);
        } else if (!firstCheckDone_[ch].load() || recheck_[ch].load()) {
            firstCheckDone_[ch] = 1;
            recheck_[ch] = 0;
            // The width counts as well as the presence: a reference of 1 at 1280 against a reading
            // of 1 at 1920 fails and posts REAR_IN again. The new reading then becomes the
            // reference.
            if (decision == initStatus_[ch].load() && currentResolution_[ch].load() == initResolution_[ch].load()) {
                DrvDebug(0, "Rearcam[%d] first check is ok.\n", ch);
            } else {
                DrvDebug(0, "Rearcam[%d] first check is fail. re-config rearcam. value:%d, resolution:%d\n", ch,
                         decision, currentResolution_[ch].load());
                Post(decision == 1 ? APP_MSG_ID_UI_REAR_IN : APP_MSG_ID_UI_REAR_OUT, ch);
                initStatus_[ch] = decision;
                initResolution_[ch] = currentResolution_[ch].load();
            }
        }
        DrvDebug(3, "-----> REAR[%d] CAMERA POWER ON WAIT:%d\n", ch, 0);
        return;
    }

    // 4. Monitoring, while enabled and powered (an HD channel also waits
    // while the supervisor records an event).
    if (!enabled_.load() || !power_.load()) return;
    if (!d->d1 && info_ && info_->eventStatus != 0) return;
    const int decision = ReadStatus(*d, &code) > 0 ? 1 : 0;
    const int previous = d->previous;
    // Without a usable code nothing changes, so a status that cannot be read for a moment does not
    // count as a removal.
    if (code != kNoCode) {
        status_[ch] = decision;
        if (decision == previous) {
            d->counter = 0;
            const int current = currentResolution_[ch].load();
            const int now = resolution_[ch].load();
            // Compares the accepted width with the one just read, for example 1280 against 1920. A
            // current width of -1 is skipped, as there is nothing to compare with.
            if (decision == 1 && current >= 0 && current != now) {
                DrvDebug(-1, "%s\n", kStars);
                DrvDebug(-1, " Rear[%d] resolution is diffrent(old %d != new %d). What??? \n", ch, current, now);
                DrvDebug(-1, "%s\n", kStars);
                DrvEvent(-1, "[EVENT] REAR[%d] - Change", ch);
                Post(APP_MSG_ID_UI_REAR_DIFFERENT, ch);
                Disable();
            }
        } else if (decision == 1) {
            CameraChanged(d, 1);
        } else {
            // Adds up the time without a camera. At an interval of 500 the counter goes from 0 to
            // 500, so the first pass without a camera already reports it.
            d->counter += interval_.load();
            if (d->counter > 0) CameraChanged(d, 0);
        }
    }
    if (d->d1) {
        DrvDebug(3, "No : %d, reg : %x, rear : %d => %d\n", ch, code, previous, decision);
    } else {
        DrvDebug(3, "No : %d, reg : %x, rear : %d => %d rearDone = %d counter = %d connected = %d\n", ch, code,
                 previous, decision, d->done, d->counter, connected_[ch].load());
    }
}

// Makes the new state the reference for both monitoring and the power-on check. The fields are
// stored before the message is posted, so its receiver finds the new state; Disable then ends
// monitoring until the driver is enabled again.
void CRearCam::CameraChanged(Detection* d, int camera)
{
    const int ch = d->channel;
    connected_[ch] = camera;
    DrvEvent(-1, "[EVENT] REAR[%d] - %s", ch, camera ? "IN" : "OUT");
    currentResolution_[ch] = resolution_[ch].load();
    initResolution_[ch] = resolution_[ch].load();
    initStatus_[ch] = camera;
    d->previous = camera;
    d->counter = 0;
    Post(camera ? APP_MSG_ID_UI_REAR_IN : APP_MSG_ID_UI_REAR_OUT, ch);
    Disable();
}

// `d` is the thread's own copy, so its counter and previous state need no lock.
void CRearCam::RunDetection(Detection d)
{
    if (DetectionStart(&d)) {
        uint64_t last = Clock_GetSystemElapseMSEC();
        while (running_.load()) {
            // The interval is loaded for each cycle, so a change made during a pass applies from
            // the next wait.
            if (!WaitNextCycle(&last, interval_.load())) break;
            DetectionPass(&d);
        }
    }
    if (d.d1) {
        DrvDebug(2, "end D1Thread[%d-%d]\n", d.line, d.channel);
    } else {
        DrvDebug(2, "end HDThread[%d]\n", d.channel);
    }
}

void* CRearCam::HDThreadMain(void* arg)
{
    HDArg* a = static_cast<HDArg*>(arg);
    std::printf("[RearCam Driver] HDThreadMain(%d)\n", a->channel);
    std::fflush(stdout);
    Detection d;
    d.channel = a->channel;
    a->cam->RunDetection(d);
    return nullptr;
}

// A thread entry receives a single pointer, used here for the object; line and channel are
// therefore fixed by having one entry function per pair.
void* CRearCam::RunD1(void* self, const char* entry, int line, int channel)
{
    std::printf("[RearCam Driver] %s\n", entry);
    std::fflush(stdout);
    Detection d;
    d.d1 = true;
    d.line = line;
    d.channel = channel;
    static_cast<CRearCam*>(self)->RunDetection(d);
    return nullptr;
}

void* CRearCam::D1_0_0ThreadMain(void* self)
{
    return RunD1(self, "D1_0_0ThreadMain", 0, 0);
}

void* CRearCam::D1_0_1ThreadMain(void* self)
{
    return RunD1(self, "D1_0_1ThreadMain", 0, 1);
}

void* CRearCam::D1_1_0ThreadMain(void* self)
{
    return RunD1(self, "D1_1_0ThreadMain", 1, 0);
}

void* CRearCam::D1_1_1ThreadMain(void* self)
{
    return RunD1(self, "D1_1_1ThreadMain", 1, 1);
}

int CRearCam::StartThreadOn(void* (*entry)(void*), void* arg)
{
    if (threadCount_ >= kMaxThreads) return -1;
    // Must come before pthread_create, because RunDetection leaves its loop as soon as it finds
    // running_ at 0.
    MarkRunning();
    const int rc = pthread_create(&threads_[threadCount_], nullptr, entry, arg);
    if (rc == 0) {
        DrvDebug(0, "thread - create ok : pid - %d, tid - %ld\n", 0, long(threads_[threadCount_]));
        ++threadCount_;
    } else {
        DrvDebug(-1, "thread - create error:%d(%s)\n", rc, std::strerror(rc));
        // Only with no other thread started; otherwise the failure would stop the threads already
        // at work.
        if (threadCount_ == 0) running_ = 0;
    }
    return rc;
}

int CRearCam::StartHDThread(int channel)
{
    if (channel < 0 || channel >= kStatusFiles) return -1;
    // The argument lives in the object, not on this stack, because the new thread may read it
    // after this call has returned.
    hdArgs_[channel] = HDArg{this, channel};
    return StartThreadOn(&CRearCam::HDThreadMain, &hdArgs_[channel]);
}

int CRearCam::StartD1Thread(int line, int channel)
{
    void* (*entries[2][2])(void*) = {{&D1_0_0ThreadMain, &D1_0_1ThreadMain}, {&D1_1_0ThreadMain, &D1_1_1ThreadMain}};
    if (line < 0 || line > 1 || channel < 0 || channel > 1) return -1;
    return StartThreadOn(entries[line][channel], this);
}

// Does nothing when no thread was started or after an earlier stop.
void CRearCam::StopThreads()
{
    if (threadCount_ == 0) return;
    {
        // The flags change under the lock so that a thread about to wait on cond_ cannot miss the
        // wake-up. The lock is released before the joins, since a woken thread needs it to go on.
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = 0;
        enabled_ = 0;
    }
    cond_.notify_all();
    for (int i = 0; i < threadCount_; ++i) pthread_join(threads_[i], nullptr);
    threadCount_ = 0;
    DrvDebug(2, "thread - destroy\n");
}
