#!/usr/bin/env bash
# tavelin's own options answered without a display (no DISPLAY, no QT_QPA_PLATFORM), an unknown
# one refused with status 2, Qt's options still handed to Qt, and every option of --help in the
# manual page.
# Arguments: the tavelin program, its version, the manual page tavelin.1.
set -uo pipefail
program=$1 version=$2 page=$3
ulimit -c 0 # Qt aborts on a platform plugin it cannot find; no core file
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1 # no tavelin.ini here: a program that started would say so

failures=0
check() { # what, expected status, text expected on stdout, text expected on stderr, arguments...
    local what=$1 status=$2 out=$3 err=$4 code=0
    shift 4
    timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" \
        >"$work/out" 2>"$work/err" || code=$?
    if [[ $code != "$status" || $(<"$work/out") != *"$out"* || $(<"$work/err") != *"$err"* ]] ||
        { [[ -z $out ]] && [[ -s $work/out ]]; } || { [[ -z $err ]] && [[ -s $work/err ]]; }; then
        echo "FAILED: $what: status $code (expected $status)"
        echo "  stdout: $(<"$work/out")"
        echo "  stderr: $(<"$work/err")"
        failures=$((failures + 1))
    fi
}

usage="Usage: tavelin [-h | --help | --version]"
check "--version" 0 "tavelin $version" "" --version
check "--help" 0 "$usage" "" --help
check "-h" 0 "$usage" "" -h
check "after a Qt option with its value" 0 "tavelin $version" "" -style fusion --version
check "after Qt options joined and flags" 0 "$usage" "" --style=fusion -reverse --help
check "an unknown option" 2 "" "tavelin: unknown option '--bogus'" --bogus
check "an unknown option before --version" 2 "" "unknown option '-x'" -x --version
check "a lone dash" 2 "" "unknown option '-'" -
check "a file name" 2 "" "unexpected argument 'tavelin.ini'" tavelin.ini
check "a Qt option without its value" 2 "" "no value after '-platform'" -platform
check "--version with a value" 2 "" "unknown option '--version=2'" --version=2
# Taken to Qt, not refused: Qt itself says it has no such platform.
check "a Qt option reaches Qt" 134 "" 'platform plugin "no-such-platform"' -platform no-such-platform
[[ $("$program" -h) == "$("$program" --help)" ]] ||
    { echo "FAILED: -h and --help write different texts"; failures=$((failures + 1)); }

# The manual page names every option --help names ("\-" is a minus in roff).
for option in $("$program" --help | grep -oE '(^|[ [|])--?[a-z][a-z-]*' | sed -E 's/^[ [|]//' | sort -u); do
    grep -qF -- "${option//-/\\-}" "$page" ||
        { echo "FAILED: $option is in tavelin --help but not in $page"; failures=$((failures + 1)); }
done
exit $((failures > 0))
