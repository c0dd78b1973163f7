#!/usr/bin/env bash
# The flash of the board, empty: the partitions dev/nanda (logo, and the
# device of the boot-area requests), dev/nandb (env), dev/nandc (boot) and
# dev/nandd (rootfs) as plain files, the boot areas sim/nand/boot0 and
# sim/nand/uboot, and sim/nand/fail, the targets whose writes fail (none).
set -euo pipefail
: "${ROOT:?}"

mkdir -p "$ROOT/dev" "$ROOT/sim/nand"
for part in nanda nandb nandc nandd; do : > "$ROOT/dev/$part"; done
: > "$ROOT/sim/nand/boot0"
: > "$ROOT/sim/nand/uboot"
: > "$ROOT/sim/nand/fail"
