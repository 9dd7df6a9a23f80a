#!/usr/bin/env bash
# How many compiles of the last build in DIR the compile cache served, from
# the per-compile log the build wrote (CCACHE_STATSLOG=DIR/ccache-stats.log,
# so builds running beside it do not count):
#
#   cache_hits.sh DIR   ->   "N of M compiles from the compile cache (P%)"
awk '$1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hit++ } $1 == "cache_miss" { miss++ }
     END { n = hit + miss; if (n) printf "%d of %d compiles from the compile cache (%.1f%%)\n", hit, n, 100 * hit / n
           else print "nothing compiled" }' "$1/ccache-stats.log" 2>/dev/null || echo "nothing compiled"
