#!/usr/bin/env bash
# The serial ports' simulated peers, none running: dev/ttyS4 (GPS),
# dev/ttyAMA2 (microcontroller) and dev/ttyAMA1 (OBD) exist only while a peer
# holds them (bbsim gps|micom|obd start). The GPS receiver's state:
#   sim/gps/state       fix=none|2d|3d, lat=, lon=, knots=, course=, co2=, quiet=
#   sim/serial/PORT.rx  what the unit wrote to a port, in hex
set -euo pipefail
: "${ROOT:?}"

mkdir -p "$ROOT/sim/serial" "$ROOT/sim/gps" "$ROOT/dev"
for port in ttyS4 ttyAMA2 ttyAMA1; do
  rm -f "$ROOT/dev/$port" "$ROOT/sim/serial/$port.owner"
done
cat > "$ROOT/sim/gps/state" <<'F'
fix=none
lat=3723.2475,N
lon=12158.3416,W
knots=0.0
course=0.0
co2=0
quiet=0
F
