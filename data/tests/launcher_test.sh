#!/usr/bin/env bash
# The menu entry's launcher, with the program and its error box replaced by scripts that say
# where they were started and what they were asked to show.
# Arguments: tavelin-start.in, the tavelin-bank program, the demo folder.
set -euo pipefail
template=$1 bank=$2 demo=$3
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/etc" "$work/share/demo" "$work/home"
cp "$demo"/tavelin.ini "$demo"/questions.txt "$demo"/answers.txt "$work/share/demo/"
ln -s "$bank" "$work/bin/tavelin-bank"
printf '#!/bin/sh\necho "program in $(pwd)"\n' >"$work/bin/tavelin"
printf '#!/bin/sh\necho "box: $*"\n' >"$work/bin/tavelin-errorbox"
chmod +x "$work/bin/tavelin" "$work/bin/tavelin-errorbox"
sed -e "s|@TAVELIN_CONF@|$work/etc/tavelin.conf|" -e "s|@TAVELIN_BINDIR@|$work/bin|" \
    -e "s|@TAVELIN_LIBEXECDIR@|$work/bin|" -e "s|@TAVELIN_DATADIR@|$work/share|" \
    "$template" >"$work/tavelin-start"
chmod +x "$work/tavelin-start"

failures=0
check() { # what, expected exit status, expected text, setting line, [environment...]
    local what=$1 status=$2 expected=$3 setting=$4 output code=0
    shift 4
    printf '# the setting\n%s\n' "$setting" >"$work/etc/tavelin.conf"
    output=$(env -i PATH=/usr/bin:/bin HOME="$work/home" "$@" "$work/tavelin-start" 2>/dev/null) ||
        code=$?
    if [[ $code != "$status" || $output != *"$expected"* ]]; then
        echo "FAILED: $what: status $code, output: $output (expected $status, $expected)"
        failures=$((failures + 1))
    fi
}

demo_copy=$work/home/.local/share/tavelin/demo
check "first start: a copy of the demo" 0 "program in $demo_copy" "CLASS_FOLDER="
[[ -f $demo_copy/results.txt && ! -s $demo_copy/results.txt ]] ||
    { echo "FAILED: no empty results log in the demo copy"; failures=$((failures + 1)); }
echo "a record" >"$demo_copy/results.txt"
echo "changed" >>"$demo_copy/answers.txt"
rm "$demo_copy/questions.txt"
check "next start: the log and changed files kept, removed ones back" 0 "program in $demo_copy" ""
[[ $(cat "$demo_copy/results.txt") == "a record" && $(tail -n 1 "$demo_copy/answers.txt") == changed &&
    -f $demo_copy/questions.txt ]] ||
    { echo "FAILED: the demo copy was not kept and repaired"; failures=$((failures + 1)); }
check "XDG_DATA_HOME" 0 "program in $work/xdg/tavelin/demo" "" XDG_DATA_HOME="$work/xdg"
check "a relative XDG_DATA_HOME is ignored" 0 "program in $demo_copy" "" XDG_DATA_HOME=xdg

class="$work/class 7a"
check "missing class folder" 1 "box: Папка класса не найдена: $class." "CLASS_FOLDER=$class"
check "never the demo instead" 1 "$work/etc/tavelin.conf (строка CLASS_FOLDER)" \
    "CLASS_FOLDER=\"$class\""
check "relative class folder" 1 "полным путём: 7a." "CLASS_FOLDER=7a"
mkdir "$class"
check "no tavelin.ini" 1 "нет файла tavelin.ini" "CLASS_FOLDER='$class'"
cp "$work/share/demo/"* "$class/"
check "no results log" 1 "Журнал результатов не найден: results.txt" "CLASS_FOLDER=$class"
: >"$class/results.txt"
check "the class folder" 0 "program in $class" "$(printf 'CLASS_FOLDER=/elsewhere\n CLASS_FOLDER="%s"' "$class")"
mv "$class/results.txt" "$class/results.kept"
mkfifo "$class/results.txt"
check "a FIFO as the results log" 1 "Нет права записи в журнал результатов: results.txt (папка $class): File access denied." "CLASS_FOLDER=$class"
rm "$class/results.txt"
ln -s /dev/full "$class/results.txt"
check "a device as the results log" 1 "File access denied" "CLASS_FOLDER=$class"
rm "$class/results.txt"
mv "$class/results.kept" "$class/results.txt"
if [[ $(id -u) -ne 0 ]]; then # root may read, write and enter anyway
    chmod 0222 "$class/results.txt"
    check "write-only results log" 1 "Нет права записи в журнал результатов" "CLASS_FOLDER=$class"
    chmod a-w,u+r "$class/results.txt"
    check "read-only results log" 1 "Нет права записи в журнал результатов" "CLASS_FOLDER=$class"
    chmod a-x "$class"
    check "folder without access" 1 "Нет доступа к папке класса" "CLASS_FOLDER=$class"
fi
exit $((failures > 0))
