#!/usr/bin/env bash
# The board's power lines, temperature, PMIC watchdog and I2C chips in their
# default state: ignition (ACC) on, supply 12 V, 45 C, the G-sensor chip
# (BMA253 on bus 3) and the clock chip (S35390A on bus 2) present.
#
#   sys/devices/platform/gpadc_iio/gp1data   supply ADC count (bbsim volt)
#   sys/devices/platform/soc/gpiokey/acc_raw ACC input, active low: 0 = on
#   dev/i2c-N/0xAA                           chip register file, 256 bytes
#   dev/i2c-N/direct                         addresses that take plain data
#                                            (the register is the address)
#   dev/i2c-2/clock                          the clock chip's time address
set -euo pipefail
: "${ROOT:?}"

board() {   # board UNIT-PATH VALUE
  mkdir -p "$(dirname "$ROOT$1")"
  printf '%s\n' "$2" > "$ROOT$1"
}

chip() {    # chip UNIT-PATH [REG=VALUE...]: a fresh 256-byte register file
  local f=$ROOT$1 kv
  shift
  mkdir -p "$(dirname "$f")"
  head -c 256 /dev/zero > "$f"
  for kv in "$@"; do
    printf "\\x$(printf %02x $(( ${kv#*=} )))" |
      dd of="$f" bs=1 seek=$(( ${kv%%=*} )) conv=notrunc status=none
  done
}

bcd() { echo $(( (10#$1 / 10) * 16 + 10#$1 % 10 )); }
bitrev() {  # the S35390A sends each time byte least significant bit first
  local v=$1 r=0 i
  for i in 0 1 2 3 4 5 6 7; do r=$(( (r << 1) | ((v >> i) & 1) )); done
  echo "$r"
}

# Power: 12.0 V reads as ADC 1549 (12.35 V at the divider, less the 0.25 V
# of the input stage and the 0.1 V without a rear camera that the battery
# driver corrects for; bbsim volt 12 writes the same). ACC on.
board /sys/devices/platform/gpadc_iio/gp1data 1549
board /sys/devices/platform/gpadc_iio/gp2data 0
board /sys/devices/platform/soc/gpiokey/acc_raw 0

board /sys/devices/virtual/thermal/thermal_zone0/temp 45000
board /sys/devices/virtual/thermal/thermal_zone1/temp 45000

# PMIC watchdog: armed, 20 s, nothing forced.
board /sys/devices/platform/pmic-watchdog/enable 1
board /sys/devices/platform/pmic-watchdog/interval 20
board /sys/devices/platform/pmic-watchdog/refresh 0
board /sys/devices/platform/pmic-watchdog/force 0

# G-sensor: BMA253 at 0x18 (chip id 0xFA at 0x00), at rest with 1 g on its
# Z axis (256 counts: Z high byte 0x40 at 0x07).
rm -rf "$ROOT/dev/i2c-3"
chip /dev/i2c-3/0x18 0x00=0xFA 0x07=0x40

# Clock chip: S35390A at 0x30 (status 1: 24-hour mode, no power-on flag),
# 0x31 (status 2) and 0x32 (time), set to the host's local time of this
# layout and ticking from then on: bytes 8-15 of the time file hold the
# physical second (host time plus sim/timebase) at which bytes 0-6 were true.
rm -rf "$ROOT/dev/i2c-2"
mkdir -p "$ROOT/dev/i2c-2"
printf '0x30\n0x31\n0x32\n' > "$ROOT/dev/i2c-2/direct"
printf '0x32 s35390a\n' > "$ROOT/dev/i2c-2/clock"
chip /dev/i2c-2/0x30 0=0x40
chip /dev/i2c-2/0x31
now=$(date '+%s')
read -r y mo d w h mi s < <(date -d "@$now" '+%Y %m %d %w %H %M %S')
base=0
[ -f "$ROOT/sim/timebase" ] && base=$(tr -d ' \n' < "$ROOT/sim/timebase")
stamp=$(awk -v n="$now" -v b="$base" 'BEGIN { x = n + b; f = int(x); if (f > x) f--; printf "%d", f }')
t=()
for v in $(( 10#$y - 2000 )) "$mo" "$d" $(( 10#$w + 1 )) "$h" "$mi" "$s"; do
  t+=("$(bitrev "$(bcd "$v")")")
done
for i in 0 1 2 3 4 5 6 7; do t+=($(( (stamp >> (8 * i)) & 255 ))); done
chip /dev/i2c-2/0x32 0="${t[0]}" 1="${t[1]}" 2="${t[2]}" 3="${t[3]}" 4="${t[4]}" 5="${t[5]}" 6="${t[6]}" \
  8="${t[7]}" 9="${t[8]}" 10="${t[9]}" 11="${t[10]}" 12="${t[11]}" 13="${t[12]}" 14="${t[13]}" 15="${t[14]}"
