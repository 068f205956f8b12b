/*
 * Builds the one table from which both the --help text and the manual page of tavelin are made.
 * main.cpp hands it to RenderHelp when it meets -h or --help, before QApplication exists, and
 * manpages_main.cpp hands it to RenderManualPage together with a version and a date. The table
 * carries headings, paragraphs and pairs of term and explanation, with line breaks only in the
 * class room example. Nothing here compares its statements with the code, so a change to the
 * options, the exit statuses, the layout of tavelin.ini or the launcher has to be carried into
 * these texts by hand.
 */
#include "programhelp.h"

#include "translation.h"

namespace tavelin {

using i18n::N_;

// Read by whoever sets up the computers of a class room: what the program needs to start, how
// the menu entry chooses its folder, and what each line of tavelin.ini means.
const i18n::HelpDocument &ProgramHelp()
{
    // A null heading starts the text without a section title, and a null term makes an entry a
    // plain paragraph; a term such as "--version" or "4" is paired with its explanation. Usage
    // lines and terms carry no N_, so they stay the same in every language. Neighbouring literals
    // are joined without a gap, so each piece that breaks inside a sentence needs its own blank at
    // the end. The .program value also names the page file: manpages_main.cpp adds ".1" to it,
    // giving tavelin.1. Designated initializers must keep the order in which the struct declares
    // its members.
    static const i18n::HelpDocument document{
        .program = "tavelin",
        .summary = N_("adaptive multiple-choice knowledge test for school pupils"),
        .usage = {"tavelin [-h | --help | --version]", "tavelin-start"},
        .sections =
            {
                {nullptr,
                 {{nullptr,
                   // TRANSLATORS: «ЮГП:» is the label of a field in the pupil's window, which
                   // is in Russian whatever the language: keep it as it stands.
                   N_("In tavelin a pupil types a full name, picks a class band (\"6-7\", \"8-9\" "
                      "or \"10-11\"), fills in the field \"ЮГП:\" and answers a fixed number of "
                      "questions drawn at random from the question bank, each by picking one "
                      "entry of the answer list. A right answer moves the pupil up to a harder "
                      "tier of questions, as far as the class band allows, a wrong one back "
                      "down; every right answer scores the number of its tier. At the end the "
                      "score is shown and a record of eight lines is appended to the results "
                      "log. Any number of tests can be taken one after another.")},
                  {nullptr,
                   N_("tavelin reads the configuration file tavelin.ini from the current working "
                      "folder when it starts; a missing file or bank is shown in an error box "
                      "that names the file. A question file or an answer list that holds fewer "
                      "questions or entries than its counts promise, an answer list without "
                      "entries, and a device, FIFO or socket in place of any file are refused "
                      "there too.")}}},
                {N_("Menu entry"),
                 {{nullptr,
                   N_("tavelin-start is the command of the desktop menu entry. It chooses the "
                      "working folder and starts tavelin there.")},
                  {nullptr,
                   N_("With no setting (the default), every user gets a personal copy of the "
                      "demo question bank, its pictures, its tavelin.ini and an empty results "
                      "log in $XDG_DATA_HOME/tavelin/demo, that is ~/.local/share/tavelin/demo "
                      "for most users. The copy is made on the first start; a file the user "
                      "removed is copied again at the next start, a file the user changed is "
                      "kept.")},
                  {nullptr,
                   N_("With CLASS_FOLDER= set in /etc/tavelin/tavelin.conf, every user of the "
                      "computer takes tests in that folder, usually a shared folder with the "
                      "class's tavelin.ini, question bank, pictures and one results log. Before "
                      "the program starts, the launcher checks that the folder exists and can be "
                      "read, that it holds a readable tavelin.ini and that the results log named "
                      "there exists and can be written to; otherwise it shows an error box "
                      "saying what is wrong and where the setting is, and does not start the "
                      "program. It never falls back to the demo.")},
                  {nullptr,
                   N_("The file /etc/tavelin/tavelin.conf holds comments (lines beginning with "
                      "#), blank lines and CLASS_FOLDER= lines, of which the last counts. Blanks "
                      "around the = and at either end of a line, Windows (CR LF) line ends and a "
                      "byte-order mark are ignored; one pair of quotes around the folder keeps "
                      "blanks that belong to its name. Any other line, and the file itself when "
                      "the user cannot read it, is an error box that names the file and the "
                      "line; only a missing file means no setting.")}}},
                {N_("Options"),
                 {{"-h, --help", N_("show this text and exit")},
                  {"--version", N_("show the program's version and exit")},
                  {nullptr,
                   N_("Both work without a display. Qt's standard options, such as -platform "
                      "NAME or -style NAME, are passed to Qt; any other option or argument is an "
                      "error.")}}},
                {N_("Configuration file"),
                 {{nullptr,
                   N_("tavelin.ini is a plain text file of six lines in Windows-1251 with CR LF "
                      "line ends, no sections or keys:")},
                  {"1", N_("path of the question file (made with tavelin-bank);")},
                  {"2", N_("path of the answer-list file;")},
                  {"3",
                   N_("path of the results log; it must exist, since the program appends to it "
                      "and never creates it, be a regular file, and be readable as well as "
                      "writable;")},
                  {"4", N_("the number of questions in every test;")},
                  {"5", N_("path of the animated GIF shown in the test window;")},
                  {"6", N_("path of the background picture behind the question (bmp, ico, gif, wmf "
                           "or emf).")},
                  {nullptr,
                   N_("Paths are taken whole, blanks included; relative paths are relative to "
                      "the working folder. \"tavelin-bank config\" shows what the program reads "
                      "from a tavelin.ini, and \"tavelin-bank check-config\" checks it.")},
                  {nullptr,
                   N_("Several computers may append to one results log in a shared folder: each "
                      "record is written whole, under a lock. Dates and times in the log follow "
                      "the regional settings (LC_TIME).")}}},
                {N_("Setting up a class room"),
                 {{nullptr,
                   N_("Make a folder that every pupil can read, for example /srv/tavelin/7a, or "
                      "mount a shared one there. Put the class's tavelin.ini, question file, "
                      "answer list and pictures in it, and an empty results log that every "
                      "pupil can write to, for example:\n"
                      "\n"
                      "  cp /usr/share/tavelin/demo/* /srv/tavelin/7a/\n"
                      "  touch /srv/tavelin/7a/results.txt\n"
                      "  chmod 666 /srv/tavelin/7a/results.txt\n"
                      "\n"
                      "Then write this line in /etc/tavelin/tavelin.conf on every computer:\n"
                      "\n"
                      "  CLASS_FOLDER=/srv/tavelin/7a\n"
                      "\n"
                      "The setting takes effect at the next start from the menu.")}}},
                {N_("Files"),
                 {{"/etc/tavelin/tavelin.conf", N_("the class folder setting of tavelin-start.")},
                  {"/usr/share/tavelin/demo",
                   N_("the demo: question bank (and its source bank.tsv), answer list, pictures "
                      "and tavelin.ini.")},
                  {"$XDG_DATA_HOME/tavelin/demo",
                   N_("a user's copy of the demo, with its results log results.txt.")}}},
                {N_("Exit status"),
                 {{nullptr,
                   N_("tavelin ends with status 2 for an unknown option or argument, and with 0 "
                      "after --help or --version.")},
                  {nullptr, N_("tavelin-start ends with status 1 when it cannot start the program; "
                               "otherwise it becomes tavelin.")}}},
            },
        .seeAlso = {"tavelin-bank(1)", "tavelin-results(1)"},
    };
    // The reference stays valid until the program ends because the table is static.
    // manpages_main.cpp depends on that: it stores the address of the result in a list and renders
    // from it after this call has returned, which a local table would not survive. The table is
    // built during the first call, once even if several threads arrive together, and later calls
    // give back the same object. It is shared and const, so a caller that needs a changed text has
    // to work on a copy.
    return document;
}

} // namespace tavelin
