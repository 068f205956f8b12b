#!/usr/bin/python3
"""The bank page of the teacher's window as a teacher uses it: a workbook of questions opened
beside the class folder used last, a mistake in it shown on its row, the workbook saved again
with the mistake put right and the row clean a few seconds later, and the button "Save to the
class folder" pressed over the accessibility bus. The class folder must then pass
`tavelin-bank check-config`, and its question file must be the one `tavelin-bank pack` makes of
the corrected workbook.

The workbooks are made from text by LibreOffice without a window, as a teacher's spreadsheet
would save them; the processes are started as in teacher_e2e_test.py, whose helpers this uses.

Usage: teacher_bank_e2e_test.py [--keep DIR] TEACHER BANK_TOOL DEMO_DIR
Exits 77 (skipped) when Xvfb, openbox, xprop, dbus-launch, xdotool, the accessibility bus,
pyatspi or soffice is missing."""

import argparse
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import teacher_e2e_test as lesson  # noqa: E402  (skips with 77 when pyatspi is missing)
from teacher_e2e_test import check, fail, first, pump, skip, wait_for  # noqa: E402

pyatspi = lesson.pyatspi

ANSWERS = ["Верный ответ", "Неверный ответ", "Тоже неверный"]
PLANTED_ROW = 8  # its answer number is past the answer list
PLANTED_ANSWER = 9
TABLE = "Questions and their answers"
SAVE = "Save to the class folder"


def source_rows(planted):
    """Six sections of twelve questions; with `planted`, one answer number too large."""
    rows = []
    for section in range(1, 7):
        for number in range(1, 13):
            answer = 1 + (number % len(ANSWERS))
            rows.append([str(section), str(answer), f"Раздел {section}, вопрос {number}?"])
    if planted:
        rows[PLANTED_ROW - 1][1] = str(PLANTED_ANSWER)
    return rows


def make_workbooks(work):
    """broken.ods and fixed.ods, made by LibreOffice from tab-separated text."""
    for name, planted in (("broken", True), ("fixed", False)):
        with open(os.path.join(work, f"{name}.tsv"), "w", encoding="utf-8") as f:
            f.writelines("\t".join(row) + "\n" for row in source_rows(planted))
    profile = "file://" + os.path.join(work, "office-profile")
    # Tab as the separator, '"' as the quote, UTF-8 (76), first line 1.
    subprocess.run(["soffice", f"-env:UserInstallation={profile}", "--headless",
                    "--infilter=CSV:9,34,76,1", "--convert-to", "ods", "--outdir", work,
                    os.path.join(work, "broken.tsv"), os.path.join(work, "fixed.tsv")],
                   capture_output=True, timeout=120)
    books = [os.path.join(work, f"{name}.ods") for name in ("broken", "fixed")]
    for book in books:
        if not os.path.isfile(book):
            fail(f"LibreOffice made no {os.path.basename(book)}")
    return books


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--keep", help="a folder that keeps the run's files and screenshots")
    parser.add_argument("teacher")
    parser.add_argument("bank_tool")
    parser.add_argument("demo")
    args = parser.parse_args()
    for tool in lesson.TOOLS + ["soffice"]:
        if shutil.which(tool) is None:
            skip(f"{tool} is missing")
    if not any(os.access(p, os.X_OK) for p in lesson.BUS_LAUNCHERS):
        skip("at-spi-bus-launcher is missing")

    work = tempfile.mkdtemp(prefix="tavelin-teacher-bank-e2e-")
    session = lesson.Session(work)
    try:
        run(session, *(os.path.realpath(p) for p in (args.teacher, args.bank_tool, args.demo)))
    finally:
        session.close()
        if args.keep:
            shutil.copytree(work, args.keep, dirs_exist_ok=True,
                            ignore=shutil.ignore_patterns("runtime", "office-profile"))
            print(f"kept in {args.keep}")
        shutil.rmtree(work, ignore_errors=True)
    if lesson.failures:
        fail(", ".join(lesson.failures))
    print("The workbook's mistake was shown, put right and the bank saved as expected.")


