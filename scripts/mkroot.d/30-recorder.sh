#!/usr/bin/env bash
# The recorder's side of the simulated unit: the on-screen-display font the
# media pipeline draws the overlay text with, and the directory of the media
# pipeline's host controls and faults (see platform/media/zevbb_host.h):
#   sim/media/config       key=value: width, height, fps, realtime, ring, speed, protocols
#   sim/media/init_fail    present: the pipeline does not initialise
#   sim/media/start_fail   present: the pipeline does not start (its number is the error)
#   sim/media/cap_error    "CHANNEL ERROR": one capture error (consumed)
#   sim/media/stop_notice  "ERROR [TEXT]": one stop notice (consumed)
#   sim/media/motion       "CHANNEL LEVEL": one motion measurement (consumed)
#   sim/media/stream_fail  present: the next stream command fails (consumed)
#   sim/media/overlay.N    written by the pipeline: the overlay line last stamped
#                          into channel N's frames (N from 1), replaced at most
#                          once a second when it changed
# The streaming server's files while it runs:
#   sim/stream             the URL of the running stream (rtsp://127.0.0.1:PORT/MOUNT)
#   sim/gst-registry.bin   GStreamer's plugin cache
set -euo pipefail
: "${ROOT:?}"

mkdir -p "$ROOT/sim/media"
font_dir="$ROOT/mnt/blackbox/res/orbelin_wifi_no_lcd/font"
mkdir -p "$font_dir"
# The unit's font is not ours to ship; any TrueType font of the host stands in.
for f in /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf \
         /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
  if [ -f "$f" ]; then
    ln -sf "$f" "$font_dir/osd.ttf"
    break
  fi
done
