#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each one for a bounded time on the committed seeds of fuzz/corpus/<target>.
#
#   bash scripts/fuzz.sh                      # every target for 5 s (what CI runs)
#   bash scripts/fuzz.sh 3600                 # every target for an hour
#   FUZZ_RUNS=10000000 FUZZ_JOBS=4 bash scripts/fuzz.sh 0 people_reply image_decode
#                                             # 10 million inputs each, four targets at a time
# FUZZ_OPTIMIZE (default -O1) sets the optimisation; CI uses -O0, which builds much faster.
#
# What a run finds is kept out of the tree: new inputs in build-fuzz/corpus/<target>, a crashing
# input in build-fuzz/artifacts/<target>/ (copy it into fuzz/corpus/<target>/ with the fix).
# Exit status 1 when a target found a crash, a leak, a time-out or a broken promise.
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH="/usr/sbin:/usr/bin:/sbin:/bin:$PATH"
seconds="${1:-5}"
shift || true
build="${FUZZ_BUILD:-build-fuzz}"
jobs="${FUZZ_JOBS:-1}"
optimize="${FUZZ_OPTIMIZE:--O1}"
# A smaller quarantine than AddressSanitizer's 256 MB: several targets share the machine.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=64}"

# Warnings as errors are the gcc build's gate (scripts/test.sh); clang warns about other things.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$optimize -gline-tables-only" \
      -DVANTOR_FUZZ=ON -DVANTOR_WERROR=OFF -DVANTOR_TESTS=OFF -DVANTOR_BENCH=OFF >/dev/null
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-$(nproc)}" --target fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

run_one() {
  local name="$1" log="$build/logs/$1.log"
  mkdir -p "$build/corpus/$name" "$build/artifacts/$name" "$build/logs"
  local limits=(-max_total_time="$seconds")
  [ "$seconds" = 0 ] && limits=()
  [ -n "${FUZZ_RUNS:-}" ] && limits+=(-runs="$FUZZ_RUNS")
  # Seeds are read, never written: new inputs go to the build folder's corpus.
  if "$build/fuzz/fuzz_$name" "${limits[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$build/artifacts/$name/" "$build/corpus/$name" "fuzz/corpus/$name" >"$log" 2>&1; then
    local status=ok
  else
    local status=FAILED
  fi
  local runs rate
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")"
  printf '%-22s %-7s %12s executions %9s exec/s   (%s)\n' "$name" "$status" "${runs:-?}" "${rate:-?}" "$log"
  [ "$status" = ok ]
}

failed=0
running=0
for name in "${targets[@]}"; do
  [ -d "fuzz/corpus/$name" ] || { echo "no target $name" >&2; exit 2; }
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
if [ "$failed" -ne 0 ]; then
  echo "A fuzz target failed: see its log and build-fuzz/artifacts/." >&2
  exit 1
fi
echo "No fuzz target failed."
