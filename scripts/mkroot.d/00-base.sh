#!/usr/bin/env bash
# Generic part of the simulated board. scripts/mkroot runs every
# scripts/mkroot.d/NN-name.sh in order with
#   ROOT  the sandbox root (stands for "/" of the unit)
#   SRC   the source tree
#   BIN   the build's program directory
#   LCD   1 for the model with the touch LCD, else 0
# A fragment writes its device's files at their unit paths under $ROOT in the
# board's default state (re-running mkroot resets them) and may install fake
# tools into $ROOT/sim/bin. Drivers add their own fragment (ADC, G-sensor chip
# registers, keys, ...) instead of growing this one.
#
# sim/sd0 describes the first card slot, one key=value per line, no comments:
#   inserted=1|0          a card is in the slot
#   size=BYTES            card capacity (34359738368 = 32 GiB)
#   fs=vfat|exfat|none    file system on the card
#   wp=1|0                write-protect switch
#   ro=1|0                the kernel mounted it read-only
set -euo pipefail
: "${ROOT:?}" "${SRC:?}"

board() {   # board UNIT-PATH VALUE: a sysfs-style value file
  mkdir -p "$(dirname "$ROOT$1")"
  printf '%s\n' "$2" > "$ROOT$1"
}

# Fake tools: the only programs a command line can run in host mode.
mkdir -p "$ROOT/sim/bin"
for f in "$SRC"/scripts/fake/*; do
  [ -f "$f" ] || continue
  install -m 0755 "$f" "$ROOT/sim/bin/$(basename "$f")"
done

[ -f "$ROOT/sim/calls.log" ] || : > "$ROOT/sim/calls.log"
[ -f "$ROOT/sim/power.log" ] || : > "$ROOT/sim/power.log"
[ -f "$ROOT/sim/clock" ] || echo 0 > "$ROOT/sim/clock"

cat > "$ROOT/sim/sd0" <<SD
inserted=1
size=34359738368
fs=vfat
wp=0
ro=0
SD
mkdir -p "$ROOT/mnt/mmc"

board /sys/devices/virtual/thermal/thermal_zone0/temp 45000
