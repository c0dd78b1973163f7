#!/usr/bin/env bash
# The simulated unit's kernel as the supervisor asks for it when the phone
# wants the device information: "uname -r" and /proc/sys/kernel/osrelease
# (its fallback) give the board's release. A fake from scripts/fake of the
# same name takes precedence.
set -euo pipefail
: "${ROOT:?}"

release=4.9.118
mkdir -p "$ROOT/proc/sys/kernel" "$ROOT/sim/bin"
printf '%s\n' "$release" > "$ROOT/proc/sys/kernel/osrelease"
if [ ! -e "$ROOT/sim/bin/uname" ]; then
  cat > "$ROOT/sim/bin/uname" <<F
#!/usr/bin/env bash
# Fake uname: "-r" prints the simulated kernel release, otherwise "Linux".
. "\$(dirname "\$0")/_record"
bb_record "\$@"
if [ "\${1:-}" = "-r" ]; then echo $release; else echo Linux; fi
F
  chmod 0755 "$ROOT/sim/bin/uname"
fi
