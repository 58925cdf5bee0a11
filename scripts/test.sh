#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs all tests:
# the suite in the release build and again under the sanitizers, then the fuzz
# corpus replay and a short fuzzing run. The benchmarks are built, not run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

bash scripts/deps.sh

bash scripts/build.sh release
bash scripts/build.sh asan
bash scripts/build.sh fuzz

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

echo "== tests (release)"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 120
echo "== tests (address and undefined-behaviour sanitizers)"
ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 300
echo "== fuzz targets"
bash scripts/fuzz.sh
