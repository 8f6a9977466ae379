#!/usr/bin/env bash
# Builds everything twice (release, and with address and undefined-behaviour sanitizers) and runs
# every test in both trees, then fuzzes each surface for a minute when clang is there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release -DPROC_TESTS=ON
ctest --test-dir build --output-on-failure -j "$(nproc)"
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DPROC_SANITIZE=ON -DPROC_TESTS=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
# Coverage-guided fuzzing of the default targets, a minute each (scripts/fuzz.sh; it says so and
# goes on when clang or libFuzzer is missing).
scripts/fuzz.sh 60
