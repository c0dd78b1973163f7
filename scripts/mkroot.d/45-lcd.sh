#!/usr/bin/env bash
# The touch LCD of the model that has one (mkroot --lcd):
#   sim/lcd    the panel, key=value: xres, yres, bpp, touch (the touch device)
#   dev/fb0    the framebuffer: the visible pixels, xres x yres little-endian
#              words 0xAARRGGBB, rows top to bottom; zeroed here
#   dev/disp   the display-engine device, only opened and closed
# A unit has a panel exactly when sim/lcd exists.
set -euo pipefail
: "${ROOT:?}"
[ "${LCD:-0}" = 1 ] || exit 0

xres=480 yres=320 bpp=32
mkdir -p "$ROOT/sim" "$ROOT/dev"
cat > "$ROOT/sim/lcd" <<LCD
xres=$xres
yres=$yres
bpp=$bpp
touch=/dev/input/event0
LCD
rm -f "$ROOT/dev/fb0"
truncate -s $((xres * yres * bpp / 8)) "$ROOT/dev/fb0"
: > "$ROOT/dev/disp"

# The touch panel's default calibration: the inverse of the fixed mapping of
# the simulated panel (screen pixels to raw values), as a unit calibrated at
# the factory holds it.
calibration="7 0 -1680 0 11 -4620 77 320 480"
mkdir -p "$ROOT/mnt/blackbox/bin" "$ROOT/mnt/userdata"
printf '%s' "$calibration" > "$ROOT/mnt/blackbox/bin/default_pointercal"
[ -e "$ROOT/mnt/userdata/pointercal" ] || printf '%s' "$calibration" > "$ROOT/mnt/userdata/pointercal"
