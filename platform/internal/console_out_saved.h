// The standard output the process started with, duplicated once (before the
// first move into a file): -1 when it could not be kept.
#pragma once

int BBConsoleSavedStdout(void);
