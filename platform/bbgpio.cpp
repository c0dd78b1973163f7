/*
 * Wraps a pin number in a heap handle and passes each call on to the GPIO functions, reporting
 * every driven level to BBGpioLineDriven as well.
 */
#include "bbgpio.h"

#include <new>

#include "board_io.h"
#include "gpio_line.h"

struct BBGpio {
    int pin;
};

BBGpio* bbGpioInit(int pin)
{
    if (GpioExport(pin) < 0) return nullptr;
    // Out of memory gives null too, but the pin stays exported.
    return new (std::nothrow) BBGpio{pin};
}

int bbGpioDirection(BBGpio* gpio, int output, int value)
{
    if (!gpio) return -1;
    if (!output) return GpioSetDirection(gpio->pin, 0);
    // Level first, so that the pin never drives the old level as an output.
    int rc = GpioSetValue(gpio->pin, value ? 1 : 0);
    // A failed level write does not stop the direction change; either failure makes the result -1.
    if (GpioSetDirection(gpio->pin, 1) < 0) rc = -1;
    BBGpioLineDriven(gpio->pin, value ? 1 : 0);
    return rc < 0 ? -1 : 0;
}

int bbGpioSetValue(BBGpio* gpio, int value)
{
    if (!gpio) return -1;
    int rc = GpioSetValue(gpio->pin, value ? 1 : 0);
    BBGpioLineDriven(gpio->pin, value ? 1 : 0);
    return rc < 0 ? -1 : 0;
}

int bbGpioGetValue(BBGpio* gpio)
{
    if (!gpio) return -1;
    return GpioGetValue(gpio->pin);
}

int bbGpioDeinit(BBGpio* gpio)
{
    delete gpio;
    return 0;
}

int bbGpioPin(const BBGpio* gpio)
{
    return gpio ? gpio->pin : -1;
}
