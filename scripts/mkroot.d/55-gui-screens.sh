#!/usr/bin/env bash
# The screen saver's wallpapers in units with a panel (mkroot --lcd):
# mnt/blackbox/res/orbelin_wifi_no_lcd/wallpaper/01.png to 20.png, the
# stand-ins the build's bbartwork writes into its artwork/panel/ tree.
set -euo pipefail
: "${ROOT:?}" "${BIN:?}"
[ "${LCD:-0}" = 1 ] || exit 0

art="$BIN/../artwork/panel"
if [ -d "$art/mnt" ]; then
  cp -R "$art/mnt/." "$ROOT/mnt/"
else
  echo "mkroot: no wallpapers in $art (build the target artwork)" >&2
fi
