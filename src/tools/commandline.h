#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin::tools {

// The words of a command line, sorted into options and the rest. Options may stand anywhere;
// one that takes a value is followed by it ("-o FILE") or joined to it with "=" ("--count=20").
// "--" ends the options.
class CommandLine {
public:
    // Raises ToolError for an unknown option, a missing value or an option given twice.
    CommandLine(const std::vector<std::string> &args,
                std::initializer_list<std::string_view> valueOptions,
                std::initializer_list<std::string_view> flagOptions);

    const std::vector<std::string> &operands() const { return m_operands; }
    bool Has(std::string_view option) const { return m_options.contains(std::string(option)); }
    std::optional<std::string> Value(std::string_view option) const;

private:
    std::vector<std::string> m_operands;
    std::map<std::string, std::string> m_options;
};

} // namespace tavelin::tools
