#include "logfollower.h"

#include "fileio.h"
#include "openfile.h"
#include "textappender.h"
#include "translation.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tavelin::tools {

using i18n::Format;
using i18n::Tr;

namespace {

// The settled bytes kept to tell a log changed before its end: more than a record.
constexpr std::size_t kTailBytes = 1024;
constexpr char kEndMark = 26;

// Where line `line` (from 1) of `bytes` begins, the lines ended as the parser ends them (CR LF,
// a lone CR, a lone LF), and whether the line end before it is a CR at the very end, which may
// still get its LF; nothing when the text ends before that line end, at the end of `bytes` or at
// a byte 26.
struct LineStartAt {
    std::size_t offset = 0;
    bool crAtEnd = false;
};
std::optional<LineStartAt> LineStart(std::string_view bytes, std::size_t line)
{
    LineStartAt start;
    for (std::size_t at = 1; at < line; ++at) {
        const std::size_t end = FindLineEnd(bytes, start.offset);
        if (end == std::string_view::npos || bytes[end] == kEndMark)
            return std::nullopt;
        start.crAtEnd = bytes[end] == '\r' && end + 1 == bytes.size();
        start.offset = end + 1 + (bytes[end] == '\r' && !start.crAtEnd && bytes[end + 1] == '\n');
    }
    return start;
}

// Whether anything but padding (more marks, blanks, line ends, zero bytes) follows an end mark,
// as TextReader::TextAfterEndMark judges it.
bool IsTextAfterMark(char c)
{
    return std::string_view("\x1A\r\n\t \0", 6).find(c) == std::string_view::npos;
}

std::int64_t Nanoseconds(std::int64_t seconds, std::int64_t nanoseconds)
{
    return seconds * 1000000000 + nanoseconds;
}

} // namespace

LogFollower::LogFollower(std::string path, std::size_t pollBytes)
    : m_path(std::move(path)), m_pollBytes(std::max<std::size_t>(pollBytes, 1))
{}

