#!/usr/bin/env bash
# Runs a command inside a private D-Bus session bus, as on a desktop, so the
# tests take the paths a session bus opens (SDL's desktop services, the
# Secret Service of the credential store, GTK's accessibility bridge). The
# bus starts with desktop folders of the run's own (test_homes.sh) and a
# runtime folder of its own, so the services it starts on demand (a keyring
# daemon, the accessibility bus) keep their files there and never meet the
# user's. Exit 77 (skipped) without dbus-run-session.
#
#   private_bus.sh COMMAND [ARGS...]
set -u
if ! command -v dbus-run-session >/dev/null; then
  echo "SKIP: dbus-run-session is missing (Debian package dbus; scripts/deps.sh installs it)"
  exit 77
fi
home=$(mktemp -d "${TMPDIR:-/tmp}/corvane-bus-XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
# shellcheck source=tests/tools/test_homes.sh
. "$(dirname "$0")/test_homes.sh"
unset CORVANE_TEST_HOME
test_homes "$home" || exit 1
mkdir -m 700 "$home/run" && export XDG_RUNTIME_DIR=$home/run
# dbus-run-session and its bus daemon keep the unreachable address; the
# command, and each service the bus starts, get the bus's own.
dbus-run-session -- "$@"
