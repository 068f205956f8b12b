/*
 * Recognises Qt's options by name, with one or two dashes, and moves the caller's index past a
 * separate value, so that the caller's own loop goes on at the next argument.
 */
#include "qtoptions.h"

#include <string>
#include <string_view>

namespace tavelin {

namespace {

constexpr std::string_view kQtOptionsWithValue =
    " platform platformpluginpath platformtheme plugin qwindowgeometry geometry qwindowtitle title"
    " qwindowicon icon session display name style stylesheet qmljsdebugger ";
constexpr std::string_view kQtFlags = " reverse widgetcount testability sync nograb dograb ";

bool Listed(std::string_view list, std::string_view name)
{
    // The blanks on both sides force a whole-word match, so "styles" is not found inside "
    // stylesheet "; both lists must therefore begin and end with a blank.
    return !name.empty() && list.find(' ' + std::string(name) + ' ') != std::string_view::npos;
}

} // namespace

QtOption ReadQtOption(int argc, char *argv[], int &i)
{
    const std::string_view arg = argv[i];
    if (!arg.starts_with('-'))
        return QtOption::None;
    const std::string_view option = arg.substr(arg.starts_with("--") ? 2 : 1);
    const std::string_view name = option.substr(0, option.find('='));
    const bool joined = name.size() < option.size();
    if (Listed(kQtOptionsWithValue, name)) {
        if (joined)
            return QtOption::Taken;
        if (i + 1 < argc) {
            ++i;
            return QtOption::Taken;
        }
        return QtOption::MissingValue;
    }
    // Flags are compared with any "=value" still attached, so "-reverse=1" gives None.
    return Listed(kQtFlags, option) ? QtOption::Taken : QtOption::None;
}

} // namespace tavelin
