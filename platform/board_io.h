// Board access through files: GPIO lines and sysfs-style value files, all at
// their unit paths mapped through BBPath(). In host mode they are the plain
// files of the simulated board; several processes see the same pin.
#pragma once
#include <string>

#include "bbroot.h"

// GPIO: BB_ROOT/sys/class/gpio/gpioN/{value,direction}.
int GpioExport(int pin);                    // makes the pin's files exist
int GpioSetDirection(int pin, int output);  // "out" / "in"
int GpioSetValue(int pin, int value);       // 0 or 1; < 0 on failure
int GpioGetValue(int pin);                  // 0 or 1, < 0 on failure

// Whole-file helpers on unit paths.
bool BBReadFile(const std::string& unitPath, std::string* out);
bool BBWriteFile(const std::string& unitPath, const std::string& data);  // replaces the content
// A kernel attribute that must exist: opened write-only with synchronous
// writes and never created; the text replaces the content. False when the
// file cannot be opened or the write fails.
bool BBWriteAttribute(const std::string& unitPath, const std::string& text);
bool BBReadInt(const std::string& unitPath, long* value);
bool BBWriteInt(const std::string& unitPath, long value);
bool BBFileExists(const std::string& unitPath);
bool BBMakeDirs(const std::string& unitPath);  // mkdir -p

// An attribute file kept open (the LED dimming controller): opened
// read-write at its unit path (-1 on failure), and written with one call
// per value: one write(2) on the unit; on the simulated board the text
// replaces the file's content (written at offset 0, the rest cut). Returns
// the bytes written, -1 on failure.
int BBOpenKeptAttribute(const std::string& unitPath);
long BBWriteKeptAttribute(int fd, const std::string& text);
