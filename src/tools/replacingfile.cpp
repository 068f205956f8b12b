/*
 * Opens an output so that a regular file changes only once its new text is complete. The
 * constructor calls Open, which follows symbolic links itself and ends in a temporary file, a
 * direct opening or a copy of one of the process's own descriptors. Callers then write to the
 * stream and finish with Commit, which renames the temporary file over its target; without that,
 * the destructor removes it. An empty m_replaced marks output written directly, for which the
 * syncing, the permissions and the rename are skipped.
 */
#include "replacingfile.h"

#include "toolerror.h"
#include "translation.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace tavelin::tools {

using i18n::Format;
using i18n::Tr;

namespace {

constexpr int kMostLinks = 40; // as many links as the system itself follows in one path
constexpr long kProcFileSystem = 0x9fa0;

// The permissions a new file gets from the user's umask; a file that is replaced keeps its own.
mode_t ModeFor(const std::string &target)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    // The umask can only be read by setting it, so it is set to 0 and put back at once. A umask of
    // 022 gives a new file 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::filesystem::path FolderOf(const std::filesystem::path &path)
{
    const std::filesystem::path folder = path.parent_path();
    // A bare name such as "out.txt" has an empty parent path, which the system calls would not
    // take as the working folder.
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// A link of the process file system (/proc/self/fd/1, where /dev/stdout leads): what it leads to
// is an open stream of a process, not a file to replace.
bool IsProcessLink(const std::filesystem::path &link)
{
    struct statfs fs {};
    // The link's folder is asked, because statfs on the link itself would follow it and describe
    // the file system of what it leads to.
    return ::statfs(FolderOf(link).c_str(), &fs) == 0 && fs.f_type == kProcFileSystem;
}

// The descriptor number when `link` is one of this process's own descriptors, such as
// /proc/self/fd/1; -1 otherwise.
int OwnDescriptor(const std::filesystem::path &link)
{
    struct stat folder {};
    struct stat own {};
    // Comparing device and inode instead of the path's text also recognises other spellings of the
    // folder, such as /dev/fd where that links to /proc/self/fd.
    if (::stat(FolderOf(link).c_str(), &folder) != 0 || ::stat("/proc/self/fd", &own) != 0 ||
        folder.st_dev != own.st_dev || folder.st_ino != own.st_ino)
        return -1;
    const std::string name = link.filename().string();
    int fd = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), fd);
    return error == std::errc() && end == name.data() + name.size() ? fd : -1;
}

const char *Refusal(mode_t mode)
{
    if (S_ISDIR(mode))
        return Tr("it is a folder");
    if (S_ISBLK(mode))
        return Tr("it is a disk device; name a file instead");
    if (S_ISSOCK(mode))
        return Tr("it is a socket");
    return Tr("it is neither a file nor a device");
}

} // namespace

ReplacingFile::ReplacingFile(std::string target) : m_target(std::move(target))
{
    // A zero byte would cut the name short in the system calls, and a name ending in "/" has no
    // file part.
    if (m_target.empty() || m_target.find('\0') != std::string::npos ||
        !std::filesystem::path(m_target).has_filename())
        throw ToolError(Format(Tr("cannot write \"%1\": not a file name"), m_target));
    try {
        Open();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the temporary file has to be
        // removed here.
        if (!m_temporary.empty())
            ::unlink(m_temporary.c_str());
        throw;
    }
    struct stat output {};
    struct stat standard {};
    m_isStandardOutput = ::fstat(m_fd.get(), &output) == 0 &&
                         ::fstat(STDOUT_FILENO, &standard) == 0 &&
                         output.st_dev == standard.st_dev && output.st_ino == standard.st_ino;
    m_stream = std::make_unique<DescriptorStream>(m_fd.get());
}

