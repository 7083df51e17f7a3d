#!/usr/bin/env bash
# Builds the fuzz targets (clang, ASan + UBSan) and runs each for SECONDS (default 60), a few at
# a time, then prints one line per target: executions, and whether it found a crash.
#   fuzz/run.sh 600          # ten minutes each
# LUMETTA_FUZZ_BUILD_DIR picks the build folder (default build-sanitize), LUMETTA_JOBS how
# many run at once (default 3). Findings go to BUILD/fuzz-work/NAME/, never into fuzz/corpus/.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMETTA_FUZZ_BUILD_DIR:-$root/build-sanitize}
jobs=${LUMETTA_JOBS:-3}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMETTA_SANITIZE=ON -DLUMETTA_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target fuzzers
mapfile -t targets < <(find "$build/fuzz" -maxdepth 2 -type f -name 'fuzz_*' -perm -u+x -printf '%f\n' | sort)
logs="$build/fuzz-work/logs"
mkdir -p "$logs"
run_one() {
  local name=$1 short=${1#fuzz_} exe
  exe=$(find "$build/fuzz" -maxdepth 2 -type f -name "$name" | head -1)
  local corpus
  corpus=$(find "$root/fuzz" -type d -path "*/corpus/$short" | head -1)
  local work="$build/fuzz-work/$short"
  mkdir -p "$work/found" "$work/crashes"
  (cd "$work" && "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/crashes/" "$work/found" "$corpus") >"$logs/$short.log" 2>&1 && echo ok >"$logs/$short.rc" \
    || echo failed >"$logs/$short.rc"
}
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if ((running >= jobs)); then wait -n || true; running=$((running - 1)); fi
done
wait || true
status=0
for t in "${targets[@]}"; do
  short=${t#fuzz_}
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$short.log" | grep -o '[0-9]*$' || echo "?")
  crashes=$(find "$build/fuzz-work/$short/crashes" -type f | wc -l)
  printf '%-22s %12s executions  %s crash file(s)  %s\n' "$short" "$execs" "$crashes" "$(cat "$logs/$short.rc")"
  [ "$(cat "$logs/$short.rc")" = ok ] || status=1
done
exit $status
