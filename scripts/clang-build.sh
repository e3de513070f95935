#!/usr/bin/env bash
# Builds everything a second time with clang, warnings as errors, so the code stays warning-free
# under both compilers. Nothing is run: the tests ran in the gcc build (scripts/test.sh). Clang
# warns from its front end, so the build is unoptimised and without debug information: the
# warnings are the same, the build is much quicker.
#
#   BUILD_DIR=build-clang ./scripts/clang-build.sh
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

build_dir=${BUILD_DIR:-build-clang}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DLANTRIX_WERROR=ON -DLANTRIX_BENCH=ON >/dev/null
cmake --build "$build_dir" -j "$jobs"
