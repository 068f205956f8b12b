"""Reads the running program over the accessibility bus, as a screen reader does, and takes
one test by keyboard: the registration window's fields by name, the class band as it is chosen,
the refusal note and what is left of it, the focus after a refused start, the question of the
test window with its place in the test and how it is told, the answer list's entries as the
focus comes to them, the score box's text.

Usage: atspi_read.py PID WORKDIR. Exits non-zero with a message on the first difference."""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

pid = int(sys.argv[1])
workdir = sys.argv[2]
failures = []


def check(what, actual, expected):
    state = "ok" if actual == expected else "DIFFERS"
    print(f"{state}: {what}: {actual!r}" + ("" if actual == expected else f", expected {expected!r}"))
    if actual != expected:
        failures.append(what)


def pump(seconds):
    """Lets the bus deliver its events for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def wait_for(what, find, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            found = find()
        except Exception:  # objects come and go while the windows change
            found = None
        if found is not None:
            return found
        pump(0.1)
    sys.exit(f"FAILED: {what} did not appear on the accessibility bus")


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def window(app, role, name):
    for i in range(app.childCount):
        child = app[i]
        if child is not None and child.getRole() == role and child.name == name:
            if child.getState().contains(pyatspi.STATE_SHOWING):
                return child
    return None


def children(parent, role):
    return [parent[i] for i in range(parent.childCount)
            if parent[i] is not None and parent[i].getRole() == role]


def labelled_by(obj):
    names = []
    for relation in obj.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "60", *names], check=True)
    pump(0.4)


def eventually(condition, seconds=8):
    """Pumps the bus until the condition holds or the time is up; a loaded machine is slow."""
    end = time.monotonic() + seconds
    while not condition() and time.monotonic() < end:
        pump(0.1)
    return condition()


def focus_window(title):
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                         capture_output=True, text=True).stdout.split()
    if ids:
        subprocess.run(["xdotool", "windowfocus", "--sync", ids[-1]], check=False)
    pump(0.2)


# Listening as a screen reader does; the program sends the changes only to a listener.
heard = []


def hear(event):
    try:
        source = event.source
        heard.append((event.type, source.getRole(), source.name, source.description))
    except Exception:  # gone by the time the event arrives: a closed box's button
        pass


pyatspi.Registry.registerEventListener(
    hear, "object:property-change:accessible-name", "object:property-change:accessible-description",
    "object:state-changed:showing", "focus:")


def since(mark, kind=None, role=None):
    """What was heard after heard[mark], of the event kind and the role given."""
    return [h for h in heard[mark:] if (kind is None or h[0].startswith(kind))
            and (role is None or h[1] == role)]

app = wait_for("the program", application)

# The registration window: every field by its label's name.
form1 = wait_for("the registration window", lambda: window(app, pyatspi.ROLE_FRAME, "Tavelin"))
fields = [c for c in (form1[i] for i in range(form1.childCount))
          if c.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_COMBO_BOX)]
check("field names", [f.name for f in fields], ["Ф.И.О.:", "Класс:", "ЮГП:"])
check("fields labelled by", [labelled_by(f) for f in fields], [["Ф.И.О.:"], ["Класс:"], ["ЮГП:"]])
check("buttons", [b.name for b in children(form1, pyatspi.ROLE_PUSH_BUTTON)], ["Начать", "Выход"])

name_field, class_field, third_field = fields
check("class band before a choice", class_field.description, "не выбран")
focus_window("Tavelin")

# Начать with every field empty: the box, then the focus on the first empty field.
start_button = children(form1, pyatspi.ROLE_PUSH_BUTTON)[0]
start_button.queryComponent().grabFocus()
pump(0.3)
mark = len(heard)
keys("space")


def box(text):
    for alert in (app[i] for i in range(app.childCount)):
        if alert is None or not alert.getState().contains(pyatspi.STATE_SHOWING):
            continue
        if text in [l.name for l in children(alert, pyatspi.ROLE_LABEL)]:
            return alert
    return None


wait_for("the box of the empty fields", lambda: box("Необходимо заполнить все поля"))
keys("Return")
eventually(lambda: any(h[2] == "Ф.И.О.:" for h in since(mark, "focus", pyatspi.ROLE_TEXT)))
check("focus after the box of the empty fields",
      [h[2] for h in since(mark, "focus")][-1:], ["Ф.И.О.:"])
focus_window("Tavelin")
name_field.queryComponent().grabFocus()
pump(0.3)
# A character the results log cannot hold, typed: refused, and said. (The name goes in over
# the bus: xdotool types letters missing from the keyboard map by remapping a key, which a
# run of them can overtake.)
name_field.queryEditableText().setTextContents("Иванов ")
reason = "Знак «ү» не вводится: журнал результатов не может его записать."
# On a busy machine the remapped key can be lost before it reaches the window: type it again
# (it is refused every time) until the refusal is said, a few times at most.
for attempt in range(4):
    subprocess.run(["xdotool", "type", "ү"], check=True)
    end = time.monotonic() + 5
    while time.monotonic() < end and name_field.description != reason:
        pump(0.2)
        name_field.clear_cache()
    if name_field.description == reason:
        break
check("name field after a refused character", name_field.queryText().getText(0, -1), "Иванов ")
check("name field's description", name_field.description, reason)
def shown_notes():
    form1.clear_cache()
    return [n.name for n in children(form1, pyatspi.ROLE_NOTIFICATION)
            if n.getState().contains(pyatspi.STATE_SHOWING)]


check("note shown", shown_notes(), [reason])

# On by keyboard alone: Tab to the class band, which takes the note and the name's
# description away; Down picks the first band, told as the focused entry of the box's list.
mark = len(heard)
keys("Tab")
eventually(lambda: not shown_notes())
check("note after the focus left the name", shown_notes(), [])
name_field.clear_cache()
check("name field's description after the note", name_field.description, "")
keys("Down")
class_field.clear_cache()
check("class band", class_field.name, "6-7")
check("class band described", class_field.description, "6-7")
eventually(lambda: any(h[2] == "6-7" for h in since(mark, "focus", pyatspi.ROLE_LIST_ITEM)))
check("class band told as the focused entry",
      [h[2] for h in since(mark, "focus", pyatspi.ROLE_LIST_ITEM)], ["6-7"])
# Tab to the third field: its focus is told. (That it is told before its caret, which a screen
# reader needs, is checked in the window's own tests and with the screen reader itself: the
# order in which a listener here gets the two varies.)
mark = len(heard)
keys("Tab")
eventually(lambda: any(h[2] == "ЮГП:" for h in since(mark, "focus", pyatspi.ROLE_TEXT)))
check("the third field told", [h[2] for h in since(mark, "focus", pyatspi.ROLE_TEXT)], ["ЮГП:"])
third_field.queryEditableText().setTextContents("7А")
pump(0.3)
third_field.clear_cache()
check("third field", third_field.queryText().getText(0, -1), "7А")
keys("Tab")
def focused_button():
    told = [h for h in heard if h[0].startswith("focus") and h[1] == pyatspi.ROLE_PUSH_BUTTON]
    return told[-1][2] if told else None


eventually(lambda: focused_button() == "Начать")
check("focus on the start button", focused_button(), "Начать")

# The test window: the question as static text that labels the answer list, its place, and
# each new one told once by presenting the list anew.
keys("space")
title = "Tavelin - Тестирование"
form2 = wait_for("the test window", lambda: window(app, pyatspi.ROLE_DIALOG, title))
focus_window(title)
question_count = int(open(f"{workdir}/tavelin.ini", encoding="cp1251").read().split()[3])


def list_focus(place):
    return [h for h in heard if h[0].startswith("focus") and h[1] == pyatspi.ROLE_LIST
            and h[3].startswith(place + ".")]


for number in range(1, question_count + 1):
    place = f"Вопрос {number} из {question_count}"

    def shown():
        form2.clear_cache()
        found = children(form2, pyatspi.ROLE_LABEL)
        return len(found) == 1 and found[0].description == place

    eventually(shown)
    form2.clear_cache()
    labels = children(form2, pyatspi.ROLE_LABEL)
    lists = children(form2, pyatspi.ROLE_LIST)
    check(f"question {number}: one static text", len(labels), 1)
    question = labels[0]
    print(f"   question {number} reads: {question.name!r}")
    check(f"question {number}: text", bool(question.name.strip()), True)
    check(f"question {number}: description", question.description, place)
    check(f"question {number}: answer list", [(l.name, l.description) for l in lists],
          [("Ответы", f"{place}. {question.name}")])
    labelled = [(r.getRelationType(), r.getTarget(0).name) for r in question.getRelationSet()]
    check(f"question {number}: labels the answers", labelled,
          [(pyatspi.RELATION_LABEL_FOR, "Ответы")])
    eventually(lambda: list_focus(place))
    check(f"question {number}: the list presented with it once", len(list_focus(place)), 1)
    check(f"question {number}: no notification", [n.name for n in children(
        form2, pyatspi.ROLE_NOTIFICATION) if n.getState().contains(pyatspi.STATE_SHOWING)], [])
    mark = len(heard)
    if number == 1:
        # The first selection in the fresh list: the entry gets the focus.
        keys("Home")
        eventually(lambda: since(mark, "focus", pyatspi.ROLE_LIST_ITEM))
        first = [h[2] for h in since(mark, "focus", pyatspi.ROLE_LIST_ITEM)]
        check("the first selection told", len(first), 1)
        # To OK and back: the chosen entry is told again.
        keys("Tab")
        mark = len(heard)
        keys("shift+Tab")
        eventually(lambda: since(mark, "focus", pyatspi.ROLE_LIST_ITEM))
        check("the chosen entry told on the way back",
              [h[2] for h in since(mark, "focus", pyatspi.ROLE_LIST_ITEM)], first)
    keys("Return")

# "Тест окончен", then the score.
wait_for("the end of the test", lambda: box("Тест окончен"))
keys("Return")
score = wait_for("the score box", lambda: next(
    (a for a in (app[i] for i in range(app.childCount)) if a is not None
     and a.getState().contains(pyatspi.STATE_SHOWING)
     and any(l.name.startswith("Ваш результат: ") for l in children(a, pyatspi.ROLE_LABEL))),
    None))
said = [l.name for l in children(score, pyatspi.ROLE_LABEL) if l.name.startswith("Ваш")]
print(f"   score box reads: {score.name!r} {said!r}")
check("score box text", len(said) == 1 and said[0][len("Ваш результат: "):].isdigit(), True)
keys("Return")

if failures:
    sys.exit(f"FAILED: {', '.join(failures)}")
print("All read as expected.")
