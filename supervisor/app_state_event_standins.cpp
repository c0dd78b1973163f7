// Stand-ins for the calls of the event group into modules that are not in
// the tree yet: the prompt sequence, the CPU voltage step and the Wi-Fi
// transfer queue. Each is defined weak and does what the unit does without
// that module; the module's own definition takes its place when it arrives
// (and the declaration moves to the module's header).
#include <initializer_list>

#include "app_interim.h"
#include "app_state_event.h"

// One prompt after the other, as the prompt player queues them.
__attribute__((weak)) int AppPlayPrompts(int id1, int id2, int id3, int priority)
{
    int played = 0;
    for (int id : {id1, id2, id3})
        if (id >= 0) played += AppPlayPrompt(id, priority);
    return played;
}

// No voltage step without the power-rail module: skipped.
__attribute__((weak)) int AppAdjustCpuVoltage(void)
{
    return 0;
}

// No transfer queue: nothing is kept and nothing is sent.
__attribute__((weak)) int TransferQueuePush(const TransferEntry* entry)
{
    (void)entry;
    return 0;
}

__attribute__((weak)) int TransferQueueSendNext(void)
{
    return 0;
}
