#!/usr/bin/env bash
# The committed demo question file is what tavelin-bank packs from the demo's source, and it can
# serve the demo's configured test in every class band.
# Usage: demo_bank_test.sh TAVELIN_BANK DEMO_FOLDER
set -euo pipefail
bank=$1
demo=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bank" pack "$demo/bank.tsv" -o "$work/questions.txt"
if ! cmp "$work/questions.txt" "$demo/questions.txt"; then
    echo "demo/questions.txt is not what pack makes of demo/bank.tsv: run scripts/make-demo-bank" >&2
    exit 1
fi
count=$("$bank" config "$demo/tavelin.ini" --value QuestionCount)
"$bank" check "$demo/questions.txt" "$demo/answers.txt" --count "$count"
