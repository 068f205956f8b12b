/*
 * Builds the exceptions for failed file operations and unusable file contents, with a message that
 * puts the problem first and the file's absolute name on the next line. Host errors pass through
 * CodeFromErrno to become a run-time code, which MessageFor turns into text. Both exception
 * classes resolve the name through AbsolutePath while being constructed, so a later change of
 * working directory does not alter what they report.
 */
#include "ioerror.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tavelin {

// Resolves the path once for both the message and m_path; the unused 0 selects the private
// constructor.
InOutError::InOutError(int code, const std::string &path) : InOutError(code, AbsolutePath(path), 0)
{}

// The base is initialised before m_path, so the message reads absolutePath before it is moved
// from. Without a path the message stays a single line.
InOutError::InOutError(int code, std::string absolutePath, int)
    : Error(absolutePath.empty() ? MessageFor(code) : MessageFor(code) + "\n" + absolutePath),
      m_code(code), m_path(std::move(absolutePath))
{}

InOutError::InOutError(IoCode code, const std::string &path, const std::string &detail)
    : Error(MessageFor(static_cast<int>(code)) + "\n" + AbsolutePath(path) + "\n" + detail),
      m_code(static_cast<int>(code)), m_path(AbsolutePath(path))
{}

std::string InOutError::AbsolutePath(const std::string &path)
{
    // System calls would cut a name at an embedded NUL and so mean another file.
    if (path.empty() || path.find('\0') != std::string::npos)
        return {};
    // The error_code form reports failure by value, so that resolving the name does not replace
    // the error being built with a filesystem exception.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Without a working directory to resolve against, the name as it was tried.
    return error ? path : absolute.string();
}

std::string InOutError::MessageFor(int code)
{
    switch (static_cast<IoCode>(code)) {
    case IoCode::FileNotFound:
        return "File not found";
    case IoCode::InvalidFilename:
        return "Invalid filename";
    case IoCode::TooManyOpenFiles:
        return "Too many open files";
    case IoCode::AccessDenied:
        return "File access denied";
    case IoCode::ReadBeyondEnd:
        return "Read beyond end of file";
    case IoCode::DiskFull:
        return "Disk full";
    case IoCode::InvalidNumericInput:
        return "Invalid numeric input";
    }
    // Reached by codes outside the enum, such as 1005, which gives "I/O error 1005".
    return "I/O error " + std::to_string(code);
}

int InOutError::CodeFromErrno(int errnum)
{
    switch (errnum) {
    case ENOENT:
    case ENOTDIR:
        return static_cast<int>(IoCode::FileNotFound);
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
    case ELOOP:
        return static_cast<int>(IoCode::InvalidFilename);
    case EMFILE:
    case ENFILE:
        return static_cast<int>(IoCode::TooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return static_cast<int>(IoCode::AccessDenied);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return static_cast<int>(IoCode::DiskFull);
    // Without the offset, an errno of 5 would read as AccessDenied, which is also 5; it becomes
    // 1005.
    default:
        // Other host errors get a code of their own, clear of the run-time's codes.
        return 1000 + errnum;
    }
}

FileContentError::FileContentError(const std::string &problem, const std::string &path)
    : FileContentError(Kind::Other, problem, path)
{}

FileContentError::FileContentError(Kind kind, const std::string &problem, const std::string &path,
                                   std::int64_t promised, std::int64_t found)
    : Error(problem), m_problem(problem), m_path(InOutError::AbsolutePath(path)), m_kind(kind),
      m_promised(promised), m_found(found)
{
    // The base was built from the problem alone, before m_path existed, so its text is replaced
    // here once the path is known. With no usable path, what() remains the bare sentence.
    if (!m_path.empty())
        static_cast<std::runtime_error &>(*this) = std::runtime_error(m_problem + '\n' + m_path);
}

FileContentError FileContentError::QuestionsMissing(const std::string &path, std::int64_t promised,
                                                    std::int64_t found)
{
    return FileContentError(Kind::QuestionsMissing,
                            "В файле вопросов заявлено вопросов: " + std::to_string(promised) +
                                ", а найдено: " + std::to_string(found),
                            path, promised, found);
}

FileContentError FileContentError::AnswersMissing(const std::string &path, std::int64_t promised,
                                                  std::int64_t found)
{
    return FileContentError(Kind::AnswersMissing,
                            "В списке ответов заявлено строк: " + std::to_string(promised) +
                                ", а найдено: " + std::to_string(found),
                            path, promised, found);
}

// There are no numbers to report, so promised and found keep their default of 0.
FileContentError FileContentError::EmptyAnswerList(const std::string &path)
{
    return FileContentError(Kind::EmptyAnswerList,
                            "Список ответов пуст: в нём нет ни одного варианта ответа", path);
}

} // namespace tavelin
