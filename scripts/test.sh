#!/usr/bin/env bash
# The whole of `make test`: dependencies, the normal build and its tests on a
# virtual X display (Xvfb with Mesa's software OpenGL), the AddressSanitizer +
# UBSan build and its tests (with the fuzz targets' seeds), and the
# ThreadSanitizer pass over the tests labelled "threads". Every pass runs even
# when an earlier one failed; any failure fails the script. It ends with the
# wall and CPU time of each phase.
#
# Settings come from the environment (the Makefile passes its variables):
# BUILD, ASAN_BUILD, TSAN_BUILD, TSAN_TARGETS, JOBS, CMAKE_BUILD_TYPE.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
BUILD=${BUILD:-build}
ASAN_BUILD=${ASAN_BUILD:-build-asan}
TSAN_BUILD=${TSAN_BUILD:-build-tsan}
TSAN_TARGETS=${TSAN_TARGETS:-corvane_frontend_tests corvane}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
CMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo}

# Mesa's software renderer (llvmpipe) starts a rendering thread per core in
# every process that opens a window; with ctest running a process per core
# those threads only compete, tripling the tests' CPU time for the same wall
# time. The tests' windows are small: each draws on its own thread.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}

times_file=$(mktemp)
trap 'rm -f "$times_file" "$times_file".*' EXIT
# CPU seconds (user + system) of every process this shell has waited for:
# the second line of `times`, read in this shell (a command substitution
# would be a subshell without those children).
children_cpu() {
  times >"$times_file.cpu"
  tail -n 1 "$times_file.cpu" | awk '
    function secs(t,  m) { m = index(t, "m"); return substr(t, 1, m - 1) * 60 + substr(t, m + 1, length(t) - m - 1) }
    { printf "%.1f", secs($1) + secs($2) }'
}
# phase NAME COMMAND...: runs the command in a subshell and records its wall
# and CPU time (compilers under ninja, tests under ctest) with its status.
phase() {
  local name=$1 start end rc
  shift
  start=$(date +%s.%N)
  children_cpu >"$times_file.before"
  ( "$@" )
  rc=$?
  children_cpu >"$times_file.after"
  end=$(date +%s.%N)
  awk -v n="$name" -v a="$start" -v b="$end" -v rc="$rc" -v c0="$(cat "$times_file.before")" \
      -v c1="$(cat "$times_file.after")" 'BEGIN { printf "%s\t%.1f\t%.1f\t%s\n", n, b - a, c1 - c0, rc }' >>"$times_file"
  return $rc
}
say() { printf '[make] %s\n' "$*"; }

configure() {  # BUILD_DIR [CMAKE ARGS...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -C "$BUILD/deps.cmake" -DCMAKE_BUILD_TYPE="$CMAKE_BUILD_TYPE" "$@" >/dev/null \
    || { say "configure of $dir failed; see the CMake output above"; return 1; }
}

# Every compile of a build notes in DIR/ccache-stats.log whether the compile
# cache served it (ccache's own per-compile log, so builds running beside
# this one do not count).
cache_log() {  # DIR
  mkdir -p "$1" && rm -f "$1/ccache-stats.log"
  CCACHE_STATSLOG=$(cd "$1" && pwd)/ccache-stats.log && export CCACHE_STATSLOG
}
# Forgets the last test run in DIR, so a pass that does not run shows so.
forget_tests() {  # DIR
  rm -f "$1/ctest.log" "$1/ctest.again.log" "$1"/LastTest.run*.log "$1"/Testing/Temporary/LastTest*.log
}

