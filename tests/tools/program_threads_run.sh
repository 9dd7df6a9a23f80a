#!/usr/bin/env bash
# Short runs of the real program with the emulation thread on jag_ball, for
# the ThreadSanitizer pass (and the other passes alike): a sanitizer report
# ends the program with a non-zero exit code, which fails the run.
#
#   program_threads_run.sh headless|windowed|gdb|gdb-sleeping PROGRAM TESTDATA WORKDIR
#
# headless: 600 frames and a save-state round trip.
# windowed: on the X display, a state saved and loaded with F5 and F7, a
#           screenshot and the end through the script's quit; the opened game
#           is in the recently-used list of the run's own XDG_DATA_HOME. With
#           no session bus, or inside tests/tools/private_bus.sh.
# gdb:      headless, halted at boot for a stock gdb-multiarch on a free
#           loopback port: registers, a step, memory and a monitor command
#           from the emulation thread's halt, then detach and 120 frames.
# gdb-sleeping: headless on poly_engine, whose 68000 sleeps after STOP, with
#           no wait at start: gdb's attach halts it, a step of it runs a
#           field on the emulation thread, then detach and a quit request.
# Exit 0 passed, 1 failed (a "FAIL:" line, or the "NO VERDICT:" line of a
# leak checker's crash), 77 skipped (no test data or no display).
set -u
mode=$1 program=$2 testdata=$3 work=$4
game=$testdata/homebrew/jag_ball.j64
if [ ! -f "$game" ]; then
  echo "SKIP: test data missing: $game (../shared/testdata)"
  exit 77
fi
# Without "..", as the program names it in the recently-used list.
game=$(cd "$testdata/homebrew" && pwd -L)/jag_ball.j64
rm -rf "$work"
mkdir -p "$work"
export SDL_AUDIO_DRIVER=dummy
# Desktop folders of the run's own (the recently-used list among them), and
# no session bus unless private_bus.sh started this inside one.
# shellcheck source=tests/tools/test_homes.sh
. "$(dirname "$0")/test_homes.sh"
test_homes "$work/home"

fail() { echo "FAIL: $*"; exit 1; }
# The headless and windowed runs end within five minutes, far longer than
# one takes under the sanitizers: a run that hangs is killed and fails.
run_limit=300
bounded() {  # COMMAND...: the command within the limit
  timeout -k 10 "$run_limit" "$@"
}
ran_out() {  # CODE
  if [ "$1" = 124 ] || [ "$1" = 137 ]; then
    cat "$work/out.txt" "$work/err.txt"
    fail "the program still ran after $run_limit s: killed"
  fi
}
# The program's exit code. In the sanitizer pass LeakSanitizer's checker now
# and then crashes at the program's exit (its fatal error instead of a
# verdict): such a run fails only once every other check has passed, with
# the line that make test runs a test again for (scripts/ctest_log.py).
no_verdict=
check_exit() {  # CODE
  [ "$1" = 0 ] && return
  grep -q 'LeakSanitizer has encountered a fatal error' "$work/err.txt" || fail "exit code $1"
  no_verdict=1
}
need_gdb() {
  if ! command -v gdb-multiarch >/dev/null; then
    echo "SKIP: gdb-multiarch not installed: skipping the stock GDB test"
    exit 77
  fi
}
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
# Up to a minute for the program (PID) to say that its stub listens on PORT.
wait_for_stub() {  # PID PORT
  for _ in $(seq 600); do
    grep -q "stub listening on 127.0.0.1:$2" "$work/err.txt" 2>/dev/null && break
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
}
# The program's exit status once it has ended (killed after two minutes).
end_of() {  # PID
  timeout 120 tail --pid="$1" -f /dev/null
  kill -9 "$1" 2>/dev/null
  wait "$1"
}

case $mode in
headless)
  bounded "$program" --headless --data-dir "$work/data" "$game" --frames 600 --emu-thread on --state-roundtrip \
    >"$work/out.txt" 2>"$work/err.txt"
  rc=$?
  ran_out $rc
  cat "$work/out.txt" "$work/err.txt"
  check_exit $rc
  grep -q '^headless: OK' "$work/out.txt" || fail "no 'headless: OK'"
  ;;
windowed)
  if [ -z "${DISPLAY:-}" ]; then
    echo "SKIP: no X display: run the tests under xvfb-run"
    exit 77
  fi
  cat >"$work/script.txt" <<SCRIPT
