#pragma once

#include "helpdocument.h"

namespace tavelin::teacher {

// What `tavelin-teacher --help` says, and the manual page tavelin-teacher(1).
const i18n::HelpDocument &TeacherHelp();

} // namespace tavelin::teacher