# Every pass builds what its tests run and nothing else: the benchmarks are
# make bench's.
NO_BENCHES=(-DCORVANE_BENCHES=OFF)
normal_build() {
  cache_log "$BUILD" && configure "$BUILD" "${NO_BENCHES[@]}" && say "building in $BUILD" \
    && cmake --build "$BUILD" -j "$JOBS"
}
# The virtual display. -noreset: Xvfb otherwise resets whenever its last
# client leaves, and a window test that connects during that reset is
# refused ("No available video device") although nothing is wrong.
XVFB_ARGS="-screen 0 1280x1024x24 -noreset"
normal_tests() {
  say "running the tests"
  forget_tests "$BUILD"
  xvfb-run -a -s "$XVFB_ARGS" ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" \
    2>&1 | tee "$BUILD/ctest.log"
  return "${PIPESTATUS[0]}"
}
# CMakeLists.txt gives the sanitizer passes' code light optimisation, and the
# code they do not instrument comes compiled from the normal build.
SAN_FLAGS=("${NO_BENCHES[@]}")
asan_build() {
  say "building the sanitizer pass in $ASAN_BUILD"
  cache_log "$ASAN_BUILD" && configure "$ASAN_BUILD" -DCORVANE_SANITIZE=ON "${SAN_FLAGS[@]}" \
    && cmake --build "$ASAN_BUILD" -j "$JOBS"
}
# The leak checker does not follow the dynamic TLS of dlopened libraries
# (intercept_tls_get_addr=0). GCC 12's runtime takes a dynamic TLS block that
# starts 16 bytes into a page for glibc 2.19's layout and reads the block's
# start from the 16 bytes before it; glibc 2.36 allocates these blocks with
# malloc, so what it reads is the allocator's chunk header, a small number,
# and the checker crashes at exit scanning from there ("Tracer caught signal
# 11: addr=0x12d0"), in every run whose heap happens to put a block there.
# Our own code's TLS is static and still scanned.
asan_ctest() {  # CTEST ARGS...
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$here/tests/lsan.supp" \
    xvfb-run -a -s "$XVFB_ARGS" ctest --test-dir "$ASAN_BUILD" --output-on-failure "$@"
}
asan_tests() {
  say "running the tests under AddressSanitizer and UBSan"
  forget_tests "$ASAN_BUILD"
  asan_ctest -j "$JOBS" 2>&1 | tee "$ASAN_BUILD/ctest.log"
  local rc=${PIPESTATUS[0]} crashed again console=$ASAN_BUILD/ctest.log temporary=$ASAN_BUILD/Testing/Temporary
  # A crash of the leak checker itself is no finding about the program (GCC
  # 12's checker has faulted in its pointer scan at a near-null address; seen in
  # windowed runs of the program under load): a test that failed by its exit
  # code alone, whose output holds that crash and nothing else that fails (no
  # GoogleTest failure, no sanitizer report, no output cut short;
  # scripts/ctest_log.py), runs again from the start, at most twice, and only
  # when no other test failed. A test CTest did not run, a time-out, a death
  # by a signal or an output pattern's verdict is a failure of its own.
  # Each run's log is kept for the summary; a run again that matches no test
  # fails.
  for again in 1 2; do
    crashed=$(python3 scripts/checker_crashes.py "$temporary" "$console")
    [ "$rc" != 0 ] && [ -n "$crashed" ] || return "$rc"
    say "LeakSanitizer's checker crashed (and nothing else failed) in: $(echo $crashed); running them again ($again of 2)"
    cp "$temporary/LastTest.log" "$ASAN_BUILD/LastTest.run$again.log"
    rm -f "$temporary/LastTestsFailed.log"
    console=$ASAN_BUILD/ctest.again.log
    asan_ctest -R "^($(paste -sd '|' <<<"$crashed"))\$" --no-tests=error 2>&1 | tee "$console"
    rc=${PIPESTATUS[0]}
    cat "$console" >>"$ASAN_BUILD/ctest.log"
  done
  return "$rc"
}
# ThreadSanitizer: only TSAN_TARGETS, only the tests labelled "threads" (the
# program's own windowed run among them, hence the virtual display); any
# report fails a test (halt_on_error), and finding no such test is an error.
# Address space randomisation is switched off where the machine allows it,
# since the ThreadSanitizer runtime of GCC 12 cannot map its shadow memory
# under the large randomisation of newer kernels.
tsan_build() {
  say "building the ThreadSanitizer pass in $TSAN_BUILD"
  forget_tests "$TSAN_BUILD"
  # shellcheck disable=SC2086 # TSAN_TARGETS is a list
  cache_log "$TSAN_BUILD" && configure "$TSAN_BUILD" -DCORVANE_TSAN=ON "${SAN_FLAGS[@]}" \
    && cmake --build "$TSAN_BUILD" -j "$JOBS" --target $TSAN_TARGETS
}
tsan_tests() {
  say "running the tests labelled threads under ThreadSanitizer"
  forget_tests "$TSAN_BUILD"
  local norand=()
  setarch "$(uname -m)" -R true 2>/dev/null && norand=(setarch "$(uname -m)" -R)
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tests/tsan.supp" \
    "${norand[@]}" xvfb-run -a -s "$XVFB_ARGS" ctest --test-dir "$TSAN_BUILD" -L threads --no-tests=error \
      --output-on-failure -j "$JOBS" \
    2>&1 | tee "$TSAN_BUILD/ctest.log"
  return "${PIPESTATUS[0]}"
}