std::optional<LogFollower::Stamp> LogFollower::StampOfPath(int &errnum) const
{
    Stamp stamp;
#ifdef STATX_BASIC_STATS
    // Asked of the server on a network file system: a cached status may be some seconds old,
    // and the teacher would see a pupil's record that much later.
    struct statx sx {};
    int rc = 0;
    do {
        rc = ::statx(AT_FDCWD, m_path.c_str(), AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &sx);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0) {
        stamp.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        stamp.inode = sx.stx_ino;
        stamp.size = sx.stx_size;
        stamp.modified = Nanoseconds(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
        stamp.changed = Nanoseconds(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
        return stamp;
    }
    if (errno != ENOSYS && errno != EINVAL && errno != EPERM) {
        errnum = errno;
        return std::nullopt;
    }
#endif
    struct stat st {};
    if (::stat(m_path.c_str(), &st) != 0) {
        errnum = errno;
        return std::nullopt;
    }
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
    stamp.modified = Nanoseconds(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    stamp.changed = Nanoseconds(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    return stamp;
}

LogPoll LogFollower::Poll()
{
    LogPoll poll;
    int errnum = 0;
    const std::optional<Stamp> stamp = m_path.empty() ? std::nullopt : StampOfPath(errnum);
    if (!stamp) {
        m_seen.reset();
        if (m_path.empty() || errnum == ENOENT || errnum == ENOTDIR)
            // TRANSLATORS: %1 is the results log's file name.
            poll.problem = Format(Tr("The results log %1 is not there; it is looked for again "
                                     "at the next check."),
                                  m_path);
        else
            // TRANSLATORS: %1 is the results log's file name, %2 the system's reason.
            poll.problem =
                Format(Tr("The results log %1 cannot be read: %2"), m_path, SystemReason(errnum));
        return poll;
    }
    if (m_seen && *m_seen == *stamp && !m_more) {
        poll.problem = m_problem;
        return poll;
    }

    m_problem.reset();
    OpenedFile opened;
    try {
        opened = OpenRegularFile(m_path, OpenFor::Reading, limits::kResultsLogBytes);
    } catch (const FileError &error) {
        m_problem =
            Format(Tr("The results log %1 cannot be read: %2"), m_path, FailureReason(error));
    } catch (const FileTooLargeError &) {
        // TRANSLATORS: %1 is the results log's file name, %2 a number of mebibytes.
        m_problem = Format(Tr("The results log %1 is larger than %2 MiB, the most the tools "
                              "read; it is not read further."),
                           m_path, limits::kResultsLogBytes >> 20);
    }
    struct stat opens {};
    if (!m_problem && ::fstat(opened.fd.get(), &opens) != 0)
        m_problem =
            Format(Tr("The results log %1 cannot be read: %2"), m_path, SystemReason(errno));
    if (m_problem) {
        // Looked at again once the file changes (a change of its permissions too).
        m_seen = stamp;
        m_more = false;
        poll.problem = m_problem;
        return poll;
    }

    const std::pair<dev_t, ino_t> file{opens.st_dev, opens.st_ino};
    if (m_file && *m_file != file)
        // TRANSLATORS: %1 is the results log's file name.
        Restart(poll, Format(Tr("Another file has taken the place of the results log %1; it is "
                                "read again from the start."),
                             m_path));
    m_file = file;

    Reading reading = Reading::Restarted;
    // Each restart leaves nothing that would call for another but a file changed meanwhile.
    for (int round = 0; round < 4 && reading == Reading::Restarted; ++round) {
        try {
            reading = ReadNew(opened.fd.get(), static_cast<std::uint64_t>(opens.st_size), poll);
        } catch (const InOutError &error) {
            m_seen.reset();
            m_more = false;
            poll.problem =
                Format(Tr("The results log %1 cannot be read: %2"), m_path, DescribeError(error));
            return poll;
        }
    }
    if (reading != Reading::Done)
        m_more = true;
    poll.more = m_more;
    // The status taken before the reading stands for what was read, if the name still led to
    // the file read; a change after it is seen at the next poll.
    if (!m_more && stamp->device == file.first && stamp->inode == file.second)
        m_seen = stamp;
    else
        m_seen.reset();
    return poll;
}

void LogFollower::Restart(LogPoll &poll, std::string why)
{
    poll.restarted = true;
    poll.records.clear();
    poll.notes.clear();
    poll.notes.push_back(std::move(why));
    m_offset = 0;
    m_lines = 0;
    m_tail.clear();
    m_decoder = LogLineDecoder();
    m_sifter = RecordSifter();
    m_crPending = false;
    m_markReadAsText = false;
    m_decodeFromStart = false;
    m_endMarkNoted.reset();
    m_utf8RunsNoted = 0;
    m_mixedNoted = false;
}

LogFollower::Settling LogFollower::ParseNew(std::string_view fresh, bool decode, bool textEnds)
{
    std::string &decoded = m_decoded;
    decoded.clear();
    if (decode) {
        LogLineDecoder decoder = m_decoder;
        decoder.Feed(fresh, LogLineDecoder::Ending::Last, &decoded);
    }

    // The parser reads the new bytes as if they were the whole log; its findings up to a point
    // where it stands as at the start of a log are those of the whole log.
    std::vector<Finding> &findings = m_findings;
    findings.clear();
    {
        std::string_view text = decode ? std::string_view(decoded) : fresh;
        ResultsLogParser parser(
            [&text](char *into, std::size_t n) {
                const std::size_t given = std::min(n, text.size());
                std::memcpy(into, text.data(), given);
                text.remove_prefix(given);
                return given;
            },
            m_path, m_lines);
        const auto note = [&findings](ResultsLogNote found) {
            const std::size_t line = found.FirstLine;
            findings.push_back({false, {}, std::move(found), line});
        };
        ResultRecord record;
        std::size_t line = 0;
        while (parser.Next(record, line, note))
            findings.push_back({true, std::move(record), {}, line});
    }

    // The parser counts the lines of the whole log; LineStart those of the new bytes.
    const auto lineStart = [&fresh, this](std::size_t line) {
        return LineStart(fresh, line - m_lines);
    };

    // Where the parser stands as at a log's start: at the first line of a record (the stray
    // lines before it noted whole), at the first of some stray lines (a damaged record before
    // them ended), or after a whole record's line of dashes (its content settled by the first
    // byte of its line end). Not where a record begins on the line of dashes of the one before
    // (a log that lost a line end).
    const std::size_t firstLine = m_lines + 1;
    std::size_t settleLine = firstLine;
    std::optional<std::size_t> afterLastRecord;
    std::size_t dashesLine = 0; // of the last record, where a next one may begin
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding &found = findings[i];
        const bool joined = dashesLine != 0 && found.line == dashesLine;
        if (found.isRecord) {
            if (!joined)
                settleLine = std::max(settleLine, found.line);
            dashesLine = found.line + 7;
            const bool nextJoined = i + 1 < findings.size() && findings[i + 1].line == dashesLine;
            afterLastRecord = nextJoined ? std::nullopt : std::optional(found.line + 8);
        } else if ((found.note.kind == ResultsLogNote::Kind::DamagedRecord && !joined) ||
                   found.note.kind == ResultsLogNote::Kind::StrayLines) {
            settleLine = std::max(settleLine, found.line);
        }
    }
    std::optional<LineStartAt> settleAt;
    if (afterLastRecord && *afterLastRecord > settleLine) {
        settleAt = lineStart(*afterLastRecord);
        if (settleAt)
            settleLine = *afterLastRecord;
    }
    if (!settleAt)
        settleAt = lineStart(settleLine);
    Settling settling;
    // Stray lines longer than a poll reads are noted in parts rather than read again and
    // again, whole, at every poll.
    if (settleLine == firstLine && !textEnds && !findings.empty() && !findings.back().isRecord &&
        findings.back().note.kind == ResultsLogNote::Kind::StrayLines &&
        findings.back().note.LastLine > findings.back().note.FirstLine) {
        settleLine = findings.back().note.LastLine;
        settleAt = lineStart(settleLine);
        settling.strayCut = settleLine - 1;
    }

    settling.line = settleLine;
    settling.settled = settleLine > firstLine && settleAt;
    settling.decoder = m_decoder;
    if (settling.settled) {
        settling.offset = settleAt->offset;
        settling.crAtEnd = settleAt->crAtEnd;
        settling.decoder.Feed(fresh.substr(0, settling.offset), LogLineDecoder::Ending::AtLineStart,
                              nullptr);
    }
    return settling;
}

LogFollower::Reading LogFollower::ReadNew(int fd, std::uint64_t size, LogPoll &poll)
{
    if (size < m_offset) {
        // TRANSLATORS: %1 is the results log's file name.
        Restart(poll, Format(Tr("The results log %1 is shorter than what was read of it; it is "
                                "read again from the start."),
                             m_path));
        return Reading::Restarted;
    }

    // The bytes from the settled tail on: the tail, then what is new from `freshFrom` on.
    const std::size_t tailLength = m_tail.size();
    const auto from = static_cast<off_t>(m_offset - tailLength);
    std::size_t freshFrom = tailLength;
    // Kept from poll to poll: a large log read from its start goes through the same memory.
    std::string &raw = m_raw;
    raw.clear();
    std::size_t want = m_pollBytes;
    raw.reserve(tailLength + 1 + 2 * want); // the most a poll reads unless it must read on
    bool atEnd = false;                     // read up to the file's end
    bool busy = false;                      // a writer held its lock for the whole wait
    std::optional<std::size_t> markAt;      // the first byte 26 among the new bytes
    bool markJudged = false; // whether text follows the mark is known from the bytes read

    for (;;) {
        while (!atEnd && !busy && !markJudged && raw.size() < freshFrom + want) {
            const std::size_t chunk =
                std::min(limits::kResultsLogChunkBytes, want) + (raw.empty() ? tailLength : 0);
            const std::size_t old = raw.size();
            raw.resize(old + chunk);
            const std::optional<std::size_t> got = ReadUnderSharedLock(
                fd, raw.data() + old, chunk, from + static_cast<off_t>(old), m_path, kLockWait);
            raw.resize(old + got.value_or(0));
            if (!got) {
                busy = true;
                break;
            }
            atEnd = *got < chunk;
            if (old == 0) {
                if (raw.size() < tailLength || raw.compare(0, tailLength, m_tail) != 0) {
                    // TRANSLATORS: %1 is the results log's file name.
                    Restart(poll, Format(Tr("The results log %1 was changed before its end "
                                            "(saved again by an editor?); it is read again "
                                            "from the start."),
                                         m_path));
                    return Reading::Restarted;
                }
                if (m_crPending && raw.size() > tailLength) {
                    // The settled part ended at a CR; an LF right after it is that line's end.
                    m_crPending = false;
                    if (raw[tailLength] == '\n') {
                        ++freshFrom;
                        ++m_offset;
                        m_tail.assign(raw, freshFrom - std::min(freshFrom, kTailBytes),
                                      std::min(freshFrom, kTailBytes));
                    }
                }
            }
            const std::size_t newFrom = std::max(old, freshFrom);
            if (!markAt) {
                if (const void *mark =
                        std::memchr(raw.data() + newFrom, kEndMark, raw.size() - newFrom))
                    markAt = static_cast<std::size_t>(static_cast<const char *>(mark) - raw.data());
            }
            if (markAt) {
                const std::size_t judgedFrom = std::max(newFrom, *markAt + 1);
                markJudged =
                    atEnd || std::any_of(raw.begin() + static_cast<std::ptrdiff_t>(judgedFrom),
                                         raw.end(), IsTextAfterMark);
            }
        }
        if (raw.size() <= freshFrom) {
            m_more = busy;
            return busy ? Reading::Busy : Reading::Done;
        }

        const std::string_view fresh = std::string_view(raw).substr(freshFrom);
        const bool textEnds = atEnd || markJudged;
        // Each line in its own encoding once any line is UTF-8, as tavelin-results reads a
        // whole log; the bytes as they are while none is (a byte order mark read as text). The
        // bytes are parsed as they are unless a line in UTF-8 is known already, and again,
        // decoded, if one turns up among them.
        bool decode = m_decodeFromStart || m_decoder.EncodingsSoFar().anyUtf8();
        Settling settling = ParseNew(fresh, decode, textEnds);
        if (!decode) {
            LogLineDecoder rest = settling.decoder;
            rest.Feed(fresh.substr(settling.settled ? settling.offset : 0),
                      LogLineDecoder::Ending::Last, nullptr);
            if (rest.EncodingsSoFar().anyUtf8()) {
                if (m_markReadAsText) {
                    // TRANSLATORS: %1 is the results log's file name.
                    Restart(poll,
                            Format(Tr("Lines saved in UTF-8 were found in the results log %1 (an "
                                      "editor saved it again?); it is read again from the start, "
                                      "each line in its own encoding."),
                                   m_path));
                    m_decodeFromStart = true;
                    return Reading::Restarted;
                }
                decode = true;
                settling = ParseNew(fresh, decode, textEnds);
            }
        }
        std::vector<Finding> &findings = m_findings;
        const bool settled = settling.settled;
        const std::size_t settleLine = settling.line;
        const std::size_t firstLine = m_lines + 1;
        if (!settled && !textEnds && !busy) {
            // Not one whole record in the stretch read: read on.
            want *= 2;
            continue;
        }

        const auto keep = [&poll](const ResultsLogNote &note) {
            poll.notes.push_back(NoteText(note));
        };
        if (settled) {
            // The sifter's table is large and looked at anywhere: ready it some records ahead.
            constexpr std::size_t kAhead = 8;
            for (std::size_t i = 0; i < findings.size(); ++i) {
                if (i + kAhead < findings.size() && findings[i + kAhead].isRecord)
                    m_sifter.Prefetch(findings[i + kAhead].record);
                Finding &found = findings[i];
                if (found.line >= settleLine)
                    continue;
                if (found.isRecord) {
                    if (m_sifter.Admit(found.record, found.line, keep))
                        poll.records.push_back({std::move(found.record), found.line});
                    continue;
                }
                ResultsLogNote note = std::move(found.note);
                if (settling.strayCut && note.kind == ResultsLogNote::Kind::StrayLines)
                    note.LastLine = *settling.strayCut;
                keep(note);
            }
            if (m_offset == 0)
                m_markReadAsText = !decode && fresh.starts_with("\xEF\xBB\xBF");
            m_decoder = std::move(settling.decoder);
            m_offset += settling.offset;
            m_lines = settleLine - 1;
            m_crPending = settling.crAtEnd;
            const std::size_t settledEnd = freshFrom + settling.offset;
            const std::size_t tailFrom = settledEnd - std::min(settledEnd, kTailBytes);
            m_tail.assign(raw, tailFrom, settledEnd - tailFrom);
        }

        // Text after an end mark: the text ends there for good, unless the mark is cut, so what
        // stands before the mark unsettled (a record begun, stray lines) is noted as
        // tavelin-results notes it, and the mark with it, once.
        const auto mark = std::find_if(findings.begin(), findings.end(), [](const Finding &found) {
            return !found.isRecord && found.note.kind == ResultsLogNote::Kind::TextAfterEndMark;
        });
        if (textEnds && mark != findings.end() && m_endMarkNoted != mark->line) {
            m_endMarkNoted = mark->line;
            for (const Finding &found : findings) {
                if (!found.isRecord && found.line >= (settled ? settleLine : firstLine))
                    keep(found.note);
            }
        }

        m_more = !textEnds;
        if (textEnds) {
            const LogEncodings encodings = m_decoder.EncodingsSoFar();
            if (encodings.anyUtf8() &&
                (encodings.utf8Runs != m_utf8RunsNoted || encodings.mixed() != m_mixedNoted)) {
                m_utf8RunsNoted = encodings.utf8Runs;
                m_mixedNoted = encodings.mixed();
                poll.notes.push_back(EncodingNote(encodings));
            }
        }
        if (m_raw.capacity() > 4 * (m_pollBytes + kTailBytes)) {
            // A stretch read on far past a poll's bytes: its memory goes.
            m_raw = std::string();
            m_decoded = std::string();
        }
        return busy ? Reading::Busy : Reading::Done;
    }
}

} // namespace tavelin::tools
