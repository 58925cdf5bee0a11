#!/usr/bin/env bash
# Configures and builds one configuration.
#   scripts/build.sh release   build/          warnings as errors, tests and benchmarks
#   scripts/build.sh asan      build-asan/     AddressSanitizer + UndefinedBehaviorSanitizer, tests
#   scripts/build.sh tsan      build-tsan/     ThreadSanitizer, tests
#   scripts/build.sh plain     build-plain/    warnings as errors, tests, the plain twins of the byte scans
#   scripts/build.sh fuzz      build-fuzz/     clang, libFuzzer targets
#   scripts/build.sh main      build-main/     the libraries, the programs and the test peer
# Target names after the kind build only those targets (and what they need),
# for instance: scripts/build.sh tsan grid_kernel_vem_callbacker_test
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
shift || true
jobs=${JOBS:-$(nproc)}

case "$kind" in
  release) dir=build;      args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ_WERROR=ON -DVQ_BENCH=ON) ;;
  asan)    dir=build-asan; args=(-DCMAKE_BUILD_TYPE=Debug -DVQ_WERROR=ON -DVQ_SANITIZE=ON) ;;
  tsan)    dir=build-tsan; args=(-DCMAKE_BUILD_TYPE=Debug -DVQ_WERROR=ON -DVQ_TSAN=ON) ;;
  plain)   dir=build-plain; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ_WERROR=ON -DVQ_SIMD=0) ;;
  fuzz)    dir=build-fuzz; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ_FUZZ=ON
                                 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  main)    dir=build-main; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo); targets=(qzctl qzrevive qzgrow qzbook qzzones vqpeer) ;;
  *) echo "usage: $0 release|asan|tsan|plain|fuzz|main [target...]" >&2; exit 2 ;;
esac
if [ $# -gt 0 ]; then
  targets=("$@")
fi

# Compiler cache: object files are shared between configurations, clones and
# worktrees of the same sources (paths are taken relative to the clone).
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-include_file_mtime,include_file_ctime,time_macros}
  args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B "$dir" -G Ninja "${args[@]}"
if [ -n "${targets+x}" ]; then
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
else
  cmake --build "$dir" -j "$jobs"
fi
