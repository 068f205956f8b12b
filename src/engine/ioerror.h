#pragma once

#include <cstdint>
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

// A failed file operation: carries the run-time's code and its fixed message and, when the
// operation was on a named file, that file. The message is the run-time's message, then, on a
// line of its own, the file as it was tried, made absolute against the current working
// directory: "File not found\n/home/teacher/tavelin/questions.txt". A teacher sees at once which
// line of tavelin.ini to fix, or where the program looked for a relative name.
class InOutError : public Error {
public:
    explicit InOutError(int code, const std::string &path = {});
    explicit InOutError(IoCode code, const std::string &path = {})
        : InOutError(static_cast<int>(code), path)
    {}
    // With a sentence for the teacher on a third line, after the file: what in the file is wrong.
    InOutError(IoCode code, const std::string &path, const std::string &detail);

    int code() const { return m_code; }
    // The run-time's message alone, the first line of what().
    std::string message() const { return MessageFor(m_code); }
    // The file, absolute, or empty when the error names none (an empty name names none).
    const std::string &path() const { return m_path; }

    // The message for a code: "File not found", ..., otherwise "I/O error N".
    static std::string MessageFor(int code);
    // Maps a host errno value onto the run-time's codes.
    static int CodeFromErrno(int errnum);
    static InOutError FromErrno(int errnum, const std::string &path = {})
    {
        return InOutError(CodeFromErrno(errnum), path);
    }
    // `path` made absolute against the current working directory, without resolving links or
    // asking whether it exists; empty for an empty name or one the system cannot take.
    static std::string AbsolutePath(const std::string &path);

private:
    InOutError(int code, std::string absolutePath, int);

    int m_code = 0;
    std::string m_path;
};

// A file that promises more than it holds, or holds nothing a test could use. The message is a
// sentence for the teacher, then, on a line of its own, the file made absolute like in
// InOutError, so that the box names the file to fix.
class FileContentError : public Error {
public:
    // Which sentence the error carries, so that the teachers' tools can word it again in their
    // reader's language from the kind and its numbers.
    enum class Kind {
        Other,
        QuestionsMissing, // numbers: promised, found
        AnswersMissing,   // numbers: promised, found
        EmptyAnswerList,
        TooLarge, // a FileTooLargeError, which names its size and its limit itself
    };

    FileContentError(const std::string &problem, const std::string &path);

    // The sentence alone, the first line of what().
    const std::string &problem() const { return m_problem; }
    const std::string &path() const { return m_path; }
    Kind kind() const { return m_kind; }
    // The numbers the sentence names, in its order; 0 where it names none.
    std::int64_t promised() const { return m_promised; }
    std::int64_t found() const { return m_found; }

    // "В файле вопросов заявлено вопросов: 2147483647, а найдено: 1"
    static FileContentError QuestionsMissing(const std::string &path, std::int64_t promised,
                                             std::int64_t found);
    // "В списке ответов заявлено строк: 100000000, а найдено: 1"
    static FileContentError AnswersMissing(const std::string &path, std::int64_t promised,
                                           std::int64_t found);
    // An answer list of no entries: no pupil could answer anything.
    static FileContentError EmptyAnswerList(const std::string &path);

protected:
    FileContentError(Kind kind, const std::string &problem, const std::string &path,
                     std::int64_t promised = 0, std::int64_t found = 0);

private:
    std::string m_problem;
    std::string m_path;
    Kind m_kind = Kind::Other;
    std::int64_t m_promised = 0;
    std::int64_t m_found = 0;
};

} // namespace tavelin
