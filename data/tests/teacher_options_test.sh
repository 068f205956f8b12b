#!/usr/bin/env bash
# tavelin-teacher's command line: its own options answered without a display, a refusal with
# status 2; then the window started offscreen on a folder given on the command line stays up,
# and remembers the folder among the recent ones. (The manual page against --help: the test
# man_pages; the help and a refusal in Russian: the test languages.)
# Arguments: the tavelin-teacher program, its version, the demo folder.
set -uo pipefail
nl=$'\n'
program=$1 version=$2 demo=$3
ulimit -c 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
failed() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# Each case: what | expected status | a line expected on stdout | on stderr | arguments ("" for
# no output there).
while IFS='|' read -r what status out err args; do
    read -ra arguments <<<"$args"
    code=0
    timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANGUAGE -u LC_ALL \
        -u LC_MESSAGES LANG=C.UTF-8 "$program" "${arguments[@]}" \
        >"$work/out" 2>"$work/err" || code=$?
    for stream in out err; do
        expected=${!stream}
        if [[ -z $expected ]]; then
            [[ ! -s $work/$stream ]] || failed "$what: std$stream not empty: $(head -n 3 "$work/$stream")"
        elif ! grep -qxF -- "$expected" "$work/$stream"; then
            failed "$what: std$stream: $(head -n 3 "$work/$stream") (expected the line: $expected)"
        fi
    done
    [[ $code == "$status" ]] || failed "$what: status $code (expected $status)"
done <<CASES
--version|0|tavelin-teacher $version||--version
--help: the usage|0|  tavelin-teacher [FOLDER]||--help
--help: the usage with questions|0|  tavelin-teacher QUESTIONS||--help
--help has the section on marks|0|Marks:||--help
--help ends with the references|0|See also: tavelin(1), tavelin-bank(1), tavelin-results(1)||--help
after a Qt option with its value|0|tavelin-teacher $version||-style fusion --version
an unknown option|2||tavelin-teacher: unknown option '--bogus'|--bogus
an unknown option, the hint|2||Try 'tavelin-teacher --help'.|--bogus /tmp
a second folder|2||tavelin-teacher: unexpected argument 'two'|one two
a Qt option without its value|2||tavelin-teacher: no value after '-platform'|-platform
CASES
[[ $("$program" -h) == "$("$program" --help)" ]] || failed "-h and --help write different texts"

# The window on a folder given on the command line, offscreen, with a scratch home: it is still
# up after 2 seconds (timeout then ends it with status 124), and its settings remember the folder.
cp -r "$demo" "$work/class 7a"
: >"$work/class 7a/results.txt"
while IFS='|' read -r what folder; do
    rm -rf "$work/home"
    mkdir -p "$work/home"
    code=0
    timeout 2 env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME HOME="$work/home" \
        QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 "$program" "$folder" >"$work/out" 2>&1 || code=$?
    [[ $code == 124 ]] ||
        failed "$what: the window ended with status $code within 2 s: $(head -n 5 "$work/out")"
    settings=$work/home/.config/Tavelin/tavelin-teacher.conf
    grep -qF -- "$folder" "$settings" 2>/dev/null ||
        failed "$what: $settings does not remember $folder: $(cat "$settings" 2>&1)"
done <<CASES
the demo, a blank in the folder's name|$work/class 7a
a folder that is not there: the window says so|$work/missing
CASES

# A bank's questions given instead of a folder: the window opens on them and stays up.
rm -rf "$work/home"
mkdir -p "$work/home"
code=0
timeout 2 env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME HOME="$work/home" \
    QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 "$program" "$work/class 7a/bank.tsv" >"$work/out" 2>&1 ||
    code=$?
[[ $code == 124 ]] ||
    failed "the questions given: the window ended with status $code within 2 s: $(head -n 5 "$work/out")"
exit $((failures > 0))
