#!/usr/bin/env bash
# The SoC's sleep in its default state (awake) and the board files a sleep
# touches: the power state, the wake timer, the rear-camera receiver's and
# the wake-source attributes, the PMIC watchdog's status, the kernel's
# console level, the interrupt counts of the G-sensor and the ACC input, and
# the PMIC register interface at the power-on core voltage (0.92 V).
#
#   sys/power/state                          "mem" suspends (the power model)
#   sys/power/sunxi_debug/time_to_wakeup_ms  the wake timer's period in ms
#   proc/interrupts                          counts of "gsensor" and "acc"
#   sys/class/axp/axp_reg                    last "RRVV" written (hex)
set -euo pipefail
: "${ROOT:?}"

board() {   # board UNIT-PATH [VALUE]: an attribute file, empty without VALUE
  mkdir -p "$(dirname "$ROOT$1")"
  if [ $# -gt 1 ]; then printf '%s\n' "$2" > "$ROOT$1"; else : > "$ROOT$1"; fi
}

board /sys/power/state
board /sys/power/sunxi_debug/time_to_wakeup_ms 0
board /sys/devices/platform/n5/state wakeup
board /sys/devices/platform/soc/pmu0/pmu_ws 1
board /sys/devices/platform/soc/gpiokey/disable_irq_wake
board /sys/devices/platform/pmic-watchdog/status wakeup
board /proc/sys/kernel/printk "7 4 1 7"
board /sys/class/axp/axp_reg 84AA

mkdir -p "$ROOT/proc"
cat > "$ROOT/proc/interrupts" <<'F'
           CPU0
 45:          0  gpio-int  gsensor
 46:          0  gpio-int  acc
F
rm -f "$ROOT/sim/suspend" "$ROOT/sim/wake" "$ROOT/sim/core_voltage"
