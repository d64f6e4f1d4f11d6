#!/usr/bin/env bash
# Runs one fuzz target as its test: run_target.sh <target> <its arguments...>
# The leak checker stops every thread of the target (ptrace) to look for leaks. Where it cannot, it
# says "LeakSanitizer has encountered a fatal error" and ends the target: no input was at fault and
# nothing was found. Then, and only then, the target runs once more, with the checker saying why it
# could not, so that a second such failure shows its cause. A finding (a sanitizer's report, a
# leak, a crash, a time-out, an out-of-memory) fails at once.
set -uo pipefail

log=$(mktemp)
trap 'rm -f "$log"' EXIT

# The target's output through a pipe: a sanitized decoder writes its messages to the target's error
# output under a file-size limit of 0, and a write to a file would end it (SIGXFSZ).
run() {
    "$@" 2>&1 | tee "$log"
    return "${PIPESTATUS[0]}"
}

checker_failed_alone() {
    grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
        ! grep -qE "ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:|SUMMARY: " "$log"
}

run "$@"
rc=$?
if [ "$rc" -ne 0 ] && checker_failed_alone; then
    echo "fuzz: the leak checker could not stop the target's threads (no finding); running it once more"
    LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}verbosity=1:log_threads=1" run "$@"
    rc=$?
fi
exit "$rc"
