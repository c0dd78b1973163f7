#!/usr/bin/env bash
# The serial ports' simulated peers, none running: dev/ttyS4 (GPS),
# dev/ttyAMA2 (microcontroller) and dev/ttyAMA1 (OBD) exist only while a peer
# holds them (bbsim gps|micom|obd start). The peers' states:
#   sim/gps/state        fix=none|2d|3d, lat=, lon=, knots=, course=, co2=, quiet=
#   sim/micom/state      dc= acc= reset= key= up= temp= version= silent=
#   sim/micom/flash      what the microcontroller's bootloader wrote (from 0x8900)
#   sim/obd/state        ver=, bat= (mV), silent=
#   sim/obd/broadcast    the values of the OBD module's broadcast line
#   sim/serial/PORT.rx   what the unit wrote to a port, in hex
set -euo pipefail
: "${ROOT:?}"

mkdir -p "$ROOT/sim/serial" "$ROOT/sim/gps" "$ROOT/sim/micom" "$ROOT/sim/obd" "$ROOT/dev"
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
echo "dc=1 acc=1 reset=0 key=0 up=0 temp=40 version=1.0.7 silent=0" > "$ROOT/sim/micom/state"
rm -f "$ROOT/sim/micom/fail" "$ROOT/sim/micom/flash" "$ROOT/sim/obd/fail"
cat > "$ROOT/sim/obd/state" <<'F'
ver=V105,ABC
bat=12500
silent=0
F
echo "12,800,12500,34567,10,OFF,ON,OFF,-15,D,ON" > "$ROOT/sim/obd/broadcast"
