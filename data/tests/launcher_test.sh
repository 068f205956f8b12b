#!/usr/bin/env bash
# The menu entry's launcher, with the program and its error box replaced by scripts that say
# where they were started and what they were asked to show. The boxes are read in Russian, from
# the build tree's catalogue, and a few in English.
# Arguments: tavelin-start.in, the tavelin-bank program, the demo folder, the folder of the
# compiled catalogues.
set -euo pipefail
nl=$'\n'
template=$1 bank=$2 demo=$3 locales=$4
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/etc" "$work/share/demo" "$work/home"
cp "$demo"/tavelin.ini "$demo"/questions.txt "$demo"/answers.txt "$work/share/demo/"
ln -s "$bank" "$work/bin/tavelin-bank"
printf '#!/bin/sh\necho "program in $(pwd)"\n' >"$work/bin/tavelin"
printf '#!/bin/sh\necho "box: $*"\n' >"$work/bin/tavelin-errorbox"
chmod +x "$work/bin/tavelin" "$work/bin/tavelin-errorbox"
# The installed catalogues are not there: the launcher must take TAVELIN_LOCALEDIR.
sed -e "s|@TAVELIN_CONF@|$work/etc/tavelin.conf|" -e "s|@TAVELIN_BINDIR@|$work/bin|" \
    -e "s|@TAVELIN_LIBEXECDIR@|$work/bin|" -e "s|@TAVELIN_DATADIR@|$work/share|" \
    -e "s|@TAVELIN_LOCALEDIR@|$work/nowhere|" "$template" >"$work/tavelin-start"
chmod +x "$work/tavelin-start"

