#!/usr/bin/env bash
# The Wi-Fi side of the simulated board: the link manager's built-in
# configuration, its kernel module, and the USB dongle, plugged in.
#
# sim/dongle            plugged=1|0, iface=NAME, mac=aa:bb:cc:dd:ee:ff
# sim/usb/devices.base  the usb device list without the dongle
# sim/usb/dongle.entry  the dongle's block of that list (ProdID 8179)
# The kernel's list /sys/kernel/debug/usb/devices is base + entry while the
# dongle is plugged, and /sys/class/net/IFACE/address exists then.
# "bbsim dongle plug|unplug" switches between the two.
# sim/ap                the access point's state, written by the fake control_ap
# sim/net/IF/addr       an interface's address, written by the fake ifconfig
set -euo pipefail
: "${ROOT:?}" "${SRC:?}"

install -D -m 0644 "$SRC/wifi/network_ap.cfg" "$ROOT/mnt/blackbox/bin/network_ap.cfg"
mkdir -p "$ROOT/lib/modules"
printf 'simulated kernel module\n' > "$ROOT/lib/modules/8188eu.ko"

mkdir -p "$ROOT/sim/usb" "$ROOT/sim/net"
cat > "$ROOT/sim/dongle" <<'D'
plugged=1
iface=ra0
mac=00:e0:4c:81:79:3a
D
cat > "$ROOT/sim/usb/devices.base" <<'U'

T:  Bus=01 Lev=00 Prnt=00 Port=00 Cnt=00 Dev#=  1 Spd=480  MxCh= 1
B:  Alloc=  0/800 us ( 0%), #Int=  0, #Iso=  0
D:  Ver= 2.00 Cls=09(hub  ) Sub=00 Prot=00 MxPS=64 #Cfgs=  1
P:  Vendor=1d6b ProdID=0002 Rev= 4.09
S:  Manufacturer=Linux 4.9.118 ehci_hcd
S:  Product=EHCI Host Controller
S:  SerialNumber=sunxi-ehci
C:* #Ifs= 1 Cfg#= 1 Atr=e0 MxPwr=  0mA
I:* If#= 0 Alt= 0 #EPs= 1 Cls=09(hub  ) Sub=00 Prot=00 Driver=hub
E:  Ad=81(I) Atr=03(Int.) MxPS=   4 Ivl=256ms
U
cat > "$ROOT/sim/usb/dongle.entry" <<'U'

T:  Bus=01 Lev=01 Prnt=01 Port=00 Cnt=01 Dev#=  2 Spd=480  MxCh= 0
D:  Ver= 2.00 Cls=00(>ifc ) Sub=00 Prot=00 MxPS=64 #Cfgs=  1
P:  Vendor=0bda ProdID=8179 Rev= 0.00
S:  Manufacturer=Realtek
S:  Product=802.11n NIC
S:  SerialNumber=00E04C81793A
C:* #Ifs= 1 Cfg#= 1 Atr=80 MxPwr=500mA
I:* If#= 0 Alt= 0 #EPs= 4 Cls=ff(vend.) Sub=ff Prot=ff Driver=rtl8188eu
E:  Ad=81(I) Atr=02(Bulk) MxPS= 512 Ivl=0ms
E:  Ad=02(O) Atr=02(Bulk) MxPS= 512 Ivl=0ms
U
mkdir -p "$ROOT/sys/kernel/debug/usb"
cat "$ROOT/sim/usb/devices.base" "$ROOT/sim/usb/dongle.entry" > "$ROOT/sys/kernel/debug/usb/devices"
mkdir -p "$ROOT/sys/class/net/ra0"
printf '00:e0:4c:81:79:3a\n' > "$ROOT/sys/class/net/ra0/address"
rm -rf "$ROOT/sim/net/ra0"
printf 'running=0\n' > "$ROOT/sim/ap"
