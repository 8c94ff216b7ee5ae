#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs every test: the unit and integration
# tests (under Xvfb, against the loopback list server the tests start themselves),
# then the unit tests again in a sanitizer build, the integration tests again in a build
# of the whole program with UBSan, then each fuzzer for 30 s.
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
# Paths are taken relative to the checkout, so another clone of the same sources hits it too.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$here CCACHE_NOHASHDIR=true
fi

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

# The whole program (player, media component, dorvik, the test programs) built with
# UBSan, under the integration tests. A report ends its process with an error and is
# written to a file of its own, so that one in a process whose end no test looks at
# still fails the run. Left out: install_check, as the sanitizer compiles the source
# paths into the programs, which that test rightly refuses in an installed copy, and the
# package's checks, which are about the package and not about the programs' behaviour,
# and the web view on the GL path: on a software GL driver under this build on a busy
# machine the engine's GPU thread now and then never lets the first page finish, which is
# why such a machine takes the software path (the main build tests the GL path).
cmake -S . -B build-ubsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORIA_SANITIZE_UNDEFINED=ON \
  -DVELMORIA_WERROR=$werror "${launcher[@]}" >/dev/null
cmake --build build-ubsan -j"$jobs"
reports=$here/build-ubsan/ubsan-reports
rm -rf "$reports"; mkdir -p "$reports"
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build-ubsan --output-on-failure --timeout 300 -L integration \
    -E '^(install_check|package_check|licence_lines|player_e2e_gl)$' || status=1
if compgen -G "$reports/ubsan.*" >/dev/null; then
  echo "undefined behaviour reported in the integration tests:"
  cat "$reports"/ubsan.*
  status=1
fi

# The fuzzers of the readers of outside data: built with clang, each run for 30 s over
# its corpus (kept in build-fuzz between runs) and seeds. A finding fails the run; the
# input is kept in build-fuzz/fuzz-figures/findings/.
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELMORIA_FUZZ=ON -DVELMORIA_WERROR=$werror "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzzers
rm -f build-fuzz/fuzz-figures/*.txt
ctest --test-dir build-fuzz --output-on-failure --timeout 300 -j"$jobs" -L fuzz || status=1
echo "The fuzzers' figures:"
cat build-fuzz/fuzz-figures/*.txt 2>/dev/null || true

exit $status
