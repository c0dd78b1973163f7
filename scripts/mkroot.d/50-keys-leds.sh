#!/usr/bin/env bash
# Keys, status LEDs, the Wi-Fi module's power and the rear camera of the
# simulated board, in their default state:
#
#   sys/class/gpio/gpio200|199|201          keys 2, 8, 16: inputs, active
#                                           low, released (1); bbsim key
#   sys/kernel/debug/sunxi_pinctrl/sunxi_pin, .../pull
#                                           the pin-control files the key
#                                           driver echoes into (empty)
#   sys/devices/platform/gpadc_iio/gp3data  ADC key input (0)
#   sys/devices/platform/led_dimming/mode   LED 0, the dimming controller (0)
#   sys/class/gpio/gpio0                    the Wi-Fi module's over-current
#                                           input (1: none)
#   sys/devices/platform/n5/sensor_power_en rear camera power (0)
#   sys/devices/platform/n5/status0..3      decoder status in hex (0: no camera)
#   sys/devices/platform/a20_tvd/status     TV decoder, two lines (NONE)
# The LEDs' GPIOs (204, 205, 203: LEDs 5, 6, 7) and the Wi-Fi module's power
# (195) appear when their drivers export them.
set -euo pipefail
: "${ROOT:?}"

attr() {   # attr UNIT-PATH TEXT
  mkdir -p "$(dirname "$ROOT$1")"
  printf '%s' "$2" > "$ROOT$1"
}

gpio() {   # gpio PIN DIRECTION VALUE
  local d=$ROOT/sys/class/gpio/gpio$1
  mkdir -p "$d"
  printf '%s\n' "$2" > "$d/direction"
  printf '%s\n' "$3" > "$d/value"
}

for pin in 200 199 201; do gpio "$pin" in 1; done
attr /sys/kernel/debug/sunxi_pinctrl/sunxi_pin ''
attr /sys/kernel/debug/sunxi_pinctrl/pull ''
attr /sys/devices/platform/gpadc_iio/gp3data $'0\n'

attr /sys/devices/platform/led_dimming/mode '0'

gpio 0 in 1

attr /sys/devices/platform/n5/sensor_power_en '0'
for ch in 0 1 2 3; do attr "/sys/devices/platform/n5/status$ch" $'0\n'; done
attr /sys/devices/platform/a20_tvd/status $'NONE\nNONE\n'
