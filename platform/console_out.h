// Standard output of the process moved into a file (the system log kept on
// the card) and back to the console. On the unit the console is
// "/dev/console"; in a sandbox it is the standard output the process was
// started with, kept aside at the first move.
#pragma once
#include <string>

// Opens the file at this unit path for appending (created when missing) and
// puts it on descriptor 1 only when it opened. 0, or the errno code of the
// failure (standard output then stays where it was).
int BBStdoutToFile(const std::string& unitPath);
// Standard output back on the console. 0, or an errno code (it then stays).
int BBStdoutToConsole(void);
