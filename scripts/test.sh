#!/usr/bin/env bash
# Installs what is missing, builds everything (program, libraries, tests, fuzz replays,
# benchmarks) warning-free, and runs the whole test suite. The exit code is the tests' result.
#
#   BUILD_DIR=build-asan LANTRIX_SANITIZE=address,undefined ./scripts/test.sh
#   BUILD_DIR=build-tsan LANTRIX_SANITIZE=thread ./scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

build_dir=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DLANTRIX_WERROR=ON -DLANTRIX_BENCH=ON \
  -DLANTRIX_SANITIZE="${LANTRIX_SANITIZE:-}" >/dev/null
cmake --build "$build_dir" -j "$jobs"

# Tests never need a display: windows are drawn into images.
export LANTRIX_HEADLESS=1
# Leaks and races inside system libraries are not ours (see the files).
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
# glib hands out GObjects and small records (a PangoFontDescription...) from its slice pools,
# where LeakSanitizer sees a leaked one as pool memory still in use: sanitizer runs have glib
# take each from malloc.
if [ -n "${LANTRIX_SANITIZE:-}" ]; then
  export G_SLICE=always-malloc
fi
cd "$build_dir"
ctest --output-on-failure -j "$jobs" ${CTEST_ARGS:-}
