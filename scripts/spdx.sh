#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence line at the top of every source of the project that lacks it (after
# a script's "#!" line); with --check, only lists those that lack it and fails if any do.
set -euo pipefail
cd "$(dirname "$0")/.."
id='SPDX-License-Identifier: GPL-3.0-or-later'
check=0
[ "${1:-}" = "--check" ] && check=1
missing=0
while IFS= read -r f; do
  head -n 3 "$f" | grep -qF "$id" && continue
  missing=1
  if [ $check -eq 1 ]; then echo "no licence line: $f"; continue; fi
  case "$f" in
    *.cpp|*.h|*.c|*.c.in) line="// $id" ;;
    *) line="# $id" ;;
  esac
  if head -c 2 "$f" | grep -q '^#!'; then
    sed -i "1a $line" "$f"
  else
    sed -i "1i $line" "$f"
  fi
done < <(git ls-files -- '*.cpp' '*.h' '*.c' '*.c.in' '*.cmake' '*.cmake.in' '*CMakeLists.txt' '*.sh' '.ci/run')
[ $check -eq 1 ] && [ $missing -eq 1 ] && exit 1
exit 0
