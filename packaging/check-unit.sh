#!/usr/bin/env bash
# Checks the service's template unit as systemd reads it:
#   check-unit.sh UNIT PROGRAM
# UNIT is the configured orvenka@.service; its ExecStart names the installed program, which is
# put in PROGRAM's place (the build's) for systemd-analyze verify, run on the instance
# orvenka@cellar. Its warnings are failures too. Exits 77 (skipped) without systemd-analyze.
set -euo pipefail
unit=$1
program=$2

fail() {
  printf 'check-unit: %s\n' "$*" >&2
  exit 1
}

if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze is not installed (Debian package systemd): skipped" >&2
  exit 77
fi
[ -x "$program" ] || fail "no program $program"
grep -qE '^ExecStart=/[^ ]*/orvenka --service ' "$unit" || fail "$unit starts no orvenka --service"
for key in Type=notify WatchdogSec=10 Restart=on-failure DynamicUser=yes \
  SupplementaryGroups=dialout StateDirectory=orvenka/%i ProtectSystem=strict \
  NoNewPrivileges=yes PrivateTmp=yes; do
  grep -qxF "$key" "$unit" || fail "$unit lacks $key"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed -E "s|^ExecStart=/[^ ]*/orvenka |ExecStart=$program |" "$unit" >"$work/orvenka@cellar.service"
out=$(systemd-analyze verify --man=no "$work/orvenka@cellar.service" 2>&1) ||
  fail "systemd-analyze verify refuses $unit:"$'\n'"$out"
[ -z "$out" ] || fail "systemd-analyze verify warns about $unit:"$'\n'"$out"
echo "$unit: verified"
