#include "teacherhelp.h"

#include "translation.h"

namespace tavelin::teacher {

using i18n::N_;

const i18n::HelpDocument &TeacherHelp()
{
    static const i18n::HelpDocument document{
        .program = "tavelin-teacher",
        .summary = N_("the teacher's window of the Tavelin knowledge test"),
        .usage = {"tavelin-teacher [FOLDER]", "tavelin-teacher [-h | --help | --version]"},
        .sections =
            {
                {nullptr,
                 {{nullptr,
                   N_("tavelin-teacher opens a class folder, the folder with the class's "
                      "tavelin.ini, question bank and results log, and shows the class live "
                      "during a lesson: each finished test with its score and mark as soon as a "
                      "pupil's computer has written it. The results log is only read, never "
                      "written.")},
                  {nullptr,
                   N_("Its other pages: Check, the folder checked before the lesson as "
                      "tavelin-bank check-config checks it, and checked again whenever a file "
                      "there changes; Chart, the marks and the share of the best possible score "
                      "per class band of the tests the class page shows, with the same figures "
                      "in words; Questions, the statistics per question of the per-answer log, "
                      "as tavelin-results --items gives them, or how to switch that log on.")}}},
                {N_("Options"),
                 {{"FOLDER", N_("The class folder to open; without it, the window opens the "
                                "class folder opened last.")},
                  {"-h, --help", N_("Show this help and exit.")},
                  {"--version", N_("Show the version and exit.")}}},
            },
        .seeAlso = {"tavelin(1)", "tavelin-bank(1)", "tavelin-results(1)"},
    };
    return document;
}

} // namespace tavelin::teacher
