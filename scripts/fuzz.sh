#!/usr/bin/env bash
# Replays every fuzz target's seed corpus, then fuzzes all targets side by
# side within one fixed total wall-clock budget (FUZZ_SECONDS, default 300):
# as many targets at once as the machine has cores, each batch getting an
# equal share of the budget. Seeds live in corpus/<target>/ beside each
# target's source; new inputs go to a scratch copy; crashes are left in
# build-fuzz/artifacts/ and fail the run.
set -euo pipefail
cd "$(dirname "$0")/.."
budget=${FUZZ_SECONDS:-300}
dir=build-fuzz
cores=${FUZZ_JOBS:-$(nproc)}

declare -A seeds_of
targets=()
while IFS= read -r src; do
  t=$(basename "$src" .cpp)
  targets+=("$t")
  seeds_of[$t]="$(dirname "$src")/corpus/$t"
done < <(find tests/fuzz -name '*_fuzz.cpp' | sort)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi

mkdir -p "$dir/artifacts" "$dir/scratch"
status=0
for t in "${targets[@]}"; do
  seeds=${seeds_of[$t]}
  mkdir -p "$seeds"
  echo "fuzz: replaying $t ($(ls "$seeds" | wc -l) inputs)"
  if ! "$dir/tests/fuzz/$t" -runs=0 -artifact_prefix="$dir/artifacts/$t-" "$seeds" >"$dir/artifacts/$t.replay.log" 2>&1; then
    tail -40 "$dir/artifacts/$t.replay.log"
    echo "fuzz: replay of $t FAILED"
    status=1
  fi
done
[ $status -eq 0 ] || exit $status

# Runs one target for $2 seconds; the exit status says whether it crashed.
fuzz_one() {
  local t=$1 secs=$2 work="$dir/scratch/$1"
  rm -rf "$work"; mkdir -p "$work"
  cp -r "${seeds_of[$t]}/." "$work/" 2>/dev/null || true
  "$dir/tests/fuzz/$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$dir/artifacts/$t-" -print_final_stats=0 "$work" \
      >"$dir/artifacts/$t.fuzz.log" 2>&1
}

n=${#targets[@]}
[ "$cores" -ge 1 ] || cores=1
batches=$(( (n + cores - 1) / cores ))
per=$(( budget / batches ))
[ $per -ge 1 ] || per=1
for (( b = 0; b < batches; b++ )); do
  pids=() names=()
  for t in "${targets[@]:$(( b * cores )):$cores}"; do
    echo "fuzz: $t for ${per}s"
    fuzz_one "$t" "$per" &
    pids+=($!) names+=("$t")
  done
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      t=${names[$i]}
      tail -60 "$dir/artifacts/$t.fuzz.log"
      echo "fuzz: $t FOUND A CRASH (see $dir/artifacts/)"
      status=1
    fi
  done
done
exit $status
