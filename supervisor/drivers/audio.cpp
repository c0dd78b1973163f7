/*
 * Plays numbered WAV files with the aplay tool. Entries wait in AudioQueue, and the worker thread
 * of CAudio takes them from the front, while DirectPlay and DirectPlay2 play on the caller's
 * thread. Both ways claim the player by moving playStatus_ away from 0 with a compare-exchange, so
 * they take turns. RunPlayer blocks until the tool ends and keeps its pid under playerLock_ for
 * PlayStop. The wait calls poll the queue and the status.
 */
#include "audio.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "battery.h"
#include "bbclock.h"
#include "board_io.h"
#include "cmd_runner.h"
#include "driver_manager.h"
#include "process.h"
#include "speaker.h"

namespace {

const char kPlayer[] = "/usr/bin/aplay";
constexpr int kWaitStopMs = 30000;
constexpr int kWaitPlayMs = 200;
constexpr int kSoundIds = 126;

// Fills unused slots and is also what Pop returns from an empty queue; PlayEntry ignores it
// because of the negative id.
const AudioQueueEntry kFreeEntry = {-1, -1, -1, 0};

uint64_t NowMs()
{
    return Clock_GetSystemElapseMSEC();
}

// Looks at `done` every `stepMs` until it holds (true) or `timeoutMs` have
// passed (false).
template <class Done>
bool PollUntil(Done done, int timeoutMs, int stepMs)
{
    // The condition is tested before the clock, so one that already holds returns at once, and one
    // that comes true during the last sleep still counts.
    const uint64_t start = NowMs();
    for (;;) {
        if (done()) return true;
        if (NowMs() - start >= uint64_t(timeoutMs)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
}

// Turn-off and the power-off ring play in the shell's form of the command.
bool ShellForm(int id)
{
    return id == 1 || id == 50;
}

}  // namespace

// ------------------------------------------------------------ queue

AudioQueue::AudioQueue(CDriverBase* log) : log_(log)
{
    ClearLocked();
}

AudioQueue::~AudioQueue() = default;

void AudioQueue::ClearLocked()
{
    count_ = 0;
    for (AudioQueueEntry& e : entries_) e = kFreeEntry;
}

// Needs lock_ held and an index below count_. The later entries move down one place, which keeps
// their order and leaves no gap.
void AudioQueue::RemoveAtLocked(int index)
{
    for (int i = index; i + 1 < count_; ++i) entries_[i] = entries_[i + 1];
    entries_[count_ - 1] = kFreeEntry;
    --count_;
}

// Appends the ids of the record that are not -1, each as an entry of its own with the record's
// volume, and returns the new length.
int AudioQueue::Push(const SoundRecord& record)
{
    int count;
    {
        std::lock_guard<std::mutex> lock(lock_);
        log_->DrvDebug(3, "[QUEUE] Push Start\n");
        for (int32_t id : {record.id1, record.id2, record.id3}) {
            if (id == -1) continue;
            if (count_ == kSize) {
                // The oldest entry makes room. This is decided per id, so one record of three ids
                // can push out three entries.
                RemoveAtLocked(0);
                log_->DrvDebug(-1, "[QUEUE] Queue Overflow - top:%d, id:%d, volume:%d\n", count_, record.id1,
                               record.volume);
            }
            entries_[count_++] = {id, -1, -1, record.volume};
            log_->DrvDebug(3, "[QUEUE] Push - top:%d, id:%d, volume:%d\n", count_, id, record.volume);
        }
        count = count_;
    }
    // Notified after the lock is released, so the woken worker need not wait for it.
    queued_.notify_all();
    return count;
}

int AudioQueue::HighPriorityPush(const SoundRecord& record)
{
    int count;
    {
        std::lock_guard<std::mutex> lock(lock_);
        log_->DrvDebug(3, "[QUEUE] HighPriorityPush Start\n");
        // Taken back to front because each id goes in at slot 0: for ids 5, 6 and -1, first 6 and
        // then 5 is inserted, and the queue starts with 5, 6.
        for (int32_t id : {record.id3, record.id2, record.id1}) {
            if (id == -1) continue;
            // With a full queue the newest entry falls off the end.
            const int last = count_ < kSize ? count_ : kSize - 1;
            for (int i = last; i > 0; --i) entries_[i] = entries_[i - 1];
            entries_[0] = {id, -1, -1, record.volume};
            if (count_ < kSize) ++count_;
            log_->DrvDebug(3, "[QUEUE] HighPriorityPush - top:%d, id:%d, volume:%d\n", count_, id, record.volume);
        }
        count = count_;
    }
    queued_.notify_all();
    return count;
}

AudioQueueEntry AudioQueue::Pop()
{
    std::lock_guard<std::mutex> lock(lock_);
    log_->DrvDebug(4, "[QUEUE] Pop Start\n");
    if (count_ == 0) {
        log_->DrvDebug(4, "[QUEUE] Pop End\n");
        return kFreeEntry;
    }
    const AudioQueueEntry head = entries_[0];
    RemoveAtLocked(0);
    log_->DrvDebug(4, "[QUEUE] Pop - top:%d, id:%d, volume:%d\n", count_, head.id, head.volume);
    return head;
}

// False for an empty queue, which the delete calls report as -1.
bool AudioQueue::BeginDeleteLocked(const char* what)
{
    log_->DrvDebug(3, "[QUEUE] %s Start. top:%d\n", what, count_);
    if (count_ != 0) return true;
    log_->DrvDebug(3, "[QUEUE] %s End\n", what);
    return false;
}

void AudioQueue::RemoveIdsLocked(int low, int high)
{
    // Runs backwards because a removal moves later entries down; going forwards would skip the one
    // that follows. Both bounds are included.
    for (int i = count_ - 1; i >= 0; --i)
        if (entries_[i].id >= low && entries_[i].id <= high) RemoveAtLocked(i);
}

// Removes just the first entry with id1; id2 and id3 are not looked at. The result is 1 even when
// nothing matched.
int AudioQueue::Delete(const SoundRecord& record)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (!BeginDeleteLocked("Delete")) return -1;
    for (int i = 0; i < count_; ++i) {
        if (entries_[i].id == record.id1) {
            RemoveAtLocked(i);
            break;
        }
    }
    log_->DrvDebug(3, "[QUEUE] Delete - top:%d, id:%d, volume:%d\n", count_, record.id1, record.volume);
    return 1;
}

int AudioQueue::DeleteAll(const SoundRecord& record)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (!BeginDeleteLocked("Delete All")) return -1;
    RemoveIdsLocked(record.id1, record.id1);
    log_->DrvDebug(3, "[QUEUE] Delete All - top:%d, id:%d, volume:%d\n", count_, record.id1, record.volume);
    return 1;
}

