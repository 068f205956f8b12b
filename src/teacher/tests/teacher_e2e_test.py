#!/usr/bin/python3
"""A lesson from both sides: the teacher's window open on a class folder, a pupil taking a whole
test in the real program beside it, and the teacher's table read over the accessibility bus, as
a screen reader reads it, until the pupil's row is there.

Starts, each of its own and gone again at the end: a virtual display, a window manager, a
session bus with the accessibility bus on it, tavelin-teacher on a class folder with a bank made
for the run, and the pupil's program in that folder. The pupil types a name, chooses a class
band, types the third field and answers every question by keyboard; the bank's right answer is
always the first of the list, so the score is known before the test: RIGHT of QUESTIONS. The
row must then show the name, the class band, the third field, the question count, the score and
the mark - worked out here from the score the results log holds, with the default thresholds
86/66/50 - and the log's score must be the one answered.

Usage: teacher_e2e_test.py [--keep DIR] TEACHER PUPIL BANK_TOOL DEMO_DIR
--keep keeps the run's folder (logs, the class folder, the screenshots of the teacher's window,
taken when ImageMagick's `import` is there). Exits 77 (skipped) when Xvfb, openbox, xprop,
dbus-launch, xdotool, the accessibility bus or pyatspi is missing."""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TOOLS = ["Xvfb", "openbox", "xprop", "dbus-launch", "xdotool"]
BUS_LAUNCHERS = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]

QUESTIONS = 10
RIGHT = 7  # the first RIGHT questions are answered right, the others wrong
PUPIL = "Петров Иван"
BAND = "6-7"
THIRD = "7A"
TABLE = "Tests of the class"


def skip(reason):
    print(f"SKIPPED: {reason} (packages: xvfb openbox x11-utils dbus-x11 at-spi2-core "
          "python3-pyatspi xdotool)")
    sys.exit(77)


def fail(reason):
    print(f"FAILED: {reason}")
    sys.exit(1)


try:
    import pyatspi
    from gi.repository import GLib
except ImportError:
    skip("pyatspi cannot be imported")

failures = []


def check(what, actual, expected):
    state = "ok" if actual == expected else "DIFFERS"
    print(f"{state}: {what}: {actual!r}" + ("" if actual == expected else f", expected {expected!r}"))
    if actual != expected:
        failures.append(what)


