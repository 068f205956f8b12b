#include "errorhandler.h"
#include "fonts.h"
#include "messageboxes.h"
#include "programvalues.h"
#include "shellservices.h"
#include "tform1.h"

#include <QApplication>

#include <clocale>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The results log writes the date and time the way the regional settings show them.
    std::setlocale(LC_TIME, "");
    tavelin::InstallFontSubstitutes();

    tavelin::ProgramValues values;
    tavelin::StandardMessageBoxes boxes;
    tavelin::ErrorHandler errors(boxes);
    tavelin::SystemClock clock;
    tavelin::TForm1 form1(values,
                          {boxes, errors, clock, tavelin::ShellServices::SeededFromTimeOfDay});
    form1.show();
    return app.exec();
}
