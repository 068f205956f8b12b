#!/bin/bash
# The translation check fails, and names the text, on each kind of gap a catalogue can have.
# Usage: check_catches_test.sh CHECK-TRANSLATIONS TESTDIR
set -u
check=$1
fixture=$2/fixture
output=$("$check" "$fixture" "$fixture/ru.po" 2>&1)
status=$?
failed=0
if [ "$status" -ne 1 ]; then
    echo "FAIL: the check ended with $status, not 1"
    failed=1
fi
for expected in "'never translated': not translated" \
    "'marked fuzzy': the translation is marked fuzzy" \
    "'%1 cannot be read: %2': placeholders ['%1'] in the translation, ['%1', '%2']" \
    "'%n question in %1': plural form 2 is empty" \
    "6 texts in the sources; 4 problems"; do
    if ! grep -qF -- "$expected" <<<"$output"; then
        echo "FAIL: the check did not say: $expected"
        failed=1
    fi
done
if grep -q "'translated'\|Launcher text" <<<"$output"; then
    echo "FAIL: a translated text was named"
    failed=1
fi
[ "$failed" -eq 0 ] || printf '%s\n' "--- the check said:" "$output"
exit "$failed"
