#include "teachericon.h"

#include <QString>

namespace tavelin::teacher {

QIcon TeacherIcon()
{
    // The sizes of data/make-icons.py that a title bar or a task switcher asks for; the resource
    // in CMakeLists.txt holds these.
    QIcon bundled;
    for (int size : {16, 24, 32, 48, 64, 128})
        bundled.addFile(QStringLiteral(":/teacher-icon/%1x%1/apps/tavelin-teacher.png").arg(size));
    return QIcon::fromTheme(QStringLiteral("tavelin-teacher"), bundled);
}

} // namespace tavelin::teacher
