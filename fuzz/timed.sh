#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One fuzzer for a bounded time over its corpus and seeds, as the test command runs it:
#   fuzz/timed.sh <fuzzer> <seconds> <corpus folder> <seeds folder> <figures folder>
# New inputs collect in the corpus folder and carry over to the next run. A finding
# (crash, undefined behaviour, leak, time-out, memory) ends the run non-zero with the
# report; the input is kept in <figures folder>/findings/, to become a seed once fixed.
# The run's figures go to stdout and to <figures folder>/<name>.txt.
set -uo pipefail
[ $# -eq 5 ] || { sed -n 2,6p "$0" >&2; exit 2; }
fuzzer=$1 seconds=$2 corpus=$3 seeds=$4 figures=$5
name=$(basename "$fuzzer")
name=${name%_fuzzer}
mkdir -p "$corpus" "$figures/findings"
rm -f "$figures/$name.txt"
log=$figures/$name.log
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$figures/findings/$name-" "$corpus" "$seeds" >"$log" 2>&1
status=$?
stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
last=$(grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -1)
cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9a-zA-Z]*\).*/\1/p' <<<"$last")
line=$(printf 'fuzz %-12s %8s runs in %ss (%s/s), %s new inputs, coverage %s, corpus %s, peak %s MB' \
  "$name" "$(stat number_of_executed_units)" "$seconds" "$(stat average_exec_per_sec)" \
  "$(stat new_units_added)" "${cov:-?}" "${corp:-?}" "$(stat peak_rss_mb)")
if [ $status -ne 0 ]; then
  echo "$line: FINDING (status $status)"
  grep -E 'ERROR|runtime error|SUMMARY|Test unit written|artifact_prefix|==[0-9]+==' "$log" | head -20
  echo "--- end of the fuzzer's output ($log):"
  tail -n 15 "$log"
  exit 1
fi
echo "$line" | tee "$figures/$name.txt"
