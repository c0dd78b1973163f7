#!/usr/bin/env bash
# The recorder's file side of the simulated unit: the recovery tool that the
# card's file manager runs on a recording whose writing was cut off
# (/mnt/blackbox/bin/avirepair, a link to the build like the programs).
# The media pipeline also reads "speed=N" from sim/media/config: with real
# time on, its clock then runs N times the wall clock, and files are named by
# that clock.
set -euo pipefail
: "${ROOT:?}"

mkdir -p "$ROOT/mnt/blackbox/bin"
if [ -n "${BIN:-}" ] && [ -x "$BIN/avirepair" ]; then
  ln -sf "$BIN/avirepair" "$ROOT/mnt/blackbox/bin/avirepair"
fi