1500 key tap F5
1800 expect toast=State saved to Slot 0
2100 key tap F7
2400 expect toast=State loaded from Slot 0
2700 shot $work/shot.png
2800 quit
SCRIPT
  bounded "$program" --data-dir "$work/data" "$game" --emu-thread on --tv-test-script "$work/script.txt" \
    >"$work/out.txt" 2>"$work/err.txt"
  rc=$?
  ran_out $rc
  cat "$work/out.txt" "$work/err.txt"
  check_exit $rc
  grep -q 'FAIL' "$work/err.txt" && fail "a script line failed"
  grep -q '^\[emu\] emulation thread on' "$work/err.txt" || fail "the emulation thread did not run"
  grep -qx "tv script: shot $work/shot.png" "$work/err.txt" || fail "no screenshot"
  [ -s "$work/shot.png" ] || fail "the screenshot is empty"
  # The opened game went to the recently-used list.
  grep -q "href=\"file://$game\"" "$XDG_DATA_HOME/recently-used.xbel" || fail "the game is not in the recently-used list"
  ;;
gdb)
  need_gdb
  port=$(free_port)
  "$program" --headless --verbose --data-dir "$work/data" "$game" --frames 120 --emu-thread on \
    --option corvane_gdb_stub=enabled --option corvane_gdb_port="$port" --option corvane_gdb_wait=enabled \
    --option corvane_gdb_halt_timeout=60 >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
  wait_for_stub $pid "$port"
  timeout -k 5 60 gdb-multiarch -nx -batch -ex 'set architecture m68k' -ex 'set endian big' -ex 'set remotetimeout 10' \
    -ex "target remote 127.0.0.1:$port" -ex 'info registers pc' -ex 'stepi' -ex 'x/4xh $pc' \
    -ex 'monitor regs' -ex 'detach' >"$work/gdb.txt" 2>&1
  grc=$?
  end_of $pid
  rc=$?
  cat "$work/gdb.txt" "$work/out.txt" "$work/err.txt"
  [ $grc = 0 ] || fail "gdb exit code $grc"
  check_exit $rc
  grep -q '^pc  *0x802000' "$work/gdb.txt" || fail "gdb did not see the halt at boot"
  grep -q '68K PC=\$' "$work/gdb.txt" || fail "no monitor output"
  grep -q '^\[emu\] emulation thread on' "$work/err.txt" || fail "the emulation thread did not run"
  grep -q '^headless: OK' "$work/out.txt" || fail "no 'headless: OK'"
  ;;
gdb-sleeping)
  need_gdb
  poly=$testdata/homebrew/poly_engine.j64
  if [ ! -f "$poly" ]; then
    echo "SKIP: test data missing: $poly (../shared/testdata)"
    exit 77
  fi
  port=$(free_port)
  "$program" --headless --verbose --data-dir "$work/data" "$poly" --frames 100000000 --emu-thread on \
    --option corvane_gdb_stub=enabled --option corvane_gdb_port="$port" >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
  wait_for_stub $pid "$port"
  timeout -k 5 120 gdb-multiarch -nx -batch -ex 'set architecture m68k' -ex 'set endian big' \
    -ex 'set remotetimeout 10' -ex "target remote 127.0.0.1:$port" -ex 'info registers pc' -ex 'stepi' \
    -ex 'monitor regs' -ex 'detach' >"$work/gdb.txt" 2>&1
  grc=$?
  kill -TERM $pid 2>/dev/null
  end_of $pid
  rc=$?
  cat "$work/gdb.txt" "$work/out.txt" "$work/err.txt"
  [ $grc = 0 ] || fail "gdb exit code $grc"
  check_exit $rc
  grep -q '^pc  *0x80203e' "$work/gdb.txt" || fail "gdb did not see the halt after the STOP"
  grep -q 'no interrupt woke it in a field' "$work/gdb.txt" || fail "the step of the sleeping 68000 did not say so"
  grep -q 'SR=\$2700 sleeping after STOP' "$work/gdb.txt" || fail "no monitor output"
  # The client may answer each halt before the program's own pump looks.
  grep -q 'halt: target=0 reason=3 pc=\$80203E (the 68000 sleeps after STOP)' "$work/err.txt" \
    || fail "no halt after the STOP"
  grep -q '^\[emu\] emulation thread on' "$work/err.txt" || fail "the emulation thread did not run"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
if [ -n "$no_verdict" ]; then
  echo "NO VERDICT: $mode: every other check passed, but LeakSanitizer's checker crashed at the program's exit"
  exit 1
fi
echo "PASS: $mode"