int AudioQueue::DeleteRange(const SoundRecord& low, const SoundRecord& high)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (!BeginDeleteLocked("DeleteRange")) return -1;
    RemoveIdsLocked(low.id1, high.id1);
    log_->DrvDebug(3, "[QUEUE] DeleteRange - top:%d, id:%d~%d\n", count_, low.id1, high.id1);
    return 1;
}

void AudioQueue::Clear()
{
    std::lock_guard<std::mutex> lock(lock_);
    log_->DrvDebug(3, "[QUEUE] Clear Start\n");
    ClearLocked();
    log_->DrvDebug(3, "[QUEUE] Clear End\n");
}

int AudioQueue::Count()
{
    std::lock_guard<std::mutex> lock(lock_);
    return count_;
}

void AudioQueue::Dump()
{
    std::lock_guard<std::mutex> lock(lock_);
    if (count_ == 0) log_->DrvDebug(0, "[QUEUE] empty\n");
    for (int i = 0; i < count_; ++i)
        log_->DrvDebug(0, "[QUEUE] [%d/%d]th id:%d, volume:%d\n", i, count_, entries_[i].id, entries_[i].volume);
}

std::vector<int> AudioQueue::Ids()
{
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<int> ids;
    for (int i = 0; i < count_; ++i) ids.push_back(entries_[i].id);
    return ids;
}

bool AudioQueue::WaitQueued(int ms)
{
    std::unique_lock<std::mutex> lock(lock_);
    if (count_ > 0) return true;
    // One wait without a loop: a wake-up that brings no entry returns false, and the thread then
    // looks at running_ before it waits again.
    queued_.wait_for(lock, std::chrono::milliseconds(ms));
    return count_ > 0;
}

// ------------------------------------------------------------ driver

CAudio::CAudio(int id, CSpeaker* speaker, const char* name) : speaker_(speaker), queue_(this)
{
    SetIdentity(id, name, "BB_DEBUG_AUDIO");
    playStatus_ = 0;
    playId_ = -1;
    powerOff_ = 0;
    playEnable_ = 1;
    DrvDebug(0, "%s, ID:%d, Dbg:%d\n", name_ ? name_ : "", id_, debugLevel_);
    // The queue is empty from its construction on.
    DrvDebug(3, "[QUEUE] Init Start\n");
    DrvDebug(3, "[QUEUE] Init End\n");
    // Comes last because the new thread starts reading the fields set above.
    Create();
}

CAudio::~CAudio()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    if (running_.load()) Destroy();
    DrvDebug(3, "[QUEUE] Deinit Start\n");
    queue_.Clear();
    DrvDebug(3, "[QUEUE] Deinit End\n");
}

