#!/usr/bin/env bash
# The installed programs end to end: exit codes, files written or left alone, output bytes.
# Usage: tools_e2e_test.sh TAVELIN_BANK TAVELIN_RESULTS [LOCALEDIR]
# With LOCALEDIR, the compiled catalogues, a few messages are also read in Russian.
set -uo pipefail
bank=$1
results=$2
localedir=${3:-}
# The messages below are the English ones, whatever language the caller reads.
export LC_ALL=C.UTF-8
unset LANGUAGE
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

expect() { # expect CODE DESCRIPTION COMMAND...
    local want=$1 what=$2
    shift 2
    "$@" >out.txt 2>err.txt
    local got=$?
    if [[ $got -ne $want ]]; then
        echo "FAIL: $what: exit $got, expected $want" >&2
        cat err.txt >&2
        failures=$((failures + 1))
    fi
}
has() { # has FILE LINE DESCRIPTION: the file holds the line, whole
    if ! grep -qxF -- "$2" "$1"; then
        echo "FAIL: $3: no line \"$2\" in:" >&2
        cat "$1" >&2
        failures=$((failures + 1))
    fi
}
same() { # same FILE EXPECTED_BYTES DESCRIPTION
    if [[ "$(od -An -tx1 "$1")" != "$(printf '%b' "$2" | od -An -tx1)" ]]; then
        echo "FAIL: $3: $1 differs" >&2
        failures=$((failures + 1))
    fi
}

printf '# one question a section\n2\t1\tВторой\n1\t3\tПервый\n3\t2\tc\n4\t2\td\n5\t2\te\n6\t2\tf\n' >bank.tsv
expect 0 "pack" "$bank" pack bank.tsv -o questions.txt
expect 0 "unpack" "$bank" unpack questions.txt -o again.tsv
same again.tsv '1\t3\tПервый\n2\t1\tВторой\n3\t2\tc\n4\t2\td\n5\t2\te\n6\t2\tf\n' "unpack gives the normalised source"
expect 0 "pack the unpacked source" "$bank" pack again.tsv -o again.txt
cmp -s questions.txt again.txt || { echo "FAIL: pack of unpack differs" >&2; failures=$((failures + 1)); }

printf '3\r\nодин\r\nдва\r\nтри\r\n' | iconv -f utf-8 -t cp1251 >answers.txt
expect 0 "check" "$bank" check questions.txt answers.txt --count 1
expect 1 "check a test too long" "$bank" check questions.txt answers.txt --count 2
expect 2 "check without an answer list" "$bank" check questions.txt none.txt

# The checks in Russian where the locale asks for it, whether or not this system has it.
russian=(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=ru_RU.UTF-8 TAVELIN_LOCALEDIR="$localedir")
expect 1 "check in Russian" "${russian[@]}" "$bank" check questions.txt answers.txt --count 2
has out.txt 'Тест из 2 вопросов слишком длинный для класса 8-9 (не больше 1 вопроса), 10-11 (не больше 1 вопроса)' "check in Russian"
has out.txt 'Найдено 2 проблемы.' "check in Russian"
mkdir room
printf 'questions.txt\r\nanswers.txt\r\nresults.txt\r\n1\r\n' >room/tavelin.ini
cp questions.txt answers.txt room/
expect 1 "check-config in Russian" "${russian[@]}" "$bank" check-config room/tavelin.ini
has out.txt 'room/tavelin.ini, строка 3: журнал результатов "results.txt" не существует; программа только дописывает в него и сама его не создаёт. Создайте его пустым файлом' "check-config in Russian"
has out.txt 'Найдено 3 проблемы.' "check-config in Russian"

cp questions.txt before.txt
printf '1\t1\tfine\n9\t1\tbad\n' >bad.tsv
expect 2 "pack a source with a mistake" "$bank" pack bad.tsv -o questions.txt
grep -q 'bad.tsv, line 2, column 1' err.txt || { echo "FAIL: no line and column" >&2; failures=$((failures + 1)); }
cmp -s questions.txt before.txt || { echo "FAIL: a failed pack changed the file" >&2; failures=$((failures + 1)); }
[[ $(ls -A | grep -c '^\.questions') -eq 0 ]] || { echo "FAIL: a temporary file was left" >&2; failures=$((failures + 1)); }

expect 0 "help" "$bank" --help
expect 2 "no command" "$bank"

record() { # record NAME SCORE: one record of the results log, in Windows-1251
    printf 'Дата  : 01.02.2024\r\nВремя : 09:15:00\r\nФ.И.О.: %s\r\nКласс : 8-9\r\nЮГП   : 1\r\nКоличество вопросов: 10\r\nРезультат          : %s\r\n%s\r\n' \
        "$1" "$2" "----------------------------------------------" | iconv -f utf-8 -t cp1251
}
{ record "Иванов" 7; record "Петров, Пётр" 12; printf '\x1a'; } >results.txt
expect 0 "results" "$results" results.txt --no-bom -o results.csv
same results.csv 'Дата,Время,Ф.И.О.,Класс,ЮГП,Количество вопросов,Результат\r\n01.02.2024,09:15:00,Иванов,8-9,1,10,7\r\n01.02.2024,09:15:00,"Петров, Пётр",8-9,1,10,12\r\n' "results CSV"
expect 0 "results summary" "$results" results.txt --summary --tsv --no-bom
same out.txt 'Класс\tТестов\tМинимум\tМедиана\tМаксимум\r\n8-9\t2\t7\t9.5\t12\r\n' "summary"
expect 2 "results of a missing log" "$results" none.txt
expect 0 "results help" "$results" --help

