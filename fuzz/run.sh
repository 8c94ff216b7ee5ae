#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A long run of one fuzzer at the lowest priority (the machine is shared):
#   fuzz/run.sh <fuzz build folder> <name> [runs [libFuzzer options...]]   # runs default 1000000
# names: field_reader hive asx res_address link_text closer_list
set -euo pipefail
[ $# -ge 2 ] || { sed -n 2,4p "$0" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
name=$2
runs=${3:-1000000}
shift $(( $# < 3 ? $# : 3 ))
if [ "$name" = closer_list ]; then
  corpus=$build/closer/fuzz/corpus seeds=$here/closer/fuzz/seeds
else
  corpus=$build/fuzz/corpus/$name seeds=$here/fuzz/seeds/$name
fi
mkdir -p "$corpus"
export QT_QPA_PLATFORM=offscreen
exec nice -n 19 "$build/bin/${name}_fuzzer" -runs="$runs" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$@" "$corpus" "$seeds"
