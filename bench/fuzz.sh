#!/usr/bin/env bash
# Fuzzes the readers of outside input with libFuzzer (clang, AddressSanitizer, UBSan) for a
# bounded number of executions each, and prints executions, time and crashes per target.
# Not part of the tests; inputs that made a target fail belong in tests/fuzz/corpus/TARGET,
# which the tests replay.
#
#   bench/fuzz.sh [RUNS] [TARGET...]   RUNS per target (default 1000000); targets:
#                                      settings tis620 sqlparams csv template (default all)
#   VELMORA_FUZZ_SECONDS=N             also stop each target after N seconds (the settings and
#                                      template targets go through files and a PDF painter: slow)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_FUZZ_BUILD_DIR:-$root/build-fuzz}
runs=${1:-1000000}; shift || true
targets=("$@"); [ ${#targets[@]} -gt 0 ] || targets=(settings tis620 sqlparams csv template)

"$root/scripts/setup" --fuzz
gen=(); command -v ninja >/dev/null && [ ! -f "$build/Makefile" ] && gen=(-G Ninja)
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -g -O1"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_FUZZ=ON -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
printf '%-10s %10s %8s %9s %8s\n' target execs seconds execs/s crashes
for t in "${targets[@]}"; do
  work=$build/fuzz-work/$t; mkdir -p "$work/corpus" "$work/crashes"
  cp -n "$root/tests/fuzz/corpus/$t"/* "$work/corpus/" 2>/dev/null || true
  log=$work/last.log
  start=$(date +%s.%N)
  status=0
  (cd "$work" && "$build/tests/fuzz_$t" -runs="$runs" -max_len=4096 -timeout=10 -rss_limit_mb=4096 ${VELMORA_FUZZ_SECONDS:+-max_total_time=$VELMORA_FUZZ_SECONDS} \
      -artifact_prefix="$work/crashes/" -print_final_stats=1 "$work/corpus") >"$log" 2>&1 || status=$?
  end=$(date +%s.%N)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  crashes=$(find "$work/crashes" -type f | wc -l)
  secs=$(echo "$end - $start" | bc)
  printf '%-10s %10s %8.0f %9.0f %8s\n' "$t" "${execs:-?}" "$secs" "$(echo "${execs:-0} / $secs" | bc)" "$crashes"
  [ "$status" = 0 ] || echo "  $t stopped with status $status; see $log and $work/crashes" >&2
done
