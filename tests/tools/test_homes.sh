# shellcheck shell=bash
# Sourced by the test scripts. test_homes DIR gives this shell, and every
# program it starts, the desktop folders of tests/support/test_homes.cpp
# under DIR: XDG data, config and state homes, GLib's settings in memory and
# an unreachable session bus. A shell that already has them
# (CORVANE_TEST_HOME set) keeps its own.
test_homes() {  # DIR
  [ -n "${CORVANE_TEST_HOME:-}" ] && return 0
  mkdir -p "$1/data" "$1/config" "$1/state" || return 1
  export CORVANE_TEST_HOME=$1 XDG_DATA_HOME=$1/data XDG_CONFIG_HOME=$1/config XDG_STATE_HOME=$1/state \
    GSETTINGS_BACKEND=memory DBUS_SESSION_BUS_ADDRESS=unix:path=$1/no-bus
}
