/*
 * Sorts the words of a command line in one pass, inside the constructor, into operands kept in
 * their order and a map from option name to value. The lookups afterwards only read that map. A
 * bad command line raises ToolError from the constructor, so no half-filled object is left to
 * query.
 */
#include "commandline.h"

#include "toolerror.h"
#include "translation.h"

#include <algorithm>

namespace tavelin::tools {

CommandLine::CommandLine(const std::vector<std::string> &args,
                         std::initializer_list<std::string_view> valueOptions,
                         std::initializer_list<std::string_view> flagOptions)
{
    const auto among = [](std::initializer_list<std::string_view> list, std::string_view name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // A lone "-" and an empty word are shorter than two characters, so they are operands too.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            m_operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        // "--count=20" gives the name "--count"; without "=", find returns npos and substr takes
        // the whole word.
        const std::string name = arg.substr(0, equals);
        std::string value;
        if (among(valueOptions, name)) {
            // "--count=" is accepted with an empty value. A separate value is taken as it stands,
            // even "--" or another option's name, and ++i keeps the loop from reading it again.
            if (equals != std::string::npos)
                value = arg.substr(equals + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                throw ToolError(i18n::Format(i18n::Tr("the option %1 needs a value"), name),
                                ErrorKind::Usage);
        } else if (among(flagOptions, name) && equals == std::string::npos) {
        } else {
            // A known flag joined to a value with "=" ends here as well.
            throw ToolError(i18n::Format(i18n::Tr("unknown option %1"), arg), ErrorKind::Usage);
        }
        // emplace leaves an existing entry alone and returns false, which exposes the repeat.
        if (!m_options.emplace(name, value).second)
            throw ToolError(i18n::Format(i18n::Tr("the option %1 is given twice"), name),
                            ErrorKind::Usage);
    }
}

std::optional<std::string> CommandLine::Value(std::string_view option) const
{
    const auto found = m_options.find(std::string(option));
    if (found == m_options.end())
        return std::nullopt;
    return found->second;
}

} // namespace tavelin::tools
