#!/usr/bin/env bash
# The page of `tavelin-results --items --html` as a real browser renders it: headless Chromium
# loads it from a file, the DOM it built is read back, and a picture of it is taken (left in
# $ITEMS_SCREENSHOT when set, to be looked at). The page is made for a Russian reader, from the
# catalogue compiled in LOCALEDIR. Exit 77 (skipped) where Chromium is missing.
# Usage: items_browser_test.sh TAVELIN-RESULTS LOCALEDIR
set -uo pipefail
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

# Bank version a: six pupils of 6-7; 1.2's key is wrong (five strong pupils chose 5), 1.4 was
# never missed. Bank version b: one pupil of 8-9. A name with markup stays text.
{
    printf '\xEF\xBB\xBFtavelin-answers 1;head\r\n'
    for pupil in 1 2 3 4 5; do
        printf '1;15.12.2026;10:00:00;P%s <b>;6-7;7A;4;3;00000000000000aa;4;1.1 t1 a1 + 10s;1.2 t1 a5 - 20s;1.3 t1 a3 + 30s;1.4 t1 a4 + 40s\r\n' "$pupil"
    done
    printf '1;15.12.2026;10:06:00;P6;6-7;7A;4;2;00000000000000aa;4;1.1 t1 a3 - 20s;1.2 t1 a2 + 40s;1.3 t1 a2 - 10s;1.4 t1 a4 + 0s\r\n'
    printf '1;15.12.2026;10:07:00;P7;8-9;8A;2;1;00000000000000bb;2;1.2 t1 a2 + 5s;2.1 t2 a7 - 9s\r\n'
} >"$work/answers.csv"

results --items "$work/answers.csv" --html --title 'Autumn <test>' -o "$work/page.html" \
    2>"$work/err"
code=$?
[[ $code == 0 ]] || fail "exit status $code: $(cat "$work/err")"

run_browser() {
    timeout 90 "$browser" --headless --no-sandbox --disable-gpu --disable-background-networking \
        --disable-component-update --disable-sync --no-first-run \
        --user-data-dir="$work/profile" "$@" 2>>"$work/browser.log"
}
run_browser --dump-dom "file://$work/page.html" >"$work/dom.html"
[[ -s $work/dom.html ]] || {
    cat "$work/browser.log"
    fail "the browser gave no DOM"
    exit 1
}

# Two bank versions, each with its chart: one bar per question asked, the flagged one red.
[[ $(grep -o '<section class="version">' "$work/dom.html" | wc -l) == 2 ]] ||
    fail "expected 2 bank versions"
[[ $(grep -o '<svg class="items"' "$work/dom.html" | wc -l) == 2 ]] || fail "expected 2 charts"
[[ $(grep -o '<rect class="bar' "$work/dom.html" | wc -l) == 6 ]] || fail "expected 6 bars (4 + 2)"
grep -q '<rect class="bar flagged"[^>]*width="83.3"' "$work/dom.html" ||
    fail "the flagged bar of 1.2 (1 of 6 right) is not red at 1/6 of the plot"
grep -q '<title>1.2: 17 % из 6</title>' "$work/dom.html" || fail "no text alternative of 1.2's bar"
grep -q '<td class="flags">вероятно, неверный ключ</td>' "$work/dom.html" ||
    fail "the wrong key is not flagged"
grep -q '<html lang="ru">' "$work/dom.html" || fail "the page does not say it is in Russian"
grep -q '<h2>Банк 00000000000000bb: 1 тест</h2>' "$work/dom.html" ||
    fail "no Russian heading of bank version b"
grep -q '<title>Autumn &lt;test&gt;</title>' "$work/dom.html" || fail "the title is not escaped"
grep -q '<b>' "$work/dom.html" && fail "a text became markup"

# Nothing to fetch: a policy that forbids every source, no script, no address to load.
grep -qF "content=\"default-src 'none'; style-src 'unsafe-inline'\"" "$work/dom.html" ||
    fail "no Content-Security-Policy"
grep -Eiq '(src|href|xlink:href|action|data)=|https?:|url\(|@import|<script|<link' "$work/page.html" &&
    fail "the page refers to something outside"

# A picture as a teacher would see it.
run_browser --window-size=1200,1400 --screenshot="$work/page.png" "file://$work/page.html" >/dev/null
[[ -s $work/page.png ]] || fail "no screenshot"
if [[ -n ${ITEMS_SCREENSHOT:-} ]]; then
    cp "$work/page.png" "$ITEMS_SCREENSHOT"
fi

[[ $failures == 0 ]] || exit 1
echo "ok"
