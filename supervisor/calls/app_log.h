// The supervisor's log: "[APP] " lines on standard output, filtered by the
// level from BB_DEBUG_APP (0 when unset). Level -1 is for errors and dumps,
// 0 for normal events, higher levels for detail.
#pragma once

// Reads BB_DEBUG_APP and makes AppLog print; nothing prints before it.
void AppLogInit(void);
// The current log level.
int AppLogLevel(void);
// Sets the level for a while (a test that wants every line, a dump that
// wants none); returns the level it replaced.
int AppLogSetLevel(int level);
// Formats and prints one line when level <= the log level. Safe from every
// thread: each call formats in its own storage and is written whole; a
// message longer than 1023 characters is cut there.
void AppLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The time since boot at a step of the start: "[Elapse what] time: s.mmmsec".
void AppLogElapse(const char* what);
// A text between two rules of `width` times `c`, each rule a line of its
// own; the text is written as formatted, with its own line ends.
void AppLogRuled(int level, char c, int width, const char* format, ...) __attribute__((format(printf, 4, 5)));
