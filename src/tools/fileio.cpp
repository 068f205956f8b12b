#include "fileio.h"

#include "toolerror.h"
#include "translation.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelin::tools {

using i18n::Format;
using i18n::N_;
using i18n::Tr;

namespace {

std::string TooLarge(const std::string &path, std::uint64_t maxBytes)
{
    return Format(Tr("cannot read %1: it is larger than %2 MiB, the most this tool reads"), path,
                  maxBytes >> 20);
}

// What a file of the program holds wrongly, in the reader's language; empty for a sentence the
// tools have no words of their own for. The Russian of each is the program's own sentence, so
// that a teacher reads here what the pupil's window says.
std::string ContentProblem(const FileContentError &error)
{
    switch (error.kind()) {
    case FileContentError::Kind::QuestionsMissing:
        // TRANSLATORS: the program's own sentence; Russian: exactly "В файле вопросов заявлено
        // вопросов: %1, а найдено: %2".
        return Format(Tr("Questions announced in the question file: %1, found: %2"),
                      error.promised(), error.found());
    case FileContentError::Kind::AnswersMissing:
        // TRANSLATORS: the program's own sentence; Russian: exactly "В списке ответов заявлено
        // строк: %1, а найдено: %2".
        return Format(Tr("Lines announced in the answer list: %1, found: %2"), error.promised(),
                      error.found());
    case FileContentError::Kind::EmptyAnswerList:
        // TRANSLATORS: the program's own sentence; Russian: exactly "Список ответов пуст: в нём
        // нет ни одного варианта ответа".
        return Tr("The answer list is empty: it holds no answer at all");
    case FileContentError::Kind::TooLarge:
        if (const auto *large = dynamic_cast<const FileTooLargeError *>(&error)) {
            // TRANSLATORS: the program's own sentence; Russian: exactly "Файл слишком велик: %1
            // байт, а программа читает не больше %2 байт".
            return Format(Tr("The file is too large: %1 bytes, and the program reads no more "
                             "than %2 bytes"),
                          large->size(), large->limit());
        }
        break;
    case FileContentError::Kind::Other:
        break;
    }
    return {};
}

// Opens an input through the engine's opener and words its refusals for the terminal.
OpenedFile OpenInput(const std::string &path, std::uint64_t maxBytes)
{
    try {
        return OpenRegularFile(path, OpenFor::Reading, maxBytes);
    } catch (const FileError &error) {
        if (error.kind())
            throw ToolError(Format(Tr("cannot read %1: %2"), path, NotAFile(*error.kind())));
        throw ToolError(Format(Tr("cannot open %1: %2"), path, SystemReason(error.systemError())));
    } catch (const FileTooLargeError &) {
        throw ToolError(TooLarge(path, maxBytes));
    }
}

} // namespace

std::string NotAFile(FileKind kind)
{
    switch (kind) {
    case FileKind::Folder:
        return Tr("it is a folder");
    case FileKind::Fifo:
        return Tr("it is a FIFO (named pipe), not a file");
    case FileKind::CharacterDevice:
    case FileKind::BlockDevice:
        return Tr("it is a device, not a file");
    case FileKind::Socket:
        return Tr("it is a socket, not a file");
    case FileKind::SymbolicLink:
        return Tr("it is a symbolic link, which is not followed here");
    case FileKind::Regular:
    case FileKind::Other:
        break;
    }
    return Tr("it is not a regular file");
}

std::string FailureReason(const FileError &error)
{
    return error.kind() ? NotAFile(*error.kind()) : SystemReason(error.systemError());
}

std::string RunTimeMessage(const InOutError &error)
{
    // The run-time's messages, for the catalogue; the engine keeps them in English, as the
    // pupil's program shows them.
    static constexpr const char *kRunTimeMessages[] = {
        N_("File not found"),        N_("Invalid filename"),        N_("Too many open files"),
        N_("File access denied"),    N_("Read beyond end of file"), N_("Disk full"),
        N_("Invalid numeric input"),
    };
    static_cast<void>(kRunTimeMessages);
    // Any other code's "I/O error N" is not in the catalogue and stays as it is.
    return Tr(error.message().c_str());
}

