"""The program with a real screen reader: takes the transcript of one whole test from
scripts/screen-reader-transcript (Orca, speech-dispatcher's dummy module) and checks what a
blind pupil hears. Exits 77 (skipped) when the script does.

Usage: screen_reader_test.py SCRIPT PROGRAM BANK_DIR"""

import re
import subprocess
import sys

script, program, bank = sys.argv[1:4]
QUESTIONS = 4
run = subprocess.run([sys.executable, script, "--questions", str(QUESTIONS), program, bank],
                     capture_output=True, text=True, timeout=360)
print(run.stdout)
if run.returncode == 77:
    sys.exit(77)
if run.returncode != 0:
    print(run.stderr)
    sys.exit(f"FAILED: the transcript script ended with {run.returncode}")

# The steps as the script names them, each with what was spoken during it; key echo ("tab ")
# ends in a blank and is left out.
steps = []
for line in run.stdout.splitlines():
    if line.startswith("== "):
        steps.append((line[3:], []))
    elif steps and line.strip() and not line.endswith(" "):
        steps[-1][1].append(line)
spoken = [line for _, lines in steps for line in lines]
failures = []


def check(what, ok, detail=""):
    print(("ok: " if ok else "DIFFERS: ") + what + ("" if ok else f": {detail}"))
    if not ok:
        failures.append(what)


def step(title, occurrence=1):
    found = [lines for name, lines in steps if name == title]
    return found[occurrence - 1] if len(found) >= occurrence else []


# The band is heard as it is chosen, and the field of the band by its label.
check("the band heard as chosen", step("Down", 1)[-1:] == ["6-7."], step("Down", 1))
check("the next band heard", step("Down", 2)[-1:] == ["8-9."], step("Down", 2))
check("the chosen band heard as the focus comes back to it",
      step("Shift+Tab back to the class band")[-1:] == ["8-9."],
      step("Shift+Tab back to the class band"))
check("the band's field heard with its label",
      any(line.startswith("Класс:") for line in step("Tab to the class band")),
      step("Tab to the class band"))
# The first Tab into the third field says the field, not only the key.
check("the third field heard", "ЮГП: text." in step("Tab to the third field"),
      step("Tab to the third field"))
# After "Необходимо заполнить все поля" the focus is on the first empty field.
check("the box of the empty fields read",
      "Необходимо заполнить все поля." in step("Space on Начать with the fields empty"))
check("the first empty field heard after the box",
      step("Enter on the message box")[-1:] == ["Ф.И.О.: text."], step("Enter on the message box"))

# Each question heard exactly once, with its place (the third one after an answer kept from the
# second), and no notification or repeated window.
for number in range(1, QUESTIONS + 1):
    place = f"Вопрос {number} из {QUESTIONS}. "
    heard = [line for line in spoken if place in line]
    check(f"question {number} heard once", len(heard) == 1, heard)
check("no notification", not [line for line in spoken if "notification" in line.lower()])
check("the test window named once",
      len([line for line in spoken if line.startswith("Tavelin - Тестирование")]) == 1)

# The first selection in the fresh list is heard; back in the list, the chosen entry again.
first = step("Home")
check("the first selection heard", len(first) == 1 and first[0].endswith("."), first)
back = step("Shift+Tab back to the answers")
check("the chosen entry heard on the way back", bool(first) and back[-1:] == first[-1:], back)

score = [line for line in spoken if re.fullmatch(r"Ваш результат: \d+\.", line)]
check("the score heard", len(score) == 1, score)

if failures:
    sys.exit("FAILED: " + ", ".join(failures))
print("A screen reader heard what a pupil needs.")
