// Handle-based GPIO calls of the drivers, over the board's GPIO files
// (board_io.h). A handle stands for one exported pin; the other calls act on
// that pin. Several processes see the same pin.
#pragma once

struct BBGpio;

// Exports the pin and returns its handle, or null when the pin cannot be
// exported.
BBGpio* bbGpioInit(int pin);
// output != 0 makes the pin an output driven to `value`; 0 makes it an input.
int bbGpioDirection(BBGpio* gpio, int output, int value);
// Drives the pin to 0 or 1. 0 on success, < 0 on failure or a null handle.
int bbGpioSetValue(BBGpio* gpio, int value);
// The pin's level, 0 or 1; < 0 on failure or a null handle.
int bbGpioGetValue(BBGpio* gpio);
// Releases the handle (the pin keeps its level). Null is accepted.
int bbGpioDeinit(BBGpio* gpio);
// The pin number of a handle, -1 for null.
int bbGpioPin(const BBGpio* gpio);