failures=0
as_user=() # a command that starts the launcher as another user
# The reader's language. ru_RU.UTF-8 need not be generated: the launcher then still speaks Russian.
language=(LANG=ru_RU.UTF-8 TAVELIN_LOCALEDIR="$locales")
path=/usr/bin:/bin
check() { # what, expected exit status, expected text, setting line(s), [environment...]
    printf '# the setting\n%s\n' "$4" >"$work/etc/tavelin.conf"
    launch "$1" "$2" "$3" "${@:5}"
}
check_file() { # the same with the whole file given, as it stands
    printf '%s' "$4" >"$work/etc/tavelin.conf"
    launch "$1" "$2" "$3" "${@:5}"
}
launch() { # what, expected exit status, expected text, [environment...]
    local what=$1 status=$2 expected=$3 output code=0
    shift 3
    # A launcher that waits for ever (reading a FIFO) fails the case instead of the whole test.
    output=$(timeout 10 "${as_user[@]}" env -i PATH="$path" HOME="$work/home" "${language[@]}" "$@" \
        "$work/tavelin-start" 2>/dev/null) || code=$?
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
check "missing class folder" 1 "box: Папка класса не найдена: «$class»." "CLASS_FOLDER=$class"
check "never the demo instead" 1 "$work/etc/tavelin.conf, строка 2." "CLASS_FOLDER=\"$class\""
check "relative class folder" 1 "полным путём: «7a»." "CLASS_FOLDER=7a"

# The language as the environment names it; English where it names none, or where the shell's
# gettext is missing (a PATH without gettext.sh: only what the launcher needs besides).
mkdir "$work/bare"
ln -s /bin/mkdir /bin/cp "$work/bare/"
conf=$work/etc/tavelin.conf
english="box: Class folder not found: \"$class\".${nl}${nl}The class folder is set in the file $conf, line 2.${nl}Ask your teacher."
russian="box: Папка класса не найдена: «$class».${nl}${nl}Папка класса задана в файле $conf, строка 2.${nl}Обратитесь к учителю."
while IFS='|' read -r what bare expected environment; do
    [[ $bare == yes ]] && path=$work/bare
    read -ra language <<<"TAVELIN_LOCALEDIR=$locales $environment"
    check "$what" 1 "${!expected}" "CLASS_FOLDER=$class"
    path=/usr/bin:/bin
done <<'CASES'
no language set: English|no|english|
an English locale|no|english|LANG=en_US.UTF-8
LC_MESSAGES before LANG, a locale that is not generated|no|russian|LANG=C.UTF-8 LC_MESSAGES=ru_RU.NOSUCH
LC_ALL before LC_MESSAGES|no|english|LC_ALL=C.UTF-8 LC_MESSAGES=ru_RU.UTF-8
LANGUAGE where the locale is not generated|no|russian|LANG=xx_XX.NOSUCH LANGUAGE=ru
LANGUAGE asks for English|no|english|LANG=ru_RU.UTF-8 LANGUAGE=en
no gettext.sh: English, the names filled in|yes|english|LANG=ru_RU.UTF-8
CASES
language=(LANG=ru_RU.UTF-8 TAVELIN_LOCALEDIR="$locales")
mkdir "$class"
check "no tavelin.ini" 1 "нет файла tavelin.ini" "CLASS_FOLDER='$class'"
cp "$work/share/demo/"* "$class/"
check "no results log" 1 "Журнал результатов не найден: «results.txt»" "CLASS_FOLDER=$class"
: >"$class/results.txt"
check "the class folder" 0 "program in $class" "$(printf 'CLASS_FOLDER=/elsewhere\n CLASS_FOLDER="%s"' "$class")"

# How the setting is read: what an administrator may write is taken, anything else is an error
# naming the file and the line, never the demo.
conf=$work/etc/tavelin.conf
cr=$'\r'
check "blanks around =" 0 "program in $class" "CLASS_FOLDER = $class"
check "tabs and blanks at both ends" 0 "program in $class" $'\t CLASS_FOLDER\t=\t'"$class"$' \t'
check "a trailing blank" 0 "program in $class" "CLASS_FOLDER=$class "
check "Windows line ends" 0 "program in $class" "# a comment$cr"$'\n'"$cr"$'\n'"CLASS_FOLDER=$class$cr"
check "quotes and a Windows line end" 0 "program in $class" "CLASS_FOLDER='$class'$cr"
check_file "a byte-order mark" 0 "program in $class" "$(printf '\357\273\277')CLASS_FOLDER=$class"
check_file "no line end at the end" 0 "program in $class" "# 7a"$'\n'"CLASS_FOLDER=$class"
check_file "Windows line ends in the whole file" 0 "program in $class" \
    "# 7a$cr"$'\n'"CLASS_FOLDER=$class$cr"$'\n'
check "a blank inside quotes is kept" 1 "не найдена: «$class »." "CLASS_FOLDER=\"$class \""
check "an empty value: the demo" 0 "program in $demo_copy" "CLASS_FOLDER = $cr"
check "a misspelt name" 1 "Непонятная строка 2 в файле настроек $conf: «CLASS_FOLDR=$class»." \
    "CLASS_FOLDR=$class"
check "the unknown line after a good one" 1 "Непонятная строка 3 в файле настроек $conf: «export CLASS_FOLDER»." \
    "CLASS_FOLDER=$class"$'\n'"export CLASS_FOLDER"
check "no =" 1 "Непонятная строка 2" "CLASS_FOLDER $class"
check "a lower-case name" 1 "Непонятная строка 2" "class_folder=$class"
check "a section header" 1 "Непонятная строка 2 в файле настроек $conf: «[tavelin]»." "[tavelin]"
check "a quote not closed" 1 "Не закрыта кавычка в строке 2 файла настроек $conf" "CLASS_FOLDER=\"$class"
check "a relative folder names the line" 1 "полным путём: «7a».${nl}${nl}Папка класса задана в файле $conf, строка 4." \
    "$cr"$'\n'"# 7a$cr"$'\n'"CLASS_FOLDER = 7a $cr"
check "a missing folder names the line" 1 "не найдена: «/srv/none».${nl}${nl}Папка класса задана в файле $conf, строка 2." \
    "CLASS_FOLDER=/srv/none$cr"
check_file "a line of blanks counts as a line" 1 "строка 3." $'# 7a\n \t\nCLASS_FOLDER=7a'
rm "$conf"
launch "no setting file: the demo" 0 "program in $demo_copy"
mkdir "$conf"
launch "a folder as the setting file" 1 "Файл настроек $conf не является обычным файлом."
rmdir "$conf"
ln -s "$work/nowhere" "$conf"
launch "a dangling link as the setting file" 1 "Файл настроек $conf не является обычным файлом."
rm "$conf"
mkfifo "$conf"
launch "a FIFO as the setting file" 1 "Файл настроек $conf не является обычным файлом."
rm "$conf"
# A file that pupils cannot read (mode 600 for root) is an error, not "no setting". Root reads it
# anyway, so as root the launcher runs as the unprivileged user "nobody", where there is one.
printf 'CLASS_FOLDER=%s\n' "$class" >"$conf"
chmod 0600 "$conf"
unreadable="Нет права на чтение файла настроек $conf."
if [[ $(id -u) -ne 0 ]]; then
    chmod 0 "$conf"
    launch "an unreadable setting file" 1 "$unreadable"
elif id -u nobody >/dev/null 2>&1 && command -v setpriv >/dev/null; then
    chmod a+rx "$work"
    as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
    launch "a setting file that only root may read" 1 "$unreadable"
    as_user=()
else
    echo "skipped: a setting file that only root may read (no user nobody or no setpriv)"
fi
chmod 0644 "$conf"
mv "$class/results.txt" "$class/results.kept"
mkfifo "$class/results.txt"
# Why, in the reader's language, is tavelin-bank's to say; the launcher puts it in its sentence.
reason=$(cd "$class" && env -i "${language[@]}" "$bank" check-log results.txt 2>&1) && reason=
[[ -n $reason ]] || { echo "FAILED: tavelin-bank check-log takes a FIFO"; failures=$((failures + 1)); }
check "a FIFO as the results log" 1 "Нет права записи в журнал результатов: «results.txt» (папка «$class»): $reason." "CLASS_FOLDER=$class"
rm "$class/results.txt"
ln -s /dev/full "$class/results.txt"
check "a device as the results log" 1 "Нет права записи в журнал результатов: «results.txt»" "CLASS_FOLDER=$class"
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
