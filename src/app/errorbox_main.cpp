#include "fonts.h"
#include "messageboxes.h"
#include "programicon.h"

#include <QApplication>

// tavelin-errorbox TEXT: shows TEXT (UTF-8) in the program's own error box and ends when it is
// answered. The menu entry's launcher uses it when it cannot start the program, since nobody reads
// a terminal behind a menu entry.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tavelin::InstallFontSubstitutes();
    QApplication::setWindowIcon(tavelin::ProgramIcon());
    QString text;
    for (int i = 1; i < argc; ++i)
        text += (i > 1 ? QStringLiteral(" ") : QString()) + QString::fromUtf8(argv[i]);
    tavelin::StandardMessageBoxes boxes;
    // The caption the default error handler gives the program's own error boxes.
    boxes.Show(nullptr, tavelin::MessageKind::Error, text, tavelin::MessageButtons::Ok,
               QStringLiteral("tavelin"));
    return 0;
}
