#!/usr/bin/env bash
# The page of `tavelin-results --html` as a real browser renders it: headless Chromium loads it
# from a file, and the DOM it built is read back. Exit 77 (skipped) where Chromium is missing.
# Usage: html_browser_test.sh TAVELIN-RESULTS
set -uo pipefail
shopt -u patsub_replacement 2>/dev/null || true # "&" in a replacement is plain text
results=$1
browser=$(command -v chromium || command -v chromium-browser || true)
if [[ -z $browser ]]; then
    echo "chromium is not installed: skipped"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A record as the program writes it: UTF-8 here, Windows-1251 with CR LF in the log.
record() { # name band count score
    printf 'Дата  : 01.02.2024\r\nВремя : 09:15:00\r\nФ.И.О.: %s\r\nКласс : %s\r\nЮГП   : 5А\r\n' "$1" "$2"
    printf 'Количество вопросов: %s\r\nРезультат          : %s\r\n%s\r\n' "$3" "$4" \
        ----------------------------------------------
}
names=("Иванов Пётр" "Петров <b>& \"Вася\" 'В'" "Сидорова Анна" "Кузнецова Мария" "Орлов Иван")
{
    record "${names[0]}" 6-7 10 7
    record "${names[1]}" 6-7 10 4
    record "${names[2]}" 6-7 10 9
    printf 'Дата  : 01.02.2024\r\nмусор\r\n' # a damaged record
    record "${names[3]}" 10-11 10 20
    record "${names[4]}" 10-11 10 15
} | iconv -f UTF-8 -t CP1251 >"$work/room1.log"
record "Волков Дмитрий" 8-9 12 13 | iconv -f UTF-8 -t CP1251 >"$work/room2.log"
names+=("Волков Дмитрий")

"$results" "$work/room1.log" "$work/room2.log" --html -o "$work/page.html" 2>"$work/err"
code=$?
[[ $code == 1 ]] || fail "exit status $code, expected 1 for the damaged record"
grep -q 'room1.log, line 25: damaged record skipped' "$work/err" || fail "no note: $(cat "$work/err")"

timeout 90 "$browser" --headless --no-sandbox --disable-gpu --disable-background-networking \
    --disable-component-update --disable-sync --no-first-run --user-data-dir="$work/profile" \
    --dump-dom "file://$work/page.html" >"$work/dom.html" 2>"$work/browser.log"
[[ -s $work/dom.html ]] || {
    cat "$work/browser.log"
    fail "the browser gave no DOM"
    exit 1
}

# Every test's name, as text: the DOM serialises < > & in text, so markup in a name stays text.
for name in "${names[@]}"; do
    text=${name//&/&amp;}
    text=${text//</&lt;}
    text=${text//>/&gt;}
    grep -qF "<td>$text</td>" "$work/dom.html" || fail "name not in the rendered table: $name"
done
grep -q '<b>' "$work/dom.html" && fail "a name became markup"

# One chart per class band, each with its text alternative.
bands=$(grep -o '<section class="band">' "$work/dom.html" | wc -l)
charts=$(grep -o '<svg class="chart"' "$work/dom.html" | wc -l)
titles=$(grep -o '<title id="chart[0-9]*-title">Гистограмма баллов: класс [0-9-]*,' "$work/dom.html" | wc -l)
descs=$(grep -o '<desc id="chart[0-9]*-desc">' "$work/dom.html" | wc -l)
[[ $bands == 3 && $charts == 3 && $titles == 3 && $descs == 3 ]] ||
    fail "bands $bands, charts $charts, titles $titles, descriptions $descs; expected 3 each"
grep -q 'повреждённая запись пропущена' "$work/dom.html" || fail "the damaged record is not listed"

# Nothing to fetch: a policy that forbids every source, no script, no address to load.
grep -qF "content=\"default-src 'none'; style-src 'unsafe-inline'\"" "$work/dom.html" ||
    fail "no Content-Security-Policy"
for file in "$work/page.html" "$work/dom.html"; do
    grep -Eiq '(src|href|xlink:href|action|data)=|https?:|url\(|@import|<script|<link' "$file" &&
        fail "$(basename "$file") refers to something outside: $(grep -Eio '(src|href|xlink:href|action|data)=[^ >]*|https?:[^ "]*|url\([^)]*|@import|<script|<link' "$file" | head -3)"
done

# Printing: one page for the first band (with the heading), one per further band, and the tests.
if timeout 90 "$browser" --headless --no-sandbox --disable-gpu --disable-background-networking \
    --disable-component-update --disable-sync --no-first-run --user-data-dir="$work/profile" \
    --no-pdf-header-footer --print-to-pdf="$work/page.pdf" "file://$work/page.html" \
    >/dev/null 2>>"$work/browser.log"; then
    pages=$(grep -ao '/Type */Page\b' "$work/page.pdf" | wc -l)
    [[ $pages == 4 ]] || fail "printed on $pages pages, expected 4 (three bands, the tests)"
else
    fail "the browser could not print the page"
fi

if ((failures)); then
    echo "$failures failures"
    exit 1
fi
echo "the rendered page holds every test, one chart per class band and nothing from outside"
