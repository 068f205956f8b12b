#!/usr/bin/env bash
# The page of `tavelin-results --html` as a real browser renders it: headless Chromium loads it
# from a file, the DOM it built is read back, and a picture of it is taken (left in
# $HTML_SCREENSHOT when set, to be looked at). The page is made for a Russian reader, from the
# catalogue compiled in LOCALEDIR. Exit 77 (skipped) where Chromium is missing.
# Usage: html_browser_test.sh TAVELIN-RESULTS LOCALEDIR
set -uo pipefail
shopt -u patsub_replacement 2>/dev/null || true # "&" in a replacement is plain text
tool=$1
localedir=$2
# The tool as a teacher with a Russian locale runs it; nothing else in the environment chooses
# another language.
results() {
    env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=ru_RU.UTF-8 TAVELIN_LOCALEDIR="$localedir" \
        "$tool" "$@"
}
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

results "$work/room1.log" "$work/room2.log" --html -o "$work/page.html" 2>"$work/err"
code=$?
[[ $code == 1 ]] || fail "exit status $code, expected 1 for the damaged record"
grep -Eq 'room1\.log, (line|строка) 25\b' "$work/err" || fail "no note: $(cat "$work/err")"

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
grep -q '<html lang="ru">' "$work/dom.html" || fail "the page does not say it is in Russian"
grep -q '<title>Результаты тестирования</title>' "$work/dom.html" || fail "no Russian title"

# Nothing to fetch: a policy that forbids every source, no script, no address to load.
grep -qF "content=\"default-src 'none'; style-src 'unsafe-inline'\"" "$work/dom.html" ||
    fail "no Content-Security-Policy"
for file in "$work/page.html" "$work/dom.html"; do
    grep -Eiq '(src|href|xlink:href|action|data)=|https?:|url\(|@import|<script|<link' "$file" &&
        fail "$(basename "$file") refers to something outside: $(grep -Eio '(src|href|xlink:href|action|data)=[^ >]*|https?:[^ "]*|url\([^)]*|@import|<script|<link' "$file" | head -3)"
done

# A picture as a teacher would see it.
timeout 90 "$browser" --headless --no-sandbox --disable-gpu --disable-background-networking \
    --disable-component-update --disable-sync --no-first-run --user-data-dir="$work/profile" \
    --window-size=1000,1600 --screenshot="$work/page.png" "file://$work/page.html" \
    >/dev/null 2>>"$work/browser.log"
[[ -s $work/page.png ]] || fail "no screenshot"
if [[ -n ${HTML_SCREENSHOT:-} ]]; then
    cp "$work/page.png" "$HTML_SCREENSHOT"
fi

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

# Printed on A4 in portrait, every table stays within the page's content box (210 mm less two
# margins of 15 mm: 680 CSS pixels) whatever the names: one of 200 letters without a break, a
# class typed in 60 letters and a long log path. The browser prints the page; a copy of it with
# the print styles on screen, at that width, and a measuring script (the page itself has none
# and forbids them) tells whether any table or cell runs past its box.
long=$(printf 'Ж%.0s' {1..200})
mkdir -p "$work/$(printf 'кабинет%.0s' {1..12})"
longlog="$work/$(printf 'кабинет%.0s' {1..12})/results.log"
{
    record "$long" 6-7 10 7
    record "Кузнецова Мария Александровна" 6-7 10 9
    record "Орлов Иван" 10-11 10 20
} | sed "s/ЮГП   : 5А/ЮГП   : ${long:0:60}/" | iconv -f UTF-8 -t CP1251 >"$longlog"
printf 'Дата  : 01.02.2024\r\n' | iconv -f UTF-8 -t CP1251 >>"$longlog" # a skipped record
results "$longlog" "$work/room2.log" --html -o "$work/long.html" 2>>"$work/err"
if timeout 90 "$browser" --headless --no-sandbox --disable-gpu --disable-background-networking \
    --disable-component-update --disable-sync --no-first-run --user-data-dir="$work/profile" \
    --no-pdf-header-footer --print-to-pdf="$work/long.pdf" "file://$work/long.html" \
    >/dev/null 2>>"$work/browser.log"; then
    grep -aq '/MediaBox \[0 0 59[45]\.[0-9]* 84[12]\.[0-9]*\]' "$work/long.pdf" ||
        fail "the long page is not printed on A4 in portrait: $(grep -ao '/MediaBox[^]]*]' "$work/long.pdf" | head -1)"
else
    fail "the browser could not print the page with a long name"
fi
measure='<script>
addEventListener("load", () => {
  const limit = document.body.getBoundingClientRect().right + 0.5;
  const wide = [];
  for (const table of document.querySelectorAll("table")) {
    const right = table.getBoundingClientRect().right;
    if (right > limit) wide.push("table " + table.className + " ends at " + right);
  }
  for (const cell of document.querySelectorAll("td, th"))
    if (cell.scrollWidth > cell.clientWidth + 1)
      wide.push("cell " + cell.textContent.slice(0, 20) + ": " + cell.scrollWidth + " > " + cell.clientWidth);
  if (document.body.scrollWidth > document.body.clientWidth + 1)
    wide.push("the page is " + document.body.scrollWidth + " wide");
  const out = document.createElement("pre");
  out.id = "measured";
  out.textContent = wide.length ? wide.join("; ") : "fits";
  document.body.append(out);
});
</script>
<style>body { width: 680px; margin: 0; padding: 0; }</style>'
sed -e '/Content-Security-Policy/d' -e 's/@media print/@media all/' "$work/long.html" |
    awk -v add="$measure" '/<\/head>/ { print add } { print }' >"$work/measure.html"
timeout 90 "$browser" --headless --no-sandbox --disable-gpu --disable-background-networking \
    --disable-component-update --disable-sync --no-first-run --user-data-dir="$work/profile" \
    --window-size=1200,900 --virtual-time-budget=5000 --dump-dom "file://$work/measure.html" \
    >"$work/measured.html" 2>>"$work/browser.log"
measured=$(sed -n 's/.*<pre id="measured">\([^<]*\)<\/pre>.*/\1/p' "$work/measured.html")
[[ $measured == fits ]] || fail "on A4 the page with a 200-letter name does not fit: ${measured:-not measured}"
grep -qF "<td>${long}</td>" "$work/measured.html" || fail "the 200-letter name is not in the table"

if ((failures)); then
    echo "$failures failures"
    exit 1
fi
echo "the rendered page holds every test, one chart per class band and nothing from outside"
