/*
 * Builds the program's help as one structured document and hands out the same object at each call.
 * ReadCommandLine in teacher_main.cpp passes it to RenderHelp for -h and --help, before a
 * QApplication exists, so nothing here may need one. N_ only marks a text for translation and
 * leaves it as it stands, so the document holds the source texts whatever the language. The text
 * describes behaviour that lives elsewhere, in the pages, the option reading and main, and has to
 * be changed along with them.
 */
#include "teacherhelp.h"

#include "translation.h"

namespace tavelin::teacher {

using i18n::N_;

// Read by a teacher who has the window open on the desk during a lesson, and by whoever installs
// it: what each page shows, where the marks' thresholds are kept, and which files the window
// reads and which it writes.
const i18n::HelpDocument &TeacherHelp()
{
    // Built at the first call and kept until the program ends. Each section is a heading with its
    // entries, and each entry a term with its text; nullptr stands for no heading, as in the first
    // section, or no term, as in a plain paragraph. What the reader types or looks for literally,
    // such as usage lines, options and file names, stays outside N_. The designated members must
    // keep the order in which HelpDocument declares them. Adjacent literals join into one string
    // with nothing between them, so each piece carries its own trailing space or \n. FOLDER and
    // QUESTIONS are one positional argument, which main tells apart by whether the path is a file.
    static const i18n::HelpDocument document{
        .program = "tavelin-teacher",
        .summary = N_("the teacher's window of the Tavelin knowledge test"),
        .usage = {"tavelin-teacher [FOLDER]", "tavelin-teacher QUESTIONS",
                  "tavelin-teacher [-h | --help | --version]"},
        .sections =
            {
                {nullptr,
                 {{nullptr,
                   N_("tavelin-teacher opens a class folder, the folder with the class's "
                      "tavelin.ini, question bank and results log that the pupils' computers "
                      "start tavelin in, and shows it on five pages. The results log is only "
                      "read, never written: the window can stay open on the teacher's computer "
                      "while the pupils' computers append to the log.")},
                  {nullptr,
                   N_("Check: whether the folder is ready for the lesson, as \"tavelin-bank "
                      "check-config\" checks it: tavelin.ini, the question file, the answer "
                      "list, the pictures, the results log and the per-answer log, each finding "
                      "on a line of its own with what to do about it. The check is made again "
                      "whenever one of these files changes.")},
                  {nullptr,
                   // TRANSLATORS: «ЮГП» is the name of a field in the pupil's window, which is
                   // in Russian whatever the language: keep it as it stands.
                   N_("Class: the class live during the lesson. Each finished test appears, "
                      "newest first, within a few seconds of the pupil's computer writing it: "
                      "date, time, name, class band, ЮГП, questions, score, best possible "
                      "score, share of it and mark. A pupil who took the test more than once "
                      "is marked on each of the tests. Today's tests are shown unless other "
                      "dates, or all dates, are chosen.")},
                  {nullptr,
                   N_("Questions and answers: a bank's questions as they are written in a "
                      "spreadsheet (.ods, .xlsx) or a text file (.csv, .tsv, .txt), one a row: "
                      "section, answer number, text, with the right answer's text from the "
                      "class folder's answer list beside each, and every mistake marked on its "
                      "row with what to do about it. The table follows the file as it is saved. "
                      "\"Save to the class folder\" packs the questions as \"tavelin-bank "
                      "pack\" does into the question file tavelin.ini names; \"Try it\" starts "
                      "tavelin on them in a scratch folder. Without questions opened, the page "
                      "shows the bank the class folder holds.")},
                  {nullptr,
                   N_("Chart: how many of the tests shown got each mark, and the share of the "
                      "best possible score per class band, also as text beside the chart.")},
                  {nullptr,
                   N_("Question statistics: how often each question was asked and answered right, "
                      "from "
                      "the per-answer log tavelin-answers.csv beside the results log, as "
                      "\"tavelin-results --items\" works it out; the page says how to switch "
                      "that log on where the folder has none.")},
                  {nullptr,
                   N_("The menu Export writes the tests shown as a class register, one line "
                      "per pupil with the mark of the pupil's latest test, as CSV or as an Excel "
                      "workbook (.xlsx), writes the HTML report of tavelin-results, prints them "
                      "or saves them as PDF; of one class or of all.")}}},
                {N_("Marks"),
                 {{nullptr,
                   N_("A test gets a 5 from 86 % of the best possible score of its class band "
                      "and question count on, a 4 from 66 %, a 3 from 50 %, and a 2 below. The "
                      "button Marks... changes these thresholds for the class folder open; they "
                      "are kept in the file tavelin-marks.txt in the class folder, so that every "
                      "teacher's computer that opens the folder gives the same marks. The file "
                      "is plain UTF-8 text that can also be written by hand:\n"
                      "\n"
                      "  5=86\n"
                      "  4=66\n"
                      "  3=50\n"
                      "\n"
                      "A mark the file leaves out keeps its default. A line that is none of "
                      "these is shown on the page and ignored; thresholds that do not fall from "
                      "5 to 3 are shown too, and the defaults are used instead.")}}},
                {N_("Options"),
                 {{"FOLDER",
                   N_("the class folder to open; without it, the window opens the class folder "
                      "opened last. A folder that is missing or holds no tavelin.ini still "
                      "opens the window, whose pages say what is wrong.")},
                  {"QUESTIONS",
                   N_("a bank's questions to show on the page Questions and answers instead, "
                      "a file rather than a folder; the class folder opened last opens "
                      "beside them.")},
                  {"-h, --help", N_("show this text and exit")},
                  {"--version", N_("show the program's version and exit")},
                  {nullptr,
                   N_("Both work without a display. Qt's standard options, such as -platform "
                      "NAME or -style NAME, are passed to Qt; any other option, or a second "
                      "folder, is an error.")}}},
                {N_("Files"),
                 {{"tavelin.ini",
                   N_("the class folder's configuration, read as tavelin reads it: the question "
                      "file, the answer list, the results log and the number of questions.")},
                  {"results.txt",
                   N_("the results log that line 3 of tavelin.ini names; read only, and "
                      "followed while the window is open. A log that was emptied or replaced is "
                      "read again from its start.")},
                  {"tavelin-answers.csv",
                   N_("the per-answer log beside the results log, where there is one; read "
                      "only.")},
                  {"tavelin-marks.txt",
                   N_("the marks' thresholds of the class, in the class folder; written only "
                      "when they are changed with Marks...")},
                  {"~/.config/Tavelin/tavelin-teacher.conf",
                   N_("the window's settings: the class folders opened last, for the menu File "
                      "(under $XDG_CONFIG_HOME where that is set).")}}},
                {N_("Exit status"),
                 {{nullptr,
                   N_("tavelin-teacher ends with status 2 for an unknown option or a second "
                      "folder, and with 0 after --help or --version or when its window is "
                      "closed.")}}},
            },
        .seeAlso = {"tavelin(1)", "tavelin-bank(1)", "tavelin-results(1)"},
    };
    // The reference stays valid after the return because the document is static; a plain local
    // here would leave the caller with a dangling one. The statuses the text promises are set in
    // ReadCommandLine: in "tavelin-teacher A B" the first argument becomes the folder, the second
    // finds that place taken, and the program ends with 2 before any window opens.
    return document;
}

} // namespace tavelin::teacher
