#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build.
#
#   scripts/fuzz.sh BUILD_DIR SECONDS    fuzz each target for SECONDS
#   scripts/fuzz.sh BUILD_DIR seeds      run each target once over its seeds
#
# New inputs go to BUILD_DIR/fuzz-corpus/<target> (the committed seeds in
# fuzz/corpus stay as they are); crash reproducers to BUILD_DIR/fuzz-crashes.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1
mode=$2
crashes=$build/fuzz-crashes
mkdir -p "$crashes"
failed=()
while read -r t; do
  [ -n "$t" ] || continue
  bin=$build/fuzz/fuzz_$t
  seeds=$here/fuzz/corpus/$t
  log=$build/fuzz-$t.log
  if [ "$mode" = seeds ]; then
    "$bin" -runs=0 "$seeds" >"$log" 2>&1
  else
    mkdir -p "$build/fuzz-corpus/$t"
    "$bin" -max_total_time="$mode" -timeout=10 -rss_limit_mb=4096 -print_final_stats=0 \
      -artifact_prefix="$crashes/$t-" "$build/fuzz-corpus/$t" "$seeds" >"$log" 2>&1
  fi
  rc=$?
  if [ $rc = 0 ]; then
    printf '[fuzz] %-16s ok (%s)\n' "$t" "$(grep -oE '#[0-9]+[[:space:]]+(DONE|INITED).*' "$log" | tail -1 | cut -c1-60)"
  else
    failed+=("$t")
    printf '[fuzz] %-16s FAILED (exit %d), log %s\n' "$t" "$rc" "$log"
    grep -E 'ERROR: |SUMMARY: |runtime error: ' "$log" | head -3 | sed 's/^/[fuzz]   /'
    grep -oE 'Test unit written to .*' "$log" | sed 's/^Test unit written to /[fuzz]   reproducer: /'
  fi
done <"$build/fuzz_targets.txt"
if [ ${#failed[@]} -gt 0 ]; then
  echo "[fuzz] failed: ${failed[*]}"
  exit 1
fi
echo "[fuzz] all targets passed"
