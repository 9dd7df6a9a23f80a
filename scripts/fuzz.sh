#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build.
#
#   scripts/fuzz.sh BUILD_DIR SECONDS    fuzz each target for SECONDS
#   scripts/fuzz.sh BUILD_DIR seeds      run each target once over its seeds
#
# FUZZ_JOBS targets run at a time (default 1); FUZZ_TARGETS, a list of
# names separated by blanks, limits the run to those targets; FUZZ_RSS_MB
# is the memory a target may hold (default 4096).
#
# New inputs go to BUILD_DIR/fuzz-corpus/<target> (the committed seeds in
# fuzz/corpus stay as they are); crash reproducers to BUILD_DIR/fuzz-crashes.
# Each target's line gives its executions (and per second), the coverage
# reached (edges, features, corpus inputs) and the time it ran.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1
mode=$2
jobs=${FUZZ_JOBS:-1}
crashes=$build/fuzz-crashes
mkdir -p "$crashes"

targets=()
while read -r t; do
  [ -n "$t" ] || continue
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $t "* ]]; then
    continue
  fi
  targets+=("$t")
done <"$build/fuzz_targets.txt"

# One target; its summary line goes to BUILD_DIR/fuzz-<target>.result.
run_one() {
  local t=$1 bin=$build/fuzz/fuzz_$1 seeds=$here/fuzz/corpus/$1 log=$build/fuzz-$1.log
  local start=$SECONDS rc
  if [ "$mode" = seeds ]; then
    "$bin" -runs=0 -print_final_stats=1 "$seeds" >"$log" 2>&1
  else
    mkdir -p "$build/fuzz-corpus/$t"
    "$bin" -max_total_time="$mode" -timeout=10 -rss_limit_mb="${FUZZ_RSS_MB:-4096}" -print_final_stats=1 \
      -artifact_prefix="$crashes/$t-" "$build/fuzz-corpus/$t" "$seeds" >"$log" 2>&1
  fi
  rc=$?
  local took=$((SECONDS - start))
  local execs rate last cov ft corp
  execs=$(grep -oE 'stat::number_of_executed_units:[[:space:]]+[0-9]+' "$log" | tail -1 | grep -oE '[0-9]+$')
  rate=$(grep -oE 'stat::average_exec_per_sec:[[:space:]]+[0-9]+' "$log" | tail -1 | grep -oE '[0-9]+$')
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
  ft=$(grep -oE 'ft: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
  corp=$(grep -oE 'corp: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
  local figures
  figures=$(printf '%s execs (%s/s), cov %s, ft %s, corpus %s, %ss' "${execs:-?}" "${rate:-?}" "${cov:-?}" \
    "${ft:-?}" "${corp:-?}" "$took")
  {
    if [ $rc = 0 ]; then
      printf '[fuzz] %-16s ok: %s\n' "$t" "$figures"
    else
      printf '[fuzz] %-16s FAILED (exit %d): %s, log %s\n' "$t" "$rc" "$figures" "$log"
      grep -E 'ERROR: |SUMMARY: |runtime error: ' "$log" | head -3 | sed 's/^/[fuzz]   /'
      grep -oE 'Test unit written to .*' "$log" | sed 's/^Test unit written to /[fuzz]   reproducer: /'
    fi
  } >"$build/fuzz-$t.result"
  return $rc
}

failed=()
running=0
for t in "${targets[@]}"; do
  rm -f "$build/fuzz-$t.result"
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait
for t in "${targets[@]}"; do
  cat "$build/fuzz-$t.result"
  grep -q ' ok: ' "$build/fuzz-$t.result" || failed+=("$t")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "[fuzz] failed: ${failed[*]}"
  exit 1
fi
echo "[fuzz] all targets passed"