int CAudio::Create()
{
    wait_ = 2;
    // Set before the start, or the thread could find 0 at its first look and leave. A failed start
    // puts it back, so the destructor has no thread to stop.
    running_ = 1;
    const int rc = StartThread(&CAudio::ThreadEntry);
    if (rc != 0) running_ = 0;
    return rc;
}

int CAudio::Destroy()
{
    StopThread();
    return 0;
}

void CAudio::ThreadBody()
{
    // Sounds play whether the driver is enabled or not; a stop ends the
    // thread once the queue has run dry.
    for (;;) {
        // wait_ is in milliseconds and also limits how late an idle thread notices a stop.
        if (!queue_.WaitQueued(wait_.load())) {
            if (!running_.load()) break;
            continue;
        }
        DrvDebug(4, "run Audio Thread\n");
        // A direct play holds the player; the queue waits for it. Taking
        // the status before the entry leaves no moment in which the sound
        // is neither queued nor playing.
        int idle = 0;
        // 0 is idle, 2 is claimed but not yet playing, and 1 is playing, which the shell form sets
        // just before the start.
        if (!playStatus_.compare_exchange_strong(idle, 2)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // The queue may have been emptied since the wait; Pop then gives the free entry and
        // nothing is played.
        PlayEntry(queue_.Pop());
        playStatus_ = 0;
        wait_ = 2;
    }
    DrvDebug(2, "end Thread\n");
}

void CAudio::PlayEntry(const AudioQueueEntry& entry)
{
    // Covers the free entry and muted sounds, both dropped without a log line.
    if (entry.id < 0 || entry.volume <= 0) return;
    const char* path = GetSoundPath(entry.id);
    if (!path || !*path || !BBFileExists(path)) {
        DrvDebug(-1, "File is not exist. ID:%d, volume:%d, path:%s\n", entry.id, entry.volume, path ? path : "");
        return;
    }
    playId_ = entry.id;
    // A positive result is remembered so that the speaker is muted again after the sound.
    const int mute = speaker_ ? speaker_->SetTempVolume(entry.volume) : 0;
    playStatus_ = 2;
    RunPlayer(entry.id, entry.volume, path, ShellForm(entry.id));
    if (mute > 0 && speaker_) speaker_->TempMute();
}

// Blocks until the player ends; the caller must have claimed playStatus_ before. True means the
// player ran, whatever its exit status, and false that it could not be started. The shell form
// also leaves out the Play and Stop log lines.
bool CAudio::RunPlayer(int id, int volume, const std::string& path, bool shellForm)
{
    const std::vector<std::string> argv = shellForm ? std::vector<std::string>{"aplay", "-t", "wav", path}
                                                    : std::vector<std::string>{"aplay", "-twav", path};
    if (shellForm) playStatus_ = 1;
    int err = 0;
    pid_t pid;
    {
        // The start and the storing of the pid share one lock, so PlayStop cannot slip in between
        // and miss a player that is already running.
        std::lock_guard<std::mutex> lock(playerLock_);
        pid = BBStartTool(kPlayer, argv, &err);
        if (pid > 0) playerPid_ = pid;
    }
    if (pid <= 0) {
        // Nothing was played.
        DrvDebug(-1, "fork error. pid:%d, error:%d(%s)\n", int(pid), err, std::strerror(err));
        playStatus_ = 0;
        playId_ = -1;
        return false;
    }
    if (!shellForm) {
        playStatus_ = 1;
        DrvDebug(1, "Play : aplay -v -t wav %s\n", path.c_str());
    }
    // Waits for the end without reaping: until the pid is cleared under the
    // lock, PlayStop may still signal it.
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    // A signal that interrupts the wait does not end the sound, hence the retry on EINTR.
    while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {}
    {
        // Reaping and clearing happen under one lock. PlayStop therefore finds either a pid that
        // still belongs to this child or 0, never a number the system may have given to another
        // process.
        std::lock_guard<std::mutex> lock(playerLock_);
        playerPid_ = 0;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    // The caller clears the play status once the speaker is back at its own
    // level, so that a wait for the end finds the speaker restored.
    playId_ = -1;
    if (!shellForm) DrvDebug(1, "Stop - id:%d, volume:%d\n", id, volume);
    return true;
}

pid_t CAudio::PlayerPid()
{
    std::lock_guard<std::mutex> lock(playerLock_);
    return playerPid_;
}

int CAudio::PlayStop()
{
    // Emptied before the kill, or the worker would go on with the next entry as soon as the player
    // is gone.
    queue_.Clear();
    {
        std::lock_guard<std::mutex> lock(playerLock_);
        if (playerPid_ > 0) KillApp("aplay", int(playerPid_));
    }
    DrvDebug(0, "Play Stopped\n");
    return 1;
}

// Returns 1 when the queue is empty and nothing plays, or when a given battery reports no supply;
// 0 after 30 seconds. A null battery leaves the supply out of it.
int CAudio::WaitIdle(int stepMs, CBattery* battery)
{
    DrvDebug(0, "Wait Stop. Top:%d, Status:%d\n", queue_.Count(), playStatus_.load());
    // Without the supply there is nothing to wait for.
    auto idle = [this, battery] {
        // The queue must be read before the status. The worker claims the status before it pops,
        // so an empty count means the claim is already visible; read the other way round, a sound
        // on its way to the player could look like idle.
        return (queue_.Count() == 0 && playStatus_.load() == 0) || (battery && battery->GetDcStatus() <= 0);
    };
    const int result = PollUntil(idle, kWaitStopMs, stepMs) ? 1 : 0;
    if (!result) DrvDebug(-1, "Wait Stop...time out.\n");
    DrvDebug(0, "Wait End. Play Stopped(%d)\n", result);
    return result;
}

int CAudio::WaitStop()
{
    return WaitIdle(100, nullptr);
}

int CAudio::WaitStopPowerOff()
{
    return WaitIdle(10, nullptr);
}

int CAudio::WaitStopWhileDc(CBattery* battery)
{
    // Here a null battery counts as no supply and ends the wait at once, unlike in WaitIdle.
    if (!battery || battery->GetDcStatus() <= 0) return 1;
    return WaitIdle(100, battery);
}

int CAudio::WaitPlay()
{
    DrvDebug(0, "Wait Play. Top:%d, Status:%d\n", queue_.Count(), playStatus_.load());
    // Status 2 is not enough: the player must have been started, or be just about to start in the
    // shell form.
    const int result = PollUntil([this] { return playStatus_.load() == 1; }, kWaitPlayMs, 10) ? 1 : 0;
    if (!result) DrvDebug(-1, "Wait Play...time out.\n");
    DrvDebug(0, "Wait Play. Play Started(%d)\n", result);
    return result;
}

// Plays ids 0 to 125 on the caller's time. Waiting after each push keeps the queue from
// overflowing; a sound that outlasts the wait does not end the test.
int CAudio::PlayAllTest(int volume)
{
    for (int id = 0; id < kSoundIds; ++id) {
        Push({id, -1, -1, volume});
        WaitStop();
    }
    return 1;
}

// Plays id1 only and blocks until it ends. The result is 0 in each case, so it does not tell
// whether a sound was played.
int CAudio::DirectPlay(const SoundRecord& record)
{
    int idle = 0;
    // A busy player means the request is dropped, not queued.
    if (!playStatus_.compare_exchange_strong(idle, 2)) return 0;
    DrvDebug(0, "DirectPlay ID:%d\n", record.id1);
    const char* path = record.id1 >= 0 ? GetSoundPath(record.id1) : "";
    if (record.id1 < 0 || record.volume <= 0) {
        DrvDebug(-1, "Invalid Audio ID:%d\n", record.id1);
    } else if (!path || !*path || !BBFileExists(path)) {
        DrvDebug(-1, "File is not exist. ID:%d, volume:%d, path:%s\n", record.id1, record.volume, path ? path : "");
    } else {
        playId_ = record.id1;
        const int mute = speaker_ ? speaker_->SetTempVolume(record.volume) : 0;
        RunPlayer(record.id1, record.volume, path, true);
        if (mute > 0 && speaker_) speaker_->TempMute();
    }
    // Reached from the error branches too, since the claim above was made before the checks.
    playStatus_ = 0;
    playId_ = -1;
    DrvDebug(0, "DirectPlay End\n");
    return 0;
}

// Accepts id 1 alone and leaves the speaker's volume as it is. Claiming with 1 instead of 2 lets
// WaitPlay see it as playing at once.
int CAudio::DirectPlay2(int id)
{
    if (id != 1) return 0;
    int idle = 0;
    if (!playStatus_.compare_exchange_strong(idle, 1)) return 0;
    const char* path = GetSoundPath(1);
    DrvDebug(0, "DirectPlay2 ID: %d, %s\n", 1, path ? path : "");
    playId_ = 1;
    // The path is not checked first, so a missing file is left to the player. The volume 0 is not
    // applied; RunPlayer uses it only in a log line that the shell form skips.
    RunPlayer(1, 0, path ? path : "", true);
    playStatus_ = 0;
    playId_ = -1;
    DrvDebug(0, "DirectPlay2 End\n");
    return 0;
}