# One pass's results: CTest's line (with the line of a run again after the
# first), then its GoogleTest cases over every run, each test run again with
# its earlier runs' reasons, and every skipped case with its reason.
summary() {  # NAME DIR
  local dir=$2
  say "$1 $(grep -E 'tests passed|tests failed' "$dir/ctest.log" 2>/dev/null \
    | awk '{ printf "%s%s", (NR > 1 ? "; run again: " : ""), $0 } END { if (!NR) printf "did not run" }')"
  [ -f "$dir/ctest.log" ] || return 0
  python3 scripts/test_cases.py "$dir/ctest.log" "$dir/LastTest.run1.log" "$dir/LastTest.run2.log" \
    "$dir/Testing/Temporary/LastTest.log" \
    | sed 's/^/[make]     /'
}

# Sourced (tests/scripts/asan_retry_test.py): the functions alone.
(return 0 2>/dev/null) && return 0

# The passes' own processes (xvfb-run, the virtual display, CTest, and each
# test until it sets up its desktop folders: tests/support/test_homes.cpp,
# tests/tools/test_homes.sh) have an unreachable session bus too, at a path
# nothing creates. A process on the tests' display with no address at all
# would have libdbus or GLib start a bus on demand (dbus-launch, where
# dbus-x11 is installed), which leaves its address file in ~/.dbus; and the
# tests never need the user's own bus.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$times_file.no-bus"

mode=${1:-all}
if [ "$mode" = threads ]; then
  phase "thread build" tsan_build && phase "thread tests" tsan_tests
  exit $?
fi

phase dependencies bash scripts/deps.sh "$BUILD" || exit 1
phase build normal_build || exit 1
phase tests normal_tests; normal=$?
asan=1
phase "sanitizer build" asan_build && { phase "sanitizer tests" asan_tests; asan=$?; }
tsan=1
phase "thread build" tsan_build && { phase "thread tests" tsan_tests; tsan=$?; }

summary "normal run:   " "$BUILD"
summary "sanitizer run:" "$ASAN_BUILD"
summary "thread run:   " "$TSAN_BUILD"
say "compile cache: build $(bash scripts/cache_hits.sh "$BUILD"); sanitizer build" \
  "$(bash scripts/cache_hits.sh "$ASAN_BUILD"); thread build $(bash scripts/cache_hits.sh "$TSAN_BUILD")"
say "phase times (wall and CPU seconds):"
# CI may run on two cores: the CPU seconds halved are about the least wall
# time the same work takes there.
awk -F '\t' '{ printf "[make]   %-16s wall %7.1f s   cpu %8.1f s%s\n", $1, $2, $3, ($4 == 0 ? "" : "   (failed)")
               w += $2; c += $3 }
             END { printf "[make]   %-16s wall %7.1f s   cpu %8.1f s (%.1f CPU-minutes)\n", "total", w, c, c / 60
                   printf "[make]   on 2 cores: about %.1f minutes (CPU seconds / 2)\n", c / 120 }' "$times_file"
[ "$normal" = 0 ] && [ "$asan" = 0 ] && [ "$tsan" = 0 ]
