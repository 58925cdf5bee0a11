#!/usr/bin/env bash
# Replays every fuzz target's seed corpus, then fuzzes all targets within one
# fixed total budget (FUZZ_SECONDS, default 300) shared equally between them.
# New inputs go to a scratch copy; crashes are left in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
budget=${FUZZ_SECONDS:-300}
dir=build-fuzz
corpora=tests/fuzz/corpus

targets=()
for src in tests/fuzz/*_fuzz.cpp; do
  [ -e "$src" ] || continue
  targets+=("$(basename "$src" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi

mkdir -p "$dir/artifacts" "$dir/scratch"
status=0
for t in "${targets[@]}"; do
  seeds="$corpora/$t"
  mkdir -p "$seeds"
  echo "fuzz: replaying $t ($(ls "$seeds" | wc -l) inputs)"
  if ! "$dir/tests/fuzz/$t" -runs=0 "$seeds" >"$dir/artifacts/$t.replay.log" 2>&1; then
    tail -40 "$dir/artifacts/$t.replay.log"
    echo "fuzz: replay of $t FAILED"
    status=1
  fi
done
[ $status -eq 0 ] || exit $status

per=$(( budget / ${#targets[@]} ))
[ $per -ge 1 ] || per=1
for t in "${targets[@]}"; do
  work="$dir/scratch/$t"
  rm -rf "$work"; mkdir -p "$work"
  cp -r "$corpora/$t/." "$work/" 2>/dev/null || true
  echo "fuzz: $t for ${per}s"
  if ! "$dir/tests/fuzz/$t" -max_total_time="$per" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$dir/artifacts/$t-" -print_final_stats=0 "$work" \
        >"$dir/artifacts/$t.fuzz.log" 2>&1; then
    tail -60 "$dir/artifacts/$t.fuzz.log"
    echo "fuzz: $t FOUND A CRASH (see $dir/artifacts/)"
    status=1
  fi
done
exit $status
