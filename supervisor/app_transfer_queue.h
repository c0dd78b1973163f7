// The Wi-Fi transfer queue: files to be sent off the unit (the manual-event
// files) wait here in order of arrival and go, one at a time and the oldest
// first, to the file-transfer service on IPC type 5000, which reports back
// with 1172-1174. Only the head is ever sent. The state machine's thread
// makes every call; a mutex guards the array and the count all the same.
// The queue lives for one supervisor cycle: nothing of it is stored.
#pragma once

#include <cstdint>

#define TRANSFER_QUEUE_MAX 30

// The wait before a failed or waiting transfer is tried again.
constexpr int kTransferRetryMs = 10000;

// One waiting file. The first 128 bytes go to the transfer service as the
// file name.
typedef struct TransferEntry {
    char path[128];    // NUL-terminated
    uint8_t status;    // 0 waiting, 1 sending, 2 failed (to be sent again)
    uint8_t fileType;  // 8 manual-event file
} TransferEntry;
static_assert(sizeof(TransferEntry) == 130, "TransferEntry is 130 bytes");

enum TransferStatus : uint8_t { TRANSFER_WAITING = 0, TRANSFER_SENDING = 1, TRANSFER_FAILED = 2 };

void TransferQueueInit(void);
void TransferQueueDeInit(void);
// Appends a copy; a full queue drops its head first. The new count.
int TransferQueuePush(const TransferEntry* entry);
// Copies the head into *out without removing it; the count, 0 when empty.
int TransferQueuePeek(TransferEntry* out);
// Overwrites the head; the count, 0 when empty.
int TransferQueueUpdate(const TransferEntry* entry);
// Removes the head; 1, or 0 when empty.
int TransferQueueDelete(void);
// 1 when nothing waits.
int TransferQueueIsEmpty(void);
// Hands the head to the service (files gone from the card are dropped on
// the way); 1 when a file was handed over.
int TransferQueueSendNext(void);
// The service's outcome for the head: success removes it, failure marks it
// to be sent again. Returns 0.
int TransferQueueResult(int success);
