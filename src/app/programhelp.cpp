#include "programhelp.h"

#include "translation.h"

namespace tavelin {

using i18n::N_;

const i18n::HelpDocument &ProgramHelp()
{
    static const i18n::HelpDocument document{
        .program = "tavelin",
        .summary = N_("the adaptive knowledge test"),
        .usage = {"tavelin [-h | --help | --version]"},
        .sections =
            {
                {nullptr,
                 {{nullptr,
                   N_("Starts the adaptive test in the current folder: the program reads "
                      "tavelin.ini there. The menu entry starts it through tavelin-start, which "
                      "chooses that folder.")}}},
                {N_("Options"),
                 {{"-h, --help", N_("show this text and exit")},
                  {"--version", N_("show the program's version and exit")},
                  {nullptr, N_("Qt's standard options, such as -platform NAME or -style NAME, are "
                               "taken too.")}}},
            },
        .seeAlso = {"tavelin-bank(1)", "tavelin-results(1)"},
    };
    return document;
}

} // namespace tavelin
