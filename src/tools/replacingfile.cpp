#include "replacingfile.h"

#include "fileio.h"
#include "toolerror.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelin::tools {
namespace {

// The permissions a new file gets from the user's umask; a file that is replaced keeps its own.
mode_t ModeFor(const std::string &target)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

ReplacingFile::ReplacingFile(std::string target) : m_target(std::move(target))
{
    const std::filesystem::path path(m_target);
    if (m_target.empty() || !path.has_filename())
        throw ToolError("cannot write \"" + m_target + "\": not a file name");
    std::filesystem::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw ToolError("cannot write " + m_target + ": " + SystemReason(errno));
    ::close(fd);
    m_temporary = pattern;
    m_stream.open(m_temporary, std::ios::binary | std::ios::trunc);
    if (!m_stream) {
        ::unlink(m_temporary.c_str());
        throw ToolError("cannot write " + m_target);
    }
}

ReplacingFile::~ReplacingFile()
{
    if (m_committed)
        return;
    m_stream.close();
    ::unlink(m_temporary.c_str());
}

void ReplacingFile::Commit()
{
    m_stream.flush();
    const bool written = static_cast<bool>(m_stream);
    m_stream.close();
    if (!written || m_stream.fail())
        throw ToolError("cannot write " + m_target + " (is the disk full?)");

    const int fd = ::open(m_temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0 || ::fchmod(fd, ModeFor(m_target)) != 0) {
        const int errnum = errno;
        if (fd >= 0)
            ::close(fd);
        throw ToolError("cannot write " + m_target + ": " + SystemReason(errnum));
    }
    ::close(fd);
    if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        throw ToolError("cannot write " + m_target + ": " + SystemReason(errno));
    m_committed = true;
}

} // namespace tavelin::tools