# A teacher's Russian locale, generated on the system or not: the program's own start of the
# catalogue (the build's, named by TAVELIN_LOCALEDIR when the test is run by CTest).
if [[ -n ${TAVELIN_LOCALEDIR:-} ]]; then
    russian=(env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=ru_RU.UTF-8)
    expect 2 "results of a missing log, in Russian" "${russian[@]}" "$results" none.txt
    grep -qxF 'tavelin-results: не удаётся прочитать none.txt: Файл не найден' err.txt ||
        { echo "FAIL: a missing log in Russian: $(cat err.txt)" >&2; failures=$((failures + 1)); }
    expect 0 "results help in Russian" "${russian[@]}" "$results" --help
    grep -qx 'Использование:' out.txt && grep -qx 'Параметры:' out.txt ||
        { echo "FAIL: results --help in Russian" >&2; failures=$((failures + 1)); }
fi

# Inputs that never end or wait for a writer are refused at once; the memory is bounded too,
# unless the programs are built with a sanitizer, which reserves more address space than that.
mkfifo fifo
bounded=(bash -c 'ulimit -v 1048576; exec "$0" "$@"')
"${bounded[@]}" "$bank" --help >/dev/null 2>&1 || bounded=()
for args in "pack /dev/zero -o zero.txt" "pack fifo -o fifo.txt" "unpack /dev/zero" "unpack fifo" \
    "check /dev/zero answers.txt" "check questions.txt fifo"; do
    # shellcheck disable=SC2086
    expect 2 "bank $args" timeout 10 "${bounded[@]}" "$bank" $args
    grep -q 'it is a \(device\|FIFO\)' err.txt || { echo "FAIL: bank $args: $(cat err.txt)" >&2; failures=$((failures + 1)); }
done
for input in /dev/zero fifo; do
    expect 2 "results $input" timeout 10 "${bounded[@]}" "$results" "$input"
done

# Devices and links as outputs: written through or followed, never replaced.
expect 2 "pack onto /dev/full" "$bank" pack bank.tsv -o /dev/full
[[ -c /dev/full ]] || { echo "FAIL: /dev/full was replaced" >&2; failures=$((failures + 1)); }
grep -q 'cannot write /dev/full: No space left on device' err.txt || { echo "FAIL: /dev/full: $(cat err.txt)" >&2; failures=$((failures + 1)); }
"$bank" unpack questions.txt -o /dev/stdout >stdout.tsv 2>err.txt
same stdout.tsv '1\t3\tПервый\n2\t1\tВторой\n3\t2\tc\n4\t2\td\n5\t2\te\n6\t2\tf\n' "unpack -o /dev/stdout"
"$bank" pack bank.tsv -o /dev/stdout >stdout.txt 2>err.txt
cmp -s stdout.txt questions.txt && grep -q '^Wrote /dev/stdout' err.txt ||
    { echo "FAIL: pack -o /dev/stdout: the report belongs on stderr" >&2; failures=$((failures + 1)); }
printf 'old' >linked.tsv
ln -s linked.tsv link.tsv
expect 0 "unpack onto a link" "$bank" unpack questions.txt -o link.tsv
[[ -L link.tsv ]] && cmp -s linked.tsv stdout.tsv || { echo "FAIL: the link was replaced" >&2; failures=$((failures + 1)); }
exec 3<>fifo # a reader for the FIFO that is there before the tool opens it
expect 0 "results into a FIFO" timeout 10 "$results" results.txt --no-bom -o fifo
timeout 5 head -c "$(stat -c %s results.csv)" <&3 >from-fifo.txt
exec 3<&-
cmp -s from-fifo.txt results.csv || { echo "FAIL: results through a FIFO" >&2; failures=$((failures + 1)); }

# Standard output on a full disk.
for args in "--help" "check questions.txt answers.txt" "pack bank.tsv -o q2.txt" "unpack questions.txt"; do
    # shellcheck disable=SC2086
    "$bank" $args >/dev/full 2>err.txt
    code=$?
    [[ $code -eq 2 ]] && grep -q 'cannot write to standard output' err.txt ||
        { echo "FAIL: bank $args onto a full disk: exit $code" >&2; failures=$((failures + 1)); }
done
"$results" results.txt >/dev/full 2>err.txt
[[ $? -eq 2 ]] || { echo "FAIL: results onto a full disk" >&2; failures=$((failures + 1)); }

# A teacher whose locale is Russian reads the same in Russian.
if [[ -n $localedir ]]; then
    russian=(env LC_ALL=ru_RU.UTF-8 TAVELIN_LOCALEDIR="$localedir")
    expect 2 "pack a source with a mistake, in Russian" "${russian[@]}" "$bank" pack bad.tsv -o questions.txt
    grep -qx 'bad.tsv, строка 2, столбец 1: раздел должен быть числом от 1 до 6, а не "9"' err.txt &&
        grep -qx 'tavelin-bank: 1 ошибка в bad.tsv; файл questions.txt не записан' err.txt ||
        { echo "FAIL: pack's mistakes in Russian: $(cat err.txt)" >&2; failures=$((failures + 1)); }
    expect 0 "help in Russian" "${russian[@]}" "$bank" --help
    [[ $(head -n 1 out.txt) == "tavelin-bank - сборка, разбор и проверка банков вопросов Tavelin" ]] ||
        { echo "FAIL: help in Russian: $(head -n 1 out.txt)" >&2; failures=$((failures + 1)); }
fi

if [[ $failures -ne 0 ]]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "all end-to-end checks passed"
