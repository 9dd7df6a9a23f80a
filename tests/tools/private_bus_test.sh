#!/usr/bin/env bash
# The @bus tests pass on a machine without a bus too, so nothing else shows
# whether private_bus.sh really starts one: a command run through it must
# find a bus of its own at its session-bus address (not the tests'
# unreachable one), and the bus daemon there must answer.
#
#   private_bus_test.sh
#
# Exit 0 passed, 1 failed (a "FAIL:" line), 77 skipped (no dbus-run-session).
set -u
tools=$(cd "$(dirname "$0")" && pwd)
if ! command -v dbus-run-session >/dev/null; then
  echo "SKIP: dbus-run-session is missing (Debian package dbus; scripts/deps.sh installs it)"
  exit 77
fi
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-bus-test-XXXXXX") || fail "no temporary folder"
trap 'rm -rf "$work"' EXIT
# The desktop folders and the unreachable bus every test has.
# shellcheck source=tests/tools/test_homes.sh
. "$tools/test_homes.sh"
test_homes "$work/home" || fail "no desktop folders"
no_bus=${DBUS_SESSION_BUS_ADDRESS:-}

# Inside: the address it was given and the unreachable one of the script's
# own desktop folders, then the bus daemon's own answer to GetId (the bus's
# id), each within a minute.
# shellcheck disable=SC2016 # expanded inside the bus
timeout -k 5 90 bash "$tools/private_bus.sh" bash -c '
  echo "address: ${DBUS_SESSION_BUS_ADDRESS:-}"
  echo "folders: unix:path=${CORVANE_TEST_HOME:-}/no-bus"
  timeout -k 5 60 dbus-send --session --print-reply --reply-timeout=50000 --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.GetId' >"$work/out.txt" 2>&1
rc=$?
cat "$work/out.txt"
[ $rc = 77 ] && exit 77
address=$(sed -n 's/^address: //p' "$work/out.txt")
[ -n "$address" ] || fail "the command had no session-bus address"
for unreachable in "$no_bus" "$(sed -n 's/^folders: //p' "$work/out.txt")"; do
  [ "$address" != "$unreachable" ] || fail "the command had the tests' unreachable address $address, not a bus of its own"
done
[ $rc = 0 ] || fail "the call to the bus daemon ended with $rc"
grep -Eq '^ *string "[0-9a-f]{32}"$' "$work/out.txt" || fail "the bus daemon gave no id"
echo "PASS: the command reached a bus of its own at $address"
