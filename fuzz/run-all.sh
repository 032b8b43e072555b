#!/usr/bin/env bash
# Runs every fuzz target found in BUILD_DIR for FUZZ_SECONDS (default 60) each, one at a time,
# starting from a scratch copy of its seed corpus under BUILD_DIR (tests/ is never written to).
# Fails when a target crashes, times out on an input, runs out of memory, or a sanitizer reports
# anything. Prints each target's executions per second.
#
#   fuzz/run-all.sh build/fuzz
set -euo pipefail

build=${1:?usage: fuzz/run-all.sh BUILD_DIR}
seconds=${FUZZ_SECONDS:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
work="$build/fuzz-work"

mapfile -t targets < <(find "$build" -maxdepth 2 -type f -perm -u+x -name 'fuzz_*' | sort)
if [ "${#targets[@]}" -eq 0 ]; then
  echo "no fuzz targets in $build" >&2
  exit 2
fi

# The program that prints the dictionary words drawn from the tables, built beside the targets.
table_words=$(find "$build" -maxdepth 2 -type f -perm -u+x -name table_words | head -n 1)
if [ -z "$table_words" ]; then
  echo "no table_words in $build" >&2
  exit 2
fi

failed=()
summary=()
for binary in "${targets[@]}"; do
  target=$(basename "$binary")
  name=${target#fuzz_}
  corpus="$work/corpus/$name"
  artifacts="$work/artifacts/$name"
  log="$work/$name.log"
  rm -rf "$corpus" "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  if [ -d "$root/tests/fuzz-corpus/$name" ]; then
    cp -R "$root/tests/fuzz-corpus/$name/." "$corpus/"
  fi
  # A target's own dictionary (fuzz/NAME.dict), else the stanza grammar's words, after the words
  # drawn from the tables it exercises: the stanza grammar's, or the records' fields for readers.
  hand="$root/fuzz/$name.dict"
  [ -f "$hand" ] || hand="$root/fuzz/stanza.dict"
  case "$name" in
    read_*) words=fields ;;
    match_path) words= ;;
    *) words=stanza ;;
  esac
  dict="$work/$name.dict"
  { if [ -n "$words" ]; then "$table_words" "$words"; fi; cat "$hand"; } >"$dict"
  echo "== $target: ${seconds}s"
  status=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
      -dict="$dict" -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 \
      || status=$?
  execs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -ne 0 ] || grep -qE 'runtime error:|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|SUMMARY: ' "$log" \
      || [ -n "$(ls -A "$artifacts")" ]; then
    failed+=("$target")
    echo "FAILED (exit $status); log: $log; artifacts: $artifacts"
    grep -E 'runtime error:|ERROR:|SUMMARY:|Test unit written' "$log" | head -n 20 || true
  fi
  if [ -n "$execs" ]; then
    summary+=("$(printf '%-34s %10s exec/s %12s runs' "$target" "$execs" "$runs")")
  else
    summary+=("$(printf '%-34s corpus replayed once (built without libFuzzer)' "$target")")
  fi
done

echo
printf '%s\n' "${summary[@]}"
if [ "${#failed[@]}" -ne 0 ]; then
  echo "fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
echo "all ${#targets[@]} fuzz targets ran ${seconds}s each without a finding"
