// The sound driver: plays the unit's voice prompts and tones. Callers queue
// sound ids; the driver's thread takes them one at a time, looks the id's
// wav file up for the language setting and plays it with the command-line
// player "aplay" at the volume stored with the id. For the length of each
// sound the speaker's own mute is bridged through its temporary volume.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

#include "driver_table.h"
#include "threaded_driver.h"

// Up to three ids (-1 for none) that share one volume (0 to 100, the
// speaker's percentage).
struct SoundRecord {
    int32_t id1;
    int32_t id2;
    int32_t id3;
    int32_t volume;
};

// One queued sound; the two middle words are always -1.
struct AudioQueueEntry {
    int32_t id;
    int32_t reserved1;
    int32_t reserved2;
    int32_t volume;
};

// The queue of sounds waiting, in playing order, under its own mutex: every
// operation holds it for its whole run. Its lines are logged through the
// driver that owns it.
class AudioQueue {
public:
    static constexpr int kSize = 20;

    explicit AudioQueue(CDriverBase* log);
    ~AudioQueue();
    AudioQueue(const AudioQueue&) = delete;
    AudioQueue& operator=(const AudioQueue&) = delete;

    // Appends the record's ids; a full queue first drops its oldest entry.
    // Returns the count.
    int Push(const SoundRecord& record);
    // Puts the record's ids at the head, to play next in the order id1, id2,
    // id3; a full queue drops its newest entry. Returns the count.
    int HighPriorityPush(const SoundRecord& record);
    // The head (id -1 when empty), the others moving forward.
    AudioQueueEntry Pop();
    // The first entry of id1 / every entry of id1 / every entry with an id
    // from low.id1 to high.id1: 1, or -1 when the queue is empty.
    int Delete(const SoundRecord& record);
    int DeleteAll(const SoundRecord& record);
    int DeleteRange(const SoundRecord& low, const SoundRecord& high);
    void Clear();
    int Count();
    void Dump();
    // The ids in playing order.
    std::vector<int> Ids();

    // Waits up to `ms` for an entry (a push ends the wait at once); true
    // when one is there.
    bool WaitQueued(int ms);

private:
    void ClearLocked();
    void RemoveAtLocked(int index);
    // The opening of a delete: the "[QUEUE] `what` Start" line; with an
    // empty queue also the "End" line, and false (nothing to delete).
    bool BeginDeleteLocked(const char* what);
    // Removes every entry with an id from `low` to `high`.
    void RemoveIdsLocked(int low, int high);

    CDriverBase* log_;
    std::mutex lock_;
    std::condition_variable queued_;
    int count_ = 0;
    AudioQueueEntry entries_[kSize];
};

class CBattery;
class CSpeaker;

class CAudio : public CThreadedDriver<CAudio> {
public:
    // The speaker may be null (no speaker driver): sounds then play at the
    // codec's level as it stands.
    CAudio(int id, CSpeaker* speaker, const char* name);
    ~CAudio() override;

    int Create() override;   // starts the thread
    int Destroy() override;  // ends it once the queue has run dry

    int Push(const SoundRecord& record) { return queue_.Push(record); }
    int HighPriorityPush(const SoundRecord& record) { return queue_.HighPriorityPush(record); }
    int Delete(const SoundRecord& record) { return queue_.Delete(record); }
    int DeleteAll(const SoundRecord& record) { return queue_.DeleteAll(record); }
    int DeleteRange(const SoundRecord& low, const SoundRecord& high) { return queue_.DeleteRange(low, high); }
    int IsQueued() { return queue_.Count() > 0 ? 1 : 0; }
    AudioQueue& Queue() { return queue_; }

    // Empties the queue and ends the player this driver started, if one
    // runs; no other player is touched. Returns 1.
    int PlayStop();
    // 1 once nothing is queued or playing (checked every 100 ms), 0 after
    // 30 s.
    int WaitStop();
    // The same in 10 ms steps.
    int WaitStopPowerOff();
    // WaitStop while the battery reports DC power; 1 at once without a
    // battery driver or once DC is gone.
    int WaitStopWhileDc(CBattery* battery);
    // 1 once a player runs (checked every 10 ms), 0 after 200 ms.
    int WaitPlay();
    // 0 idle, 2 preparing a sound, 1 while the player runs.
    int GetPlayStatus() const { return playStatus_.load(); }
    // The id being played, -1 when none.
    int GetPlayId() const { return playId_.load(); }
    void SetPlayEnable(int value) { playEnable_ = value; }
    int GetPlayEnable() const { return playEnable_.load(); }
    void SetPowerOff(int value) { powerOff_ = value; }
    int GetPowerOff() const { return powerOff_.load(); }
    // Every id 0 to 125 in turn, each waited for. Returns 1.
    int PlayAllTest(int volume);
    // Plays record.id1 at once on the caller's thread, bypassing the queue;
    // nothing when a sound is playing. Returns 0.
    int DirectPlay(const SoundRecord& record);
    // The same for id 1 only, without the temporary volume.
    int DirectPlay2(int id);
    // The pid of the player this driver runs, 0 when none.
    pid_t PlayerPid();

private:
    friend class CThreadedDriver<CAudio>;
    void ThreadBody();
    // Steps 3 to 8 of one queued sound, the play status already 2.
    void PlayEntry(const AudioQueueEntry& entry);
    // Runs the player on `path` and waits for it; false when it could not
    // start. `shellForm`: the "-t wav" form, without the play and stop lines.
    bool RunPlayer(int id, int volume, const std::string& path, bool shellForm);
    int WaitIdle(int stepMs, CBattery* battery);

    CSpeaker* speaker_ = nullptr;
    AudioQueue queue_;
    std::atomic<int> wait_{2};
    std::atomic<int> playStatus_{0};
    std::atomic<int> playId_{-1};
    std::atomic<int> playEnable_{1};
    std::atomic<int> powerOff_{0};

    // The running player: set when it starts, cleared before it is reaped,
    // so PlayStop never signals a pid the system may have given away.
    std::mutex playerLock_;
    pid_t playerPid_ = 0;
};
