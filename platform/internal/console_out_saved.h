// What the two sides of the standard-output move share: the standard output
// the process started with, duplicated once (before the first move into a
// file; -1 when it could not be kept), and the move onto a descriptor
// (flushed first; 0, or the errno code of the failure).
#pragma once

int BBConsoleSavedStdout(void);
int BBStdoutOnto(int fd);