void ReplacingFile::Open()
{
    std::filesystem::path path(m_target);
    for (int links = 0;; ++links) {
        struct stat st {};
        // lstat describes a link itself, where stat would follow it. A link that leads nowhere
        // comes back here on the next turn with its target's name, and that file is created.
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT)
                Fail(errno);
            OpenTemporary(path);
            break;
        }
        if (S_ISLNK(st.st_mode)) {
            if (links == kMostLinks)
                Fail(ELOOP);
            // This has to come before IsProcessLink, which is true for these links too. A
            // duplicate shares the file position with the original descriptor, while opening the
            // path again would start at a position of its own.
            if (const int own = OwnDescriptor(path); own >= 0) {
                m_fd.reset(::fcntl(own, F_DUPFD_CLOEXEC, 0));
                if (!m_fd)
                    Fail(errno);
                break;
            }
            if (IsProcessLink(path)) {
                OpenDirect(path, true);
                break;
            }
            std::error_code error;
            const std::filesystem::path leadsTo = std::filesystem::read_symlink(path, error);
            if (error)
                Fail(error.value());
            // A relative link counts from the folder the link is in: /data/out leading to
            // logs/a.txt becomes /data/logs/a.txt.
            path = leadsTo.is_absolute() ? leadsTo : FolderOf(path) / leadsTo;
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            OpenTemporary(path);
            break;
        }
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
            OpenDirect(path, false);
            break;
        }
        throw ToolError(Format(Tr("cannot write %1: %2"), m_target, Refusal(st.st_mode)));
    }
}

// Opens a device, a FIFO or a process's stream for writing through it. Without blocking: a FIFO
// that nobody reads would otherwise wait for a reader for ever.
void ReplacingFile::OpenDirect(const std::string &path, bool append)
{
    struct stat st {};
    try {
        m_fd = OpenWithoutWaiting(path, O_WRONLY | (append ? O_APPEND : 0), st);
    } catch (const FileError &error) {
        // A FIFO without a reader cannot be opened for writing at all (ENXIO).
        if (error.kind() == FileKind::Fifo)
            throw ToolError(Format(Tr("cannot write %1: %2"), m_target,
                                   Tr("it is a FIFO (named pipe) that nobody is reading from")));
        if (error.kind() == FileKind::Folder)
            throw ToolError(Format(Tr("cannot write %1: %2"), m_target, Refusal(S_IFDIR)));
        if (error.kind())
            throw ToolError(Format(Tr("cannot write %1: %2"), m_target, Refusal(S_IFSOCK)));
        Fail(error.systemError());
    }
    // Open saw only the link in the process file system, so what lies behind it is judged here,
    // after opening.
    if (S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode))
        throw ToolError(Format(Tr("cannot write %1: %2"), m_target, Refusal(st.st_mode)));
}

void ReplacingFile::OpenTemporary(const std::string &path)
{
    const std::filesystem::path target(path);
    std::string pattern =
        (FolderOf(target) / ("." + target.filename().string() + ".XXXXXX")).string();
    // The file is made in the target's folder because rename cannot cross file systems. mkostemp
    // fills in the X's within the pattern itself, so the pattern holds the real name afterwards.
    m_fd.reset(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!m_fd)
        Fail(errno);
    m_temporary = pattern;
    m_replaced = path;
}

void ReplacingFile::Fail(int errnum) const
{
    throw ToolError(Format(Tr("cannot write %1: %2"), m_target, SystemReason(errnum)));
}

ReplacingFile::~ReplacingFile()
{
    m_fd.reset();
    if (!m_committed && !m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

void ReplacingFile::Commit()
{
    m_stream->flush();
    if (!*m_stream)
        Fail(m_stream->error() ? m_stream->error() : EIO);
    // The data is synced before the rename, so that a crash cannot leave the target's name on a
    // file whose text never reached the disk. mkostemp creates files readable by their owner
    // alone, hence the fchmod.
    if (!m_replaced.empty() &&
        (::fsync(m_fd.get()) != 0 || ::fchmod(m_fd.get(), ModeFor(m_replaced)) != 0))
        Fail(errno);
    // Closing can still report a failed write, so it is checked while the old file is in place.
    if (const int error = m_fd.Close())
        Fail(error);
    if (!m_replaced.empty() && std::rename(m_temporary.c_str(), m_replaced.c_str()) != 0)
        Fail(errno);
    // Set last: after a failure in any step above, the destructor still removes the temporary
    // file.
    m_committed = true;
}

} // namespace tavelin::tools