std::string DescribeError(const std::exception &error)
{
    if (const auto *content = dynamic_cast<const FileContentError *>(&error)) {
        const std::string what = error.what();
        const std::string sentence = ContentProblem(*content);
        if (sentence.empty() || !what.starts_with(content->problem()))
            return what;
        return sentence + what.substr(content->problem().size());
    }
    const auto *inOut = dynamic_cast<const InOutError *>(&error);
    if (!inOut)
        return error.what();
    const std::string what = error.what();
    const std::string message = inOut->message();
    if (!what.starts_with(message))
        return what;
    return RunTimeMessage(*inOut) + what.substr(message.size());
}

std::string SystemReason(int errnum)
{
    return std::strerror(errnum);
}

std::string ReadWholeFile(const std::string &path, std::uint64_t maxBytes)
{
    const OpenedFile file = OpenInput(path, maxBytes);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(file.size));
    char chunk[1 << 16];
    for (;;) {
        std::size_t got = 0;
        try {
            got = ReadSome(file.fd.get(), chunk, sizeof chunk, path);
        } catch (const FileError &error) {
            throw ToolError(
                Format(Tr("cannot read %1: %2"), path, SystemReason(error.systemError())));
        }
        if (got == 0)
            break;
        bytes.append(chunk, got);
        // A file that grows while it is read, or one whose size the system does not know.
        if (bytes.size() > maxBytes)
            throw ToolError(TooLarge(path, maxBytes));
    }
    return bytes;
}

void RequireRegularInput(const std::string &path, std::uint64_t maxBytes)
{
    try {
        OpenRegularFile(path, OpenFor::Reading, maxBytes);
    } catch (const FileError &error) {
        // A file that cannot be opened at all is left to the reader, which words it itself.
        if (error.kind())
            throw ToolError(Format(Tr("cannot read %1: %2"), path, NotAFile(*error.kind())));
    } catch (const FileTooLargeError &) {
        throw ToolError(TooLarge(path, maxBytes));
    }
}

bool SameFile(const std::string &a, const std::string &b)
{
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

DescriptorBuffer::DescriptorBuffer(int fd) : m_fd(fd)
{
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c)
{
    if (!Drain())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize DescriptorBuffer::xsputn(const char *bytes, std::streamsize count)
{
    if (count <= epptr() - pptr()) {
        std::memcpy(pptr(), bytes, static_cast<std::size_t>(count));
        pbump(static_cast<int>(count));
        return count;
    }
    if (!Drain())
        return 0;
    if (count >= static_cast<std::streamsize>(m_buffer.size()))
        return WriteAll(bytes, static_cast<std::size_t>(count)) ? count : 0;
    std::memcpy(pptr(), bytes, static_cast<std::size_t>(count));
    pbump(static_cast<int>(count));
    return count;
}

int DescriptorBuffer::sync()
{
    return Drain() ? 0 : -1;
}

bool DescriptorBuffer::Drain()
{
    const auto pending = static_cast<std::size_t>(pptr() - pbase());
    const bool written = pending == 0 || WriteAll(pbase(), pending);
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    return written;
}

bool DescriptorBuffer::WriteAll(const char *bytes, std::size_t count)
{
    if (m_error != 0)
        return false;
    while (count > 0) {
        const ssize_t put = ::write(m_fd, bytes, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor left non-blocking by whoever handed it over: wait until it takes more.
            pollfd ready{m_fd, POLLOUT, 0};
            ::poll(&ready, 1, -1);
            continue;
        }
        if (put <= 0) {
            m_error = put < 0 ? errno : EIO;
            return false;
        }
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

void FinishOutput(std::ostream &out, const std::string &what)
{
    out.flush();
    if (out)
        return;
    int errnum = 0;
    if (const auto *buffer = dynamic_cast<const DescriptorBuffer *>(out.rdbuf()))
        errnum = buffer->error();
    throw ToolError(Format(Tr("cannot write to %1: %2"), what,
                           errnum ? SystemReason(errnum) : Tr("the output was lost")));
}

} // namespace tavelin::tools
