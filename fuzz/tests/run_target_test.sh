#!/usr/bin/env bash
# The fuzz targets' runner (run_target.sh) with a stand-in target that says what a target says:
# a finding fails at once with its own exit code; the leak checker failing alone runs the target
# once more, with the checker telling why; a target that passes runs once.
#   run_target_test.sh <path of run_target.sh>
set -uo pipefail
runner=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stand-in: run_target_test.sh's own copy, started as `stand-in <kind of each run...>`. Each
# run takes the next kind (the last one stays) and notes its LSAN_OPTIONS in runs.
cat >"$work/stand-in" <<'EOF'
#!/usr/bin/env bash
dir=$(dirname "$0")
echo "${LSAN_OPTIONS-}" >>"$dir/runs"
n=$(wc -l <"$dir/runs")
kinds=("$@")
kind=${kinds[$(( n <= $# ? n - 1 : $# - 1 ))]}
# The runner reads the output through a pipe, never a file (a decoder under a file-size limit of
# 0 writes to it).
[ -p /proc/self/fd/1 ] && [ -p /proc/self/fd/2 ] || { echo "not a pipe"; exit 99; }
echo "#1 INITED cov: 10 ft: 10 corp: 1/1b run $n"
fatal() {
    echo "==7==LeakSanitizer has encountered a fatal error." >&2
    echo "==7==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1" >&2
    echo "==7==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)" >&2
    echo "MS: 1 ChangeBit-; base unit: 0761b60a503f3ef1eabd57414e819ee05af16580"
    echo "artifact_prefix='./'; Test unit written to ./crash-da39a3ee5e6b4b0d3255bfef95601890afd80709"
}
case $kind in
pass) exit 0 ;;
checker) fatal; exit 1 ;;
checker-passed) fatal; exit 0 ;;
leak) echo "==7==ERROR: LeakSanitizer: detected memory leaks" >&2; fatal; exit 1 ;;
undefined-error) echo "==7==ERROR: UndefinedBehaviorSanitizer: SEGV on unknown address 0x000000000000" >&2; fatal; exit 1 ;;
address) echo "==7==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x6020" >&2; fatal; exit 1 ;;
undefined) echo "x.cpp:3:5: runtime error: signed integer overflow" >&2; fatal; exit 1 ;;
summary) echo "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior x.cpp:3:5" >&2; fatal; exit 1 ;;
timeout) echo "==7== ERROR: libFuzzer: timeout after 41 seconds" >&2; fatal; exit 70 ;;
oom) echo "==7== ERROR: libFuzzer: out-of-memory (used: 2100Mb; exceeds: 2048Mb)" >&2; fatal; exit 71 ;;
crash) echo "==7== ERROR: libFuzzer: deadly signal" >&2; exit 77 ;;
other) echo "No such file or directory: corpus" >&2; exit 1 ;;
esac
EOF
chmod +x "$work/stand-in"

failures=0
# case: the kinds of the runs | the runner's exit code | the number of runs
check() {
    local kinds=$1 want_rc=$2 want_runs=$3
    rm -f "$work/runs"
    local out rc
    # shellcheck disable=SC2086
    out=$(LSAN_OPTIONS=report_objects=1 "$runner" "$work/stand-in" $kinds 2>&1)
    rc=$?
    local runs
    runs=$(wc -l <"$work/runs")
    local why=""
    [ "$rc" -eq "$want_rc" ] || why+=" exit code $rc, not $want_rc;"
    [ "$runs" -eq "$want_runs" ] || why+=" $runs runs, not $want_runs;"
    # The target's own output comes through, every run's.
    for n in $(seq "$runs"); do
        grep -q "corp: 1/1b run $n" <<<"$out" || why+=" run $n's output missing;"
    done
    # The first run has the options as they were; a run again has them with the checker's words.
    [ "$(sed -n 1p "$work/runs")" = "report_objects=1" ] || why+=" first run's LSAN_OPTIONS: $(sed -n 1p "$work/runs");"
    if [ "$runs" -ge 2 ]; then
        [ "$(sed -n 2p "$work/runs")" = "report_objects=1:verbosity=1:log_threads=1" ] ||
            why+=" second run's LSAN_OPTIONS: $(sed -n 2p "$work/runs");"
        grep -q "could not stop the target's threads" <<<"$out" || why+=" no word of the run again;"
    fi
    if [ -n "$why" ]; then
        echo "FAILED [$kinds]:$why"
        echo "$out" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok     [$kinds] exit $rc after $runs run(s)"
    fi
}

check "pass" 0 1
check "checker pass" 0 2
check "checker checker" 1 2
check "checker leak" 1 2
check "checker-passed" 0 1
check "leak" 1 1
check "address" 1 1
check "undefined-error" 1 1
check "undefined" 1 1
check "summary" 1 1
check "timeout" 70 1
check "oom" 71 1
check "crash" 77 1
check "other" 1 1

# Without LSAN_OPTIONS set, a run again has the checker's words alone.
rm -f "$work/runs"
env -u LSAN_OPTIONS "$runner" "$work/stand-in" checker pass >/dev/null 2>&1
if [ "$(sed -n 2p "$work/runs")" != "verbosity=1:log_threads=1" ]; then
    echo "FAILED [unset]: second run's LSAN_OPTIONS: $(sed -n 2p "$work/runs")"
    failures=$((failures + 1))
else
    echo "ok     [unset] the run again has verbosity=1:log_threads=1"
fi

[ "$failures" -eq 0 ]
