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
                      "written.")}}},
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
