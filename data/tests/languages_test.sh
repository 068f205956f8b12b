#!/usr/bin/env bash
# The teacher's side in each language, through the real programs and the installed form of the
# catalogue: a Russian locale gives Russian (generated on this system or not), any other
# English. One row a message of each kind: an error naming a file, counts in every Russian plural
# form, the help, a refusal of the command line.
# Usage: languages_test.sh TAVELIN TAVELIN-BANK TAVELIN-RESULTS LOCALEDIR DEMO TAVELIN-TEACHER
set -uo pipefail
program=$1 bank=$2 results=$3 localedir=$4 demo=$5 teacher=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# Sources with 1, 2 and 5 mistakes: an answer number without the tab before the text.
for count in 1 2 5; do
    for ((i = 1; i <= count; i++)); do printf '1\t9\n'; done >"bad$count.tsv"
done

failures=0
# language, expected line (exact), command...: the line must be one of the command's lines of
# output (standard output and error together).
row() {
    local language=$1 expected=$2
    shift 2
    local output
    output=$(env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG="$language" TAVELIN_LOCALEDIR="$localedir" \
        "$@" 2>&1)
    if ! grep -qxF -- "$expected" <<<"$output"; then
        echo "FAILED: LANG=$language $*"
        echo "  expected the line: $expected"
        echo "  got: $(head -n 5 <<<"$output")"
        failures=$((failures + 1))
    fi
}

ru=ru_RU.UTF-8 en=C.UTF-8
row $ru "tavelin-bank: 1 ошибка в bad1.tsv; файл q.txt не записан" "$bank" pack bad1.tsv -o q.txt
row $ru "tavelin-bank: 2 ошибки в bad2.tsv; файл q.txt не записан" "$bank" pack bad2.tsv -o q.txt
row $ru "tavelin-bank: 5 ошибок в bad5.tsv; файл q.txt не записан" "$bank" pack bad5.tsv -o q.txt
row $en "tavelin-bank: 1 mistake in bad1.tsv; q.txt was not written" "$bank" pack bad1.tsv -o q.txt
row $en "tavelin-bank: 5 mistakes in bad5.tsv; q.txt was not written" "$bank" pack bad5.tsv -o q.txt
row $ru "bad1.tsv, строка 1, столбец 4: нет табуляции после номера ответа" "$bank" pack bad1.tsv -o q.txt
row $en "bad1.tsv, line 1, column 4: missing tab after the answer number" "$bank" pack bad1.tsv -o q.txt
row $ru "tavelin-results: не удаётся прочитать missing.log: Файл не найден" "$results" missing.log
row $en "tavelin-results: cannot read missing.log: File not found" "$results" missing.log
row $ru "Список ответов: 48 ответов" "$bank" check "$demo/questions.txt" "$demo/answers.txt"
row $en "Answer list: 48 entries" "$bank" check "$demo/questions.txt" "$demo/answers.txt"
row $ru "tavelin-bank - сборка, разбор и проверка банков вопросов Tavelin" "$bank" --help
row $en "tavelin-bank - build, read back and check Tavelin's question banks" "$bank" --help
row $ru "Использование:" "$results" --help
row $en "Usage:" "$results" --help
row $ru "tavelin: неизвестный параметр «--bogus»" "$program" --bogus
row $en "tavelin: unknown option '--bogus'" "$program" --bogus
row $ru "tavelin-teacher - окно учителя для теста знаний Тавелин" "$teacher" --help
row $en "tavelin-teacher - the teacher's window of the Tavelin knowledge test" "$teacher" --help
row $ru "Оценки:" "$teacher" --help
row $ru "tavelin-teacher: неизвестный параметр «--bogus»" "$teacher" --bogus
row $ru "Справка: tavelin-teacher --help." "$teacher" --bogus
# Another language than the catalogue's: the English originals.
row de_DE.UTF-8 "tavelin-results: cannot read missing.log: File not found" "$results" missing.log
exit $((failures > 0))
