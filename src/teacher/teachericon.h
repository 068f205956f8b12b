#pragma once

#include <QIcon>

namespace tavelin::teacher {

// The teacher's window's icon: the pupils' program's icon with a teacher's mark. The icon theme's
// "tavelin-teacher" where one is installed (the package puts it in hicolor), else the same
// pictures built into the program, so that a window started from the build tree has it too.
QIcon TeacherIcon();

} // namespace tavelin::teacher