class Session:
    """The processes of one run, ended in reverse order of their start."""

    def __init__(self, work):
        self.work = work
        self.processes = []
        self.env = dict(os.environ)

    def start(self, name, argv, **kwargs):
        log = open(os.path.join(self.work, f"{name}.log"), "wb")
        process = subprocess.Popen(argv, env=self.env, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
        bus = self.env.get("DBUS_SESSION_BUS_PID")
        if bus:
            try:
                os.kill(int(bus), signal.SIGTERM)
            except (ProcessLookupError, ValueError):
                pass


def pump(seconds):
    """Lets the bus deliver its events for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def wait_for(what, find, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            found = find()
        except Exception:  # objects come and go while the windows change
            found = None
        if found is not None:
            return found
        pump(0.1)
    fail(f"{what} did not appear within {seconds} s")


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def descendants(root, role, name=None, depth=8):
    """Objects of the role (and name) under root, breadth first, showing ones only."""
    found = []
    level = [root]
    for _ in range(depth):
        below = []
        for obj in level:
            for i in range(obj.childCount):
                child = obj[i]
                if child is None:
                    continue
                if child.getRole() == role and (name is None or child.name == name) and \
                        child.getState().contains(pyatspi.STATE_SHOWING):
                    found.append(child)
                below.append(child)
        level = below
    return found


def first(root, role, name=None):
    found = descendants(root, role, name)
    return found[0] if found else None


def bank_folder(work, bank_tool, demo):
    """A class folder with the demo's pictures and a bank whose right answer is always the first
    of a list of three."""
    folder = os.path.join(work, "8B")
    shutil.copytree(demo, folder)
    tsv = os.path.join(work, "bank.tsv")
    with open(tsv, "w", encoding="utf-8") as f:
        for section in range(1, 7):
            for number in range(1, 13):
                f.write(f"{section}\t1\tРаздел {section}, вопрос {number}: какой ответ верный?\n")
    subprocess.run([bank_tool, "pack", tsv, "-o", os.path.join(folder, "questions.txt")],
                   check=True, capture_output=True)
    answers = ["Верный ответ", "Неверный ответ", "Тоже неверный"]
    with open(os.path.join(folder, "answers.txt"), "wb") as f:
        f.write("\r\n".join([str(len(answers))] + answers).encode("cp1251") + b"\r\n")
    ini = os.path.join(folder, "tavelin.ini")
    with open(ini, "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[:4] = [b"questions.txt", b"answers.txt", b"results.txt", str(QUESTIONS).encode()]
    with open(ini, "wb") as f:
        f.write(b"\r\n".join(lines))
    open(os.path.join(folder, "results.txt"), "wb").close()  # the program never makes it
    return folder


def logged_scores(folder):
    """(name, class band, question count, score) of each record of the class's results log."""
    with open(os.path.join(folder, "results.txt"), encoding="cp1251", newline="") as f:
        text = f.read()
    values = re.findall(r"Ф\.И\.О\.: (.*)\r\nКласс : (.*)\r\nЮГП   : .*\r\n"
                        r"Количество вопросов: (\d+)\r\nРезультат          : (\d+)", text)
    return [(name, band, int(count), int(score)) for name, band, count, score in values]


def best_possible(band, count):
    """The score of every answer right: one tier more per question up to the band's top."""
    top = {"6-7": 1, "8-9": 2, "10-11": 3}[band]
    climbing = min(count, top)
    return climbing * (climbing + 1) // 2 + (count - climbing) * top


def mark(score, best, five=86, four=66, three=50):
    for value, threshold in ((5, five), (4, four), (3, three)):
        if score * 100 >= threshold * best:
            return value
    return 2


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--keep", help="a folder that keeps the run's files and screenshots")
    parser.add_argument("teacher")
    parser.add_argument("pupil")
    parser.add_argument("bank_tool")
    parser.add_argument("demo")
    args = parser.parse_args()
    for tool in TOOLS:
        if shutil.which(tool) is None:
            skip(f"{tool} is missing")
    if not any(os.access(p, os.X_OK) for p in BUS_LAUNCHERS):
        skip("at-spi-bus-launcher is missing")

    work = tempfile.mkdtemp(prefix="tavelin-teacher-e2e-")
    session = Session(work)
    try:
        run(session, *(os.path.realpath(p)
                       for p in (args.teacher, args.pupil, args.bank_tool, args.demo)))
    finally:
        session.close()
        if args.keep:
            shutil.copytree(work, args.keep, dirs_exist_ok=True,
                            ignore=shutil.ignore_patterns("runtime"))
            print(f"kept in {args.keep}")
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        fail(", ".join(failures))
    print("The pupil's test reached the teacher's table as expected.")


def run(session, teacher, pupil, bank_tool, demo):
    work = session.work
    env = session.env
    folder = bank_folder(work, bank_tool, demo)
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    # The teacher's window in English (its headers are checked by their English names); the
    # pupil's program speaks Russian whatever the locale.
    env.update(HOME=work, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_DATA_HOME=os.path.join(work, "data"), XDG_CACHE_HOME=os.path.join(work, "cache"),
               GSETTINGS_BACKEND="memory", LC_ALL="C.UTF-8", LANGUAGE="en",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    env.pop("SESSION_MANAGER", None)
    env.pop("NO_AT_BRIDGE", None)

    # The server picks a free display number and writes it to the pipe once it is ready.
    reader, writer = os.pipe()
    session.start("xvfb", ["Xvfb", "-displayfd", str(writer), "-screen", "0", "1280x1024x24",
                           "-nolisten", "tcp"], pass_fds=(writer,))
    os.close(writer)
    with os.fdopen(reader) as pipe:
        display = pipe.readline().strip()
    if not display:
        fail("the virtual display did not start")
    env["DISPLAY"] = f":{display}"
    session.start("openbox", ["openbox", "--sm-disable"])
    end = time.monotonic() + 15
    while b"window id" not in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                             env=env, capture_output=True).stdout:
        if time.monotonic() > end:
            fail("the window manager did not come up")
        time.sleep(0.05)
    launched = subprocess.run(["dbus-launch", "--sh-syntax"], env=env, capture_output=True,
                              text=True, check=True).stdout
    # DBUS_SESSION_BUS_ADDRESS='...'; DBUS_SESSION_BUS_PID=123; (the bus ends with the run)
    for name, quoted, plain in re.findall(r"(\w+)=(?:'([^']*)'|([^;\s]*));", launched):
        env[name] = quoted or plain
    # pyatspi finds the accessibility bus through the session bus of this run.
    os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")})

    shots = os.path.join(work, "screenshots")
    os.mkdir(shots)
    can_shoot = shutil.which("import") is not None

    def xdotool(*arguments):
        return subprocess.run(["xdotool", *arguments], env=env, capture_output=True,
                              text=True).stdout.split()

    def window_id(title):
        found = xdotool("search", "--onlyvisible", "--name", title)
        return found[-1] if found else None

    def screenshot(name, title=None):
        if not can_shoot:
            return
        target = window_id(title) if title else "root"
        if target:
            subprocess.run(["import", "-window", target, os.path.join(shots, f"{name}.png")],
                           env=env, check=False, capture_output=True)

    def keys(*names):
        subprocess.run(["xdotool", "key", "--delay", "80", *names], env=env, check=True)
        pump(0.3)

    teacher_process = session.start("teacher", [teacher, folder], cwd=work)
    teacher_app = wait_for("the teacher's window", lambda: application(teacher_process.pid))
    table = wait_for("the table of the class's tests",
                     lambda: first(teacher_app, pyatspi.ROLE_TABLE, TABLE))
    cells = table.queryTable()
    headers = []
    for c in range(cells.nColumns):
        header = cells.getColumnHeader(c)
        headers.append(header.name if header is not None else cells.getColumnDescription(c))
    print(f"   headers: {headers}")
    check("no row before the test", cells.nRows, 0)
    column = {}
    for wanted in ("Name", "Class band", "ЮГП", "Questions", "Score", "Mark"):
        if wanted not in headers:
            fail(f"no column {wanted!r} among {headers}")
        column[wanted] = headers.index(wanted)
    teacher_window = "Tavelin: teacher$"
    screenshot("1-teacher-opened", teacher_window)

    # The pupil: the program started in the class folder, as the menu's launcher starts it.
    pupil_process = session.start("pupil", [pupil], cwd=folder)
    pupil_app = wait_for("the pupil's program", lambda: application(pupil_process.pid))
    form1 = wait_for("the registration window",
                     lambda: first(pupil_app, pyatspi.ROLE_FRAME, "Tavelin"))
    registration = wait_for("the registration window on the screen",
                            lambda: window_id("^Tavelin$"))
    xdotool("windowactivate", "--sync", registration)
    pump(0.5)
    name_field = wait_for("the name field", lambda: first(form1, pyatspi.ROLE_TEXT, "Ф.И.О.:"))
    name_field.queryComponent().grabFocus()
    pump(0.3)
    # The name goes in over the bus: xdotool types letters missing from the keyboard map by
    # remapping a key, which a run of them can overtake.
    name_field.queryEditableText().setTextContents(PUPIL)
    pump(0.3)
    keys("Tab", "Down")  # the class band: the first, 6-7
    keys("Tab")
    subprocess.run(["xdotool", "type", "--delay", "80", THIRD], env=env, check=True)
    pump(0.3)
    screenshot("2-pupil-registered")
    keys("Tab", "space")  # Начать

    title = "Tavelin - Тестирование"
    form2 = wait_for("the test window", lambda: first(pupil_app, pyatspi.ROLE_DIALOG, title))
    xdotool("windowactivate", "--sync",
            wait_for("the test window on the screen", lambda: window_id(f"^{title}$")))
    for number in range(1, QUESTIONS + 1):
        place = f"Вопрос {number} из {QUESTIONS}"

        def shown():
            form2.clear_cache()
            labels = descendants(form2, pyatspi.ROLE_LABEL)
            return True if any(label.description == place for label in labels) else None

        wait_for(f"question {number}", shown)
        answer = ["Home"] if number <= RIGHT else ["Home", "Down"]
        keys(*answer)
        if number == RIGHT + 1:
            screenshot("3-pupil-answering")
        keys("Return")

    def box(starting):
        """The text of a box on the screen that begins so."""
        for window in (pupil_app[i] for i in range(pupil_app.childCount)):
            if window is not None and window.getState().contains(pyatspi.STATE_SHOWING):
                for label in descendants(window, pyatspi.ROLE_LABEL):
                    if label.name.startswith(starting):
                        return label.name
        return None

    wait_for("the end of the test", lambda: box("Тест окончен"))
    keys("Return")
    # The record is in the log before the score box shows.
    check("the score box", wait_for("the score box", lambda: box("Ваш результат: ")),
          f"Ваш результат: {RIGHT}")
    shown_at = time.monotonic()

    logged = logged_scores(folder)
    check("the results log", logged, [(PUPIL, BAND, QUESTIONS, RIGHT)])
    score = logged[0][3] if logged else RIGHT
    expected_mark = mark(score, best_possible(BAND, QUESTIONS))
    print(f"   expected mark: {expected_mark} ({score} of {best_possible(BAND, QUESTIONS)})")

    def pupil_row():
        table.clear_cache()
        now = table.queryTable()
        for row in range(now.nRows):
            if now.getAccessibleAt(row, column["Name"]).name == PUPIL:
                return {c: now.getAccessibleAt(row, i).name for c, i in column.items()}
        return None

    row = wait_for("the pupil's row in the teacher's table", pupil_row, seconds=15)
    print(f"   the row was read {time.monotonic() - shown_at:.2f} s after the score box showed")
    check("the row", row, {"Name": PUPIL, "Class band": BAND, "ЮГП": THIRD,
                           "Questions": str(QUESTIONS), "Score": str(score),
                           "Mark": str(expected_mark)})
    table.clear_cache()
    check("rows in the table", table.queryTable().nRows, 1)
    screenshot("4-score-box")
    keys("Return")
    # The teacher's window in front, with the row.
    teacher_id = window_id(teacher_window)
    if teacher_id:
        xdotool("windowactivate", "--sync", teacher_id)
        pump(0.5)
    screenshot("5-teacher-row", teacher_window)
    screenshot("6-screen")
    if teacher_process.poll() is not None:
        failures.append("the teacher's window ended")


if __name__ == "__main__":
    main()
