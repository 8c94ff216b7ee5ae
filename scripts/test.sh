#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and integration
# tests (under Xvfb, against the loopback list server the tests start themselves),
# then the unit tests again in a sanitizer build, then each fuzzer for a few seconds.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/install-deps.sh

jobs=$(nproc)
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
# Proxies of the caller must not leak into the players under test.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
export QTWEBENGINE_DISABLE_SANDBOX=1
# A compiler cache, where the machine has one, only makes the builds faster.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORIA_WERROR=$werror "${launcher[@]}" >/dev/null
cmake --build build -j"$jobs"

status=0
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build --output-on-failure --timeout 300 || status=1

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVELMORIA_SANITIZE=ON -DVELMORIA_UNIT_ONLY=ON \
  -DVELMORIA_WERROR=$werror "${launcher[@]}" >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure --timeout 300 -L unit || status=1

# The fuzzers of the readers of outside data: built with clang, run briefly on their seeds.
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELMORIA_FUZZ=ON -DVELMORIA_WERROR=$werror "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzzers
ctest --test-dir build-fuzz --output-on-failure --timeout 300 -L fuzz || status=1

exit $status
