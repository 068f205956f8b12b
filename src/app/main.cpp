#include "errorhandler.h"
#include "fonts.h"
#include "messageboxes.h"
#include "programhelp.h"
#include "programvalues.h"
#include "qtoptions.h"
#include "shellservices.h"
#include "tform1.h"
#include "translation.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

using tavelin::i18n::N_;
using tavelin::i18n::Tr;

// The options answered before any window exists, so that they work without a display, where
// QApplication cannot be made. Returns the exit status when the program is not to start.
std::optional<int> AnswerCommandLine(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            const std::string help = tavelin::i18n::RenderHelp(tavelin::ProgramHelp());
            std::fwrite(help.data(), 1, help.size(), stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("tavelin %s\n", TAVELIN_VERSION);
            return 0;
        }
        // TRANSLATORS: %1 is what was typed on the command line, as it was typed.
        const char *problem = N_("tavelin: unexpected argument '%1'");
        if (arg.starts_with('-')) {
            const tavelin::QtOption qt = tavelin::ReadQtOption(argc, argv, i);
            if (qt == tavelin::QtOption::Taken)
                continue;
            problem = qt == tavelin::QtOption::MissingValue
                          // TRANSLATORS: %1 is one of Qt's options, such as -platform.
                          ? N_("tavelin: no value after '%1'")
                          : N_("tavelin: unknown option '%1'");
        }
        const std::string message =
            tavelin::i18n::Format(Tr(problem), argv[i]) + '\n' + Tr("Try 'tavelin --help'.") + '\n';
        std::fputs(message.c_str(), stderr);
        return 2;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything is written: --help and the refusals below are in the reader's language.
    // The pupil's windows keep their own Russian texts.
    tavelin::i18n::StartTranslations();
    if (const std::optional<int> status = AnswerCommandLine(argc, argv))
        return *status;
    QApplication app(argc, argv);
    // Desktops match the window to its menu entry by this name.
    QApplication::setDesktopFileName("org.tavelin.Tavelin");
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
