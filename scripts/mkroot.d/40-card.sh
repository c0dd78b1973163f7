#!/usr/bin/env bash
# The first card slot's device side, matching sim/sd0 of 00-base.sh (a 32 GiB
# FAT32 card, inserted, not write-protected). bbsim card keeps these in step
# with sim/sd0 afterwards.
#   dev/mmcblk0        the whole card: its first sector, the partition table
#                      (first entry's type byte at 0x1C2: 0x0C FAT32 LBA)
#   dev/mmcblk0p1      the first partition (present while the card is in)
#   sys/devices/platform/soc/sdc0/sunxi_insert   card detect: "inserted" / "removed"
#   sys/block/mmcblk0/device/csd                 CSD register, 32 hex digits;
#                      the 4th digit from the end holds the write-protect bits
#   sim/uevent.sock    where the SD driver listens for the kernel's uevents
#                      (made by the driver; bbsim card insert|remove sends there)
set -euo pipefail
: "${ROOT:?}"

mkdir -p "$ROOT/dev"
rm -f "$ROOT/dev/mmcblk0" "$ROOT/dev/mmcblk0p1" "$ROOT/sim/uevent.sock"
head -c 512 /dev/zero > "$ROOT/dev/mmcblk0"
put() {   # put OFFSET HEXBYTES...: bytes into the card's first sector
  local off=$1 b
  shift
  for b in "$@"; do
    printf "\\x$b" | dd of="$ROOT/dev/mmcblk0" bs=1 seek=$((off)) conv=notrunc status=none
    off=$((off + 1))
  done
}
# One partition from sector 8192 to the end of 32 GiB, type 0x0C, and the
# boot signature.
put 0x1C2 0c
put 0x1C6 00 20 00 00
put 0x1CA 00 e0 ff 03
put 0x1FE 55 aa
: > "$ROOT/dev/mmcblk0p1"

mkdir -p "$ROOT/sys/devices/platform/soc/sdc0" "$ROOT/sys/block/mmcblk0/device"
printf 'inserted\n' > "$ROOT/sys/devices/platform/soc/sdc0/sunxi_insert"
printf '400e00325b590000edc87f800a40406f\n' > "$ROOT/sys/block/mmcblk0/device/csd"
