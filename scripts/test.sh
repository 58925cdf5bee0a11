#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs all tests:
# the suite in the release build, again with the plain twins of the byte
# scans (VQ_SIMD=0) and again under the address sanitizers, the
# tests of the code that runs threads under the thread sanitizer, then the fuzz
# corpus replay and a short fuzzing run. The benchmarks are built, not run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

bash scripts/deps.sh

# No library includes a header of a library above it: base, then rexec and
# grid on base, then batch (on base and rexec), batchconf, and the programs.
echo "== library layers"
declare -A below=([base]="base" [rexec]="base rexec" [grid]="base grid"
                  [batch]="base rexec batch" [batchconf]="base rexec batch batchconf")
layer_faults=0
for lib in "${!below[@]}"; do
  allowed=$(echo "${below[$lib]}" | tr ' ' '|')
  if grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(base|rexec|grid|batch|batchconf|cmd)/' \
       --include='*.h' --include='*.cpp' "$lib" | grep -vE "#[[:space:]]*include[[:space:]]*\"($allowed)/"; then
    layer_faults=1
  fi
done
if [ $layer_faults -ne 0 ]; then
  echo "layers: the includes above reach a library above their own" >&2
  exit 1
fi

bash scripts/build.sh release
bash scripts/build.sh plain
bash scripts/build.sh asan
bash scripts/build.sh fuzz

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1}

# Runs one suite, keeping its output for the closing count. A case that
# fails is run once more before the suite counts it as failed:
# the cases that time a peer's silence can miss a step on a machine loaded
# by the parallel run; a real fault fails both times.
run_suite() {
  local dir=$1 timeout=$2
  shift 2
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout "$timeout" --repeat until-pass:2 "$@" 2>&1 |
    tee "$dir/ctest.out"
}

echo "== tests (release)"
run_suite build 120
echo "== tests (release, plain twins of the byte scans)"
run_suite build-plain 120
echo "== tests (address and undefined-behaviour sanitizers)"
run_suite build-asan 300
echo "== tests (thread sanitizer: the grid kernel client, its background thread, and the other threaded code)"
tsan_targets=($(ninja -C build -t targets all |
  sed -n -E 's/^((grid_kernel_[a-z0-9_]+|grid_transport_thread_prims|grid_svcctl_rsc_call|batch_events_event_scan)_test): phony$/\1/p'))
bash scripts/build.sh tsan "${tsan_targets[@]}"
# Only those targets are built: the others stand in the list as *_NOT_BUILT.
run_suite build-tsan 300 -E '_NOT_BUILT$'
echo "== fuzz targets"
bash scripts/fuzz.sh

# Every suite passed (set -e stops on a failure); count what ran.
passed=0 skipped=0
for d in build build-plain build-asan build-tsan; do
  n=$(sed -n 's/.* tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' "$d/ctest.out" | tail -1)
  s=$(grep -c -E '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$d/ctest.out" || true)
  passed=$(( passed + ${n:-0} - s ))
  skipped=$(( skipped + s ))
done
echo "tests: $passed passed, 0 failed, $skipped skipped"