def class_folder(work, bank_tool, demo):
    """A class folder made as a teacher makes one: the demo's files, the bank packed by
    tavelin-bank, an answer list of three and an empty results log. Its bank differs from the
    workbook's (every answer the first), so that only a save makes them the same."""
    folder = os.path.join(work, "8B")
    shutil.copytree(demo, folder)
    tsv = os.path.join(work, "first.tsv")
    with open(tsv, "w", encoding="utf-8") as f:
        f.writelines(f"{section}\t1\t{text}\n" for section, _, text in source_rows(False))
    subprocess.run([bank_tool, "pack", tsv, "-o", os.path.join(folder, "questions.txt")],
                   check=True, capture_output=True)
    with open(os.path.join(folder, "answers.txt"), "wb") as f:
        f.write("\r\n".join([str(len(ANSWERS))] + ANSWERS).encode("cp1251") + b"\r\n")
    ini = os.path.join(folder, "tavelin.ini")
    with open(ini, "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[:4] = [b"questions.txt", b"answers.txt", b"results.txt", b"10"]
    with open(ini, "wb") as f:
        f.write(b"\r\n".join(lines))
    open(os.path.join(folder, "results.txt"), "wb").close()
    return folder


def run(session, teacher, bank_tool, demo):
    work = session.work
    env = session.env
    started = time.monotonic()
    broken, fixed = make_workbooks(work)
    print(f"   the workbooks were made in {time.monotonic() - started:.1f} s")
    folder = class_folder(work, bank_tool, demo)
    workbook = os.path.join(work, "questions.ods")
    shutil.copy(broken, workbook)
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    config = os.path.join(work, "config")
    # The class folder used last, as the window keeps it; the workbook is shown beside it.
    os.makedirs(os.path.join(config, "Tavelin"))
    with open(os.path.join(config, "Tavelin", "tavelin-teacher.conf"), "w") as f:
        f.write(f"[General]\nrecentFolders={folder}\n")
    env.update(HOME=work, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=config,
               XDG_DATA_HOME=os.path.join(work, "data"), XDG_CACHE_HOME=os.path.join(work, "cache"),
               GSETTINGS_BACKEND="memory", LC_ALL="C.UTF-8", LANGUAGE="en",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    env.pop("SESSION_MANAGER", None)
    env.pop("NO_AT_BRIDGE", None)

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
    for name, quoted, plain in re.findall(r"(\w+)=(?:'([^']*)'|([^;\s]*));", launched):
        env[name] = quoted or plain
    os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")})

    shots = os.path.join(work, "screenshots")
    os.mkdir(shots)

    def screenshot(name):
        if shutil.which("import") is None:
            return
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                "Tavelin: teacher"], env=env, capture_output=True,
                               text=True).stdout.split()
        if found:
            subprocess.run(["import", "-window", found[-1], os.path.join(shots, f"{name}.png")],
                           env=env, check=False, capture_output=True)

    process = session.start("teacher", [teacher, workbook], cwd=work)
    app = wait_for("the teacher's window", lambda: lesson.application(process.pid))
    table = wait_for("the table of the bank", lambda: first(app, pyatspi.ROLE_TABLE, TABLE))

    def rows():
        """{row number: problem text} of the table as it reads now."""
        table.clear_cache()
        cells = table.queryTable()
        headers = [cells.getColumnHeader(c).name for c in range(cells.nColumns)]
        line, problem = headers.index("Row"), headers.index("Problem")
        return {cells.getAccessibleAt(r, line).name: cells.getAccessibleAt(r, problem).name
                for r in range(cells.nRows)}

    def planted_shown():
        now = rows()
        return now if len(now) == 72 and now.get(str(PLANTED_ROW)) else None

    shown = wait_for("the planted problem on its row", planted_shown)
    problem = shown[str(PLANTED_ROW)]
    print(f"   row {PLANTED_ROW}: {problem}")
    check("the planted problem names the answer",
          f"answer {PLANTED_ANSWER} is not in the answer list" in problem, True)
    check("rows with a problem", sorted(r for r, p in shown.items() if p), [str(PLANTED_ROW)])
    screenshot("1-planted-problem")

    # Saved again as a spreadsheet saves: a new file put in the old one's place.
    shutil.copy(fixed, workbook + ".new")
    os.replace(workbook + ".new", workbook)
    replaced = time.monotonic()
    wait_for("the row without its problem",
             lambda: True if not any(rows().values()) else None, seconds=10)
    print(f"   the problem was gone {time.monotonic() - replaced:.2f} s after the workbook "
          "was replaced")
    screenshot("2-put-right")

    save = wait_for("the button to save", lambda: first(app, pyatspi.ROLE_PUSH_BUTTON, SAVE))
    saved = os.path.join(folder, "questions.txt")
    before = os.stat(saved).st_mtime_ns
    save.queryAction().doAction(0)
    wait_for("the question file saved",
             lambda: True if os.stat(saved).st_mtime_ns != before else None, seconds=10)
    pump(0.5)
    screenshot("3-saved")

    checked = subprocess.run([bank_tool, "check-config", os.path.join(folder, "tavelin.ini")],
                             capture_output=True, text=True)
    check("tavelin-bank check-config", checked.returncode, 0)
    if checked.returncode != 0:
        print(checked.stdout + checked.stderr)
    packed = os.path.join(work, "packed.txt")
    subprocess.run([bank_tool, "pack", fixed, "-o", packed], check=True, capture_output=True)
    check("the saved question file is the packed workbook",
          filecmp.cmp(packed, saved, shallow=False), True)
    if process.poll() is not None:
        lesson.failures.append("the teacher's window ended")


if __name__ == "__main__":
    main()
