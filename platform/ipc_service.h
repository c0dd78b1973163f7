// IPC message service: one System V message queue per IPC type, keyed from the
// sandbox root, mode 0600. Messages wait in their queue until read; order is
// kept per type; a send never blocks on a full or absent receiver (the message
// is dropped and logged instead).
//
// A queue is created by whoever uses it first, sender or receiver. In host
// mode the key is a hash of realpath(BB_ROOT) and the type, so two sandboxes
// never share a queue; on the unit every type has a fixed key. The service is
// thread-safe; each queue is meant to have one receiving thread.
//
// The blocking receives wait inside msgrcv and are woken at their deadline by
// a per-thread timer signal (SIGRTMAX-2, handled with SA_RESTART, so other
// system calls of the thread are not disturbed). Programs must not use that
// signal themselves.
#pragma once
#include <sys/types.h>

#include "ipc_msg.h"

// flag 1: the owner of the queues (the supervisor; creates them all at once);
// 0: every other program. `name` only labels the log lines. Returns 0.
int IPCMessageInit(int flag, const char* name);
// Sends the whole record to the queue of msg->type. Returns 1 on success,
// negative when the message could not be queued (-2: the queue is full).
int IPCMessageSend(const IPC_MSG* msg);
// Takes the oldest message of `type`. noWait != 0 returns at once; 0 waits
// like IPCMessageReceiveBlocked.
// Returns > 0 when a message was copied, 0 when there was none, < 0 on error.
// A record whose length lies outside 0..800, or beyond the bytes actually
// received, arrives with its length clamped; a record shorter than its header
// is dropped with a log line.
int IPCMessageReceive(IPC_MSG* msg, int type, int noWait);
// Waits up to about one second for a message of `type` (callers loop on <= 0).
// Also returns 0 early when the thread catches a signal, so a stop request
// is seen at once.
int IPCMessageReceiveBlocked(IPC_MSG* msg, int type);
// Waits up to timeoutMs for a message of `type`; > 0 when one was copied.
int IPCMessageReceiveTimed(IPC_MSG* msg, int type, int timeoutMs);
// Drops every pending message of every type (arg ignored). Returns the number
// of messages dropped.
int IPCMessageClear(int arg);
// Removes every queue of this sandbox (supervisor at exit). Returns the number
// of queues removed.
int IPCMessageRemove(void);
// Closes this process's use of the service (the queues stay).
int IPCMessageDeinit(void);
// Fatal-signal handlers send through a queue resolved beforehand:
// IPCMessagePrepareSignalSend(type) opens (creating) the queue of `type` at
// start, outside any handler; IPCMessageSendFromSignal then sends with one
// msgsnd(IPC_NOWAIT) and takes no lock, allocates nothing and logs nothing.
// Both return 1 on success; the send returns -1 for a type never prepared
// or a queue that is full or gone.
int IPCMessagePrepareSignalSend(int type);
int IPCMessageSendFromSignal(const IPC_MSG* msg);
// Fills an IPC_MSG: zeroes it, sets type, id, copies min(len, 800) bytes.
void IPCMessageFill(IPC_MSG* msg, int type, int id, const void* data, int len);

// The System V key of a type's queue for the current BB_ROOT.
key_t IPCMessageKey(int type);
// Number of messages waiting in the queue of `type`; -1 when it does not exist.
int IPCMessageCount(int type);
