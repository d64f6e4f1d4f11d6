#!/usr/bin/env bash
# Runs the fuzz targets for longer than CI does, on demand:
#   fuzz/run_long.sh [seconds per target, default 300] [targets at a time, default 2] [target...]
# Builds build-fuzz/ (clang) when needed. New inputs are kept in build-fuzz/long/<target>;
# a finding stops its target and leaves crash-*/leak-*/timeout-* beside the log. Copy a finding
# into fuzz/regressions/<target>/ once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
parallel=${2:-2}
shift $(( $# > 2 ? 2 : $# ))
if [ ! -f build-fuzz/build.ninja ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DKVL_FUZZ=ON >/dev/null
fi
cmake --build build-fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in build-fuzz/fuzz/kvl_fuzz_*; do
    t=$(basename "$exe" | sed 's/^kvl_fuzz_//')
    # A target has its flags from the build; other programs there (the lying decoder) are not targets.
    [ -f "$exe" ] && [ -x "$exe" ] && [ -f build-fuzz/fuzz/flags/"$t" ] && targets+=("$t")
  done
fi

run_one() {
  local t=$1 out=build-fuzz/long/$1
  mkdir -p "$out/corpus"
  local inputs=(fuzz/corpus/"$t")
  [ -d fuzz/regressions/"$t" ] && inputs+=(fuzz/regressions/"$t")
  # The dictionary as the build joined it (the target's own and the shared ones it names).
  local dict=()
  [ -f build-fuzz/fuzz/dicts/"$t".dict ] && dict=(-dict=build-fuzz/fuzz/dicts/"$t".dict)
  # The flags as the build gave them to the target's test (its time-out among them).
  local flags=()
  IFS=';' read -r -a flags < build-fuzz/fuzz/flags/"$t"
  local rc=0
  # The log through a pipe: a sanitized decoder writes its messages to the target's error output
  # under a file-size limit of 0, and a write to a log file would end it (SIGXFSZ, a finding).
  ASAN_OPTIONS=detect_leaks=1:malloc_context_size=2:max_malloc_fill_size=0:quarantine_size_mb=16 QT_QPA_PLATFORM=offscreen \
    build-fuzz/fuzz/kvl_fuzz_"$t" -max_total_time="$seconds" "${flags[@]}" \
      -artifact_prefix="$out/" "${dict[@]}" "$out/corpus" "${inputs[@]}" \
      2>&1 | cat >"$out/log" || rc=$?
  local execs secs
  execs=$(grep -m1 'stat::number_of_executed_units' "$out/log" | awk '{print $2}')
  secs=$(grep -m1 'stat::average_exec_per_sec' "$out/log" | awk '{print $2}')
  printf '%-16s rc=%s runs=%s exec/s=%s corpus=%s files\n' "$t" "$rc" "${execs:-?}" "${secs:-?}" \
    "$(ls "$out/corpus" | wc -l)"
  return $rc
}

status=0
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
