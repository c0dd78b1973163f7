// The microphone: its level and mute state, pushed to the codec's line-input
// capture chain. The codec has it on or off: any level above 0 switches the
// chain on at its fixed gains. No thread; its fields are atomic.
#pragma once

#include <atomic>

#include "driver_table.h"
#include "plain_driver.h"

class CMic : public CPlainDriver {
public:
    // Starts at 100 %, the chain on.
    CMic(int id, const char* name);
    ~CMic() override;

    int Create() override;  // SetVolume(100)
    int Destroy() override;

    // volume := v and the chain set for v; the mute flag stays.
    void SetVolume(int v);
    // The chain off / back on at the stored volume.
    void Mute();
    void Unmute();
    int GetVolume() const { return volume_.load(); }
    int IsMute() const { return mute_.load(); }

private:
    std::atomic<int> volume_{0};
    std::atomic<int> mute_{0};
};
