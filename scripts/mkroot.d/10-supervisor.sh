#!/usr/bin/env bash
# The supervisor's side of the simulated board: the tool it runs on the GPS
# serial port at start ("stty -F /dev/ttyS4 -echo ..."). The simulated port
# has no line settings, so the fake only records the call. A fake from
# scripts/fake of the same name takes precedence.
set -euo pipefail
: "${ROOT:?}"

mkdir -p "$ROOT/sim/bin"
if [ ! -e "$ROOT/sim/bin/stty" ]; then
  cat > "$ROOT/sim/bin/stty" <<'F'
#!/usr/bin/env bash
# Fake stty: records its arguments in sim/calls.log and succeeds.
. "$(dirname "$0")/_record"
bb_record "$@"
exit 0
F
  chmod 0755 "$ROOT/sim/bin/stty"
fi
