#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace tavelin::tools {

// `tavelin-bank config`: what Tavelin reads from the configuration file at `path`, with the
// engine's own reader. Without `value`, all six values, one a line, the paths quoted; with it,
// that one value alone, as a shell script takes it. Paths are written as the file system names
// them (UTF-8). Raises ToolError when the file cannot be read, its question count is not an
// integer, or `value` names no value. Returns the exit code.
int ShowConfiguration(const std::string &path, const std::optional<std::string> &value,
                      std::ostream &out);

} // namespace tavelin::tools
