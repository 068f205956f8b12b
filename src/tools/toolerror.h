#pragma once

#include <stdexcept>
#include <string>

namespace tavelin::tools {

// What a teachers' tool tells the shell when it ends.
enum class ExitCode : int {
    Fine = 0,     // the work is done and there was nothing to report
    Problems = 1, // the work is done, but something was reported on stderr
    Unusable = 2, // nothing was done: a file could not be read or written, or a bad command line
};

enum class ErrorKind {
    Failure, // a file could not be read or written, or is not what it should be
    Usage,   // the command line is wrong; the help can tell how it goes
};

// A failure that stops a tool. The message is UTF-8, for the terminal.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const std::string &message, ErrorKind kind = ErrorKind::Failure)
        : std::runtime_error(message), m_kind(kind)
    {}

    ErrorKind kind() const { return m_kind; }

private:
    ErrorKind m_kind = ErrorKind::Failure;
};

} // namespace tavelin::tools
