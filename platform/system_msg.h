// In-process system-message queue: mutex/condition queue filtered by type.
// One queue per process; messages of one type are taken in the order sent.
#pragma once
#include "ipc_msg.h"

// Opens (or reopens after SystemMessageRemove) the process's queue. Returns 0.
int SystemMessageInit(int key, const char* name);
// Queues a copy of the record; > 0 on success. The queue owns msg->data from
// the call on: a message it cannot take (removed, or full) has its data freed
// with bbMemFree and returns < 0.
int SystemMessageSend(const SYSTEM_MSG* msg);
// A record of the values, the rest zero.
SYSTEM_MSG SystemMessageMake(int type, int id, int param1 = 0, int param2 = 0, void* data = nullptr);
// SystemMessageSend of a record made from the values; `data` (may be null)
// is then the queue's.
int SystemMessagePost(int type, int id, int param1, int param2, void* data);
// Posts a copy of `size` bytes of `block` in a block of its own (param1 0,
// param2 the size); one that cannot be made (or no block) is posted as
// length 0 without data.
int SystemMessagePostCopy(int type, int id, const void* block, int size);
// > 0 when a message of `type` was taken; noWait != 0 returns at once.
int SystemMessageReceive(SYSTEM_MSG* msg, int type, int noWait);
// Waits for the next message of `type` (returns > 0), or <= 0 after about a
// second with none, or at once after SystemMessageRemove.
int SystemMessageReceiveBlocked(SYSTEM_MSG* msg, int type);
int SystemMessageReceiveTimed(SYSTEM_MSG* msg, int type, int timeoutMs);
// Drops every pending message, freeing their data blocks. Returns the number.
int SystemMessageClear(int arg);
// Closes the queue: pending messages are dropped (data freed) and blocked
// receivers return at once.
int SystemMessageRemove(void);

// Message memory for SYSTEM_MSG data (zero-filled; free with bbMemFree).
void* bbMemAlloc(int size);
void bbMemFree(void* p);
