#!/usr/bin/env bash
# The GUI's resources in every unit: the stand-in artwork (a PNG per file of
# the image table, written by the build's bbartwork into its artwork/ tree)
# under mnt/blackbox/upgrade/ and mnt/blackbox/res/orbelin_wifi_no_lcd/img/,
# and DejaVu Sans as the GUI's font. DejaVu has no Hangul: Korean texts show
# missing-glyph boxes.
set -euo pipefail
: "${ROOT:?}" "${BIN:?}"

art="$BIN/../artwork"
if [ -d "$art/mnt" ]; then
  cp -R "$art/mnt/." "$ROOT/mnt/"
else
  echo "mkroot: no GUI artwork in $art (build the target artwork)" >&2
fi

font_dir="$ROOT/mnt/blackbox/res/orbelin_wifi_no_lcd/font"
mkdir -p "$font_dir"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
if [ -f "$font" ]; then
  ln -sf "$font" "$font_dir/font.ttf"
else
  echo "mkroot: $font missing (Debian fonts-dejavu-core)" >&2
fi
