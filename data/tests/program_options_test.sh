#!/usr/bin/env bash
# tavelin's own options answered without a display (no DISPLAY, no QT_QPA_PLATFORM), an unknown
# one refused with status 2, Qt's options still handed to Qt; the help and the refusals in
# Russian where the locale is Russian. (The manual pages against --help: the test man_pages.)
# Arguments: the tavelin program, its version, the folder of the compiled catalogues.
set -uo pipefail
nl=$'\n'
program=$1 version=$2 locales=$3
ulimit -c 0 # Qt aborts on a platform plugin it cannot find; no core file
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1 # no tavelin.ini here: a program that started would say so

failures=0
language=() # the environment's language: English unless a case sets one
check() { # what, expected status, text expected on stdout, text expected on stderr, arguments...
    local what=$1 status=$2 out=$3 err=$4 code=0
    shift 4
    timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANGUAGE -u LC_ALL \
        -u LC_MESSAGES LANG=C.UTF-8 "${language[@]}" "$program" "$@" \
        >"$work/out" 2>"$work/err" || code=$?
    if [[ $code != "$status" || $(<"$work/out") != *"$out"* || $(<"$work/err") != *"$err"* ]] ||
        { [[ -z $out ]] && [[ -s $work/out ]]; } || { [[ -z $err ]] && [[ -s $work/err ]]; }; then
        echo "FAILED: $what: status $code (expected $status)"
        echo "  stdout: $(<"$work/out")"
        echo "  stderr: $(<"$work/err")"
        failures=$((failures + 1))
    fi
}

usage="Usage:${nl}  tavelin [-h | --help | --version]${nl}  tavelin-start${nl}"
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
# The whole document, not only its first lines: the last section and the references.
check "--help has the last section" 0 \
    "${nl}Exit status:${nl}  tavelin ends with status 2" "" --help
check "--help ends with the references" 0 "${nl}See also: tavelin-bank(1), tavelin-results(1)" "" --help

# In Russian, also where ru_RU.UTF-8 is not generated; the pupil's windows are not asked here.
language=(LANG=ru_RU.UTF-8 TAVELIN_LOCALEDIR="$locales")
check "--help in Russian" 0 "tavelin - адаптивный тест знаний с выбором ответа для школьников${nl}${nl}Использование:${nl}  tavelin [-h | --help | --version]" "" --help
check "a Russian section of --help" 0 "${nl}Файл настройки:${nl}" "" --help
check "--version in Russian" 0 "tavelin $version" "" --version
check "an unknown option in Russian" 2 "" "tavelin: неизвестный параметр «--bogus»${nl}Справка: tavelin --help" --bogus
check "an argument in Russian" 2 "" "tavelin: лишний аргумент «tavelin.ini»" tavelin.ini
check "a Qt option without its value in Russian" 2 "" "tavelin: нет значения после «-style»" -style
language=(LANG=ru_RU.UTF-8 LANGUAGE=en TAVELIN_LOCALEDIR="$locales")
check "LANGUAGE before a Russian LANG" 2 "" "tavelin: unknown option '--bogus'${nl}Try 'tavelin --help'." --bogus
exit $((failures > 0))
