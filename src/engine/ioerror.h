#pragma once

#include <stdexcept>
#include <string>

namespace tavelin {

// Input/output error codes of the run-time, as the messages and the results log know them.
enum class IoCode : int {
    FileNotFound = 2,
    InvalidFilename = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    ReadBeyondEnd = 100,
    DiskFull = 101,
    InvalidNumericInput = 106,
};

// Base of every error the engine and the run-time raise. The message is UTF-8, like the message
// of every exception in the program; texts from files are converted before they go into one.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string &message) : std::runtime_error(message) {}
};

// A failed file operation: carries the run-time's code and its fixed message.
class InOutError : public Error {
public:
    explicit InOutError(int code);
    explicit InOutError(IoCode code) : InOutError(static_cast<int>(code)) {}

    int code() const { return m_code; }

    // The message for a code: "File not found", ..., otherwise "I/O error N".
    static std::string MessageFor(int code);
    // Maps a host errno value onto the run-time's codes.
    static int CodeFromErrno(int errnum);
    static InOutError FromErrno(int errnum) { return InOutError(CodeFromErrno(errnum)); }

private:
    int m_code = 0;
};

} // namespace tavelin
