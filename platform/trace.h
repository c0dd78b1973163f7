// Module trace of the platform: QOR_Trace(module, level, fmt, ...) prints when
// level <= the module's level (BB_DEBUG_<MODULE> or QOR_TRACE, 0 when unset).
#pragma once
#include <cstdarg>
#include <cstdio>

int BBDebugLevel(const char* module);
// The platform trace's set-up: QOR_TraceSet takes a level as text (the value
// of QOR_TRACE; null or empty leaves it), which then stands for QOR_TRACE in
// QOR_Trace; QOR_TraceDeinit forgets it. QOR_GetEnv is getenv.
int QOR_TraceInit(int color);
int QOR_TraceSet(const char* level);
int QOR_TraceDeinit(void);
const char* QOR_GetEnv(const char* name);  // reads BB_DEBUG_<module>, 0 when unset
void QOR_Trace(const char* module, int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Generic tagged log used by the modules' own log functions: prints "tag" +
// formatted text to stdout when level <= current, serialised across threads.
void BBLogV(int current, int level, const char* tag, const char* fmt, va_list ap);
// The same with variable arguments.
void BBLog(int current, int level, const char* tag, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
// Where the logs go (stdout by default). Tools whose stdout is their result,
// such as bbipc, move the logs to stderr.
void BBLogSetStream(FILE* stream);
