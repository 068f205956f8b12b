#pragma once

#include "helpdocument.h"

namespace tavelin {

// What `tavelin --help` says, and the manual page tavelin(1): the program, its options, its
// configuration file and how a class room is set up.
const i18n::HelpDocument &ProgramHelp();

} // namespace tavelin
