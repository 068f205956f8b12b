#pragma once

#include "resultrecord.h"
#include "resultslogreader.h"
#include "sizelimits.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tavelin::tools {

// A record of the log as the live view shows it: the record and the line it begins on, from 1.
struct FollowedRecord {
    ResultRecord record;
    std::size_t line = 0;
};

// What one poll of the results log found.
struct LogPoll {
    // The log was read again from its start (another file took its name, it is shorter than
    // what was read of it, it was changed before its end, or lines saved in UTF-8 call for
    // another reading): every record of earlier polls is to be dropped; the records of this poll
    // and of the polls after it make up the log's list anew. A note says why.
    bool restarted = false;
    // The new whole records, in the log's order.
    std::vector<FollowedRecord> records;
    // What was skipped on the way, worded as tavelin-results words it ("line 9: damaged record
    // skipped (...)"), and why the log was read again. UTF-8, in the reader's language.
    std::vector<std::string> notes;
    // Why the log could not be read this time (it is missing, cannot be opened, is too large);
    // nothing else changed, and the next poll tries again. UTF-8, in the reader's language.
    std::optional<std::string> problem;
    // Part of what is there is still to be read: poll again soon (at once, for a window).
    bool more = false;
};

// Follows the results log of a class during a lesson, for the teacher's live view: each Poll()
// reads only what the pupils' computers appended since the last one and hands over the new whole
// records. Records are skipped and noted as tavelin-results does (the same parser and
// RecordSifter: damaged records, stray lines, scores no test can reach, a record written twice
// after a crash), with the same line numbers, and lines saved in UTF-8 by an editor are read
// as such (LogLineDecoder).
//
// The log is only ever read: opened read-only, never created, never written. Each read holds
// a shared lock of the whole log for that one read alone (ReadUnderSharedLock), so that a record
// appended under the program's lock is seen whole or not at all, and a writer waits at most for
// one read. The text ends at a byte 26 (Ctrl-Z), as for the parser; when the program cuts that
// mark to append, the text goes on.
//
// A poll of a log that has not changed costs one status call of the file system. A poll that
// reads stops after about `pollBytes` and says `more`, so that a window that polls from its
// timer stays responsive while a large log is read from its start.
//
// What may still become something else is held back until what follows settles it: a record
// begun but not ended (a writer between its writes, or one that takes no lock), lines that are
// part of no record (noted, all of them at once, when a record follows), a damaged record
// (noted when a record or stray lines follow it).
class LogFollower {
public:
    // How long a poll waits for a writer's lock before it leaves the reading to the next poll.
    static constexpr std::chrono::milliseconds kLockWait{250};

    explicit LogFollower(std::string path, std::size_t pollBytes = limits::kResultsLogFollowBytes);

    // Reads what is new since the last poll. Raises nothing for the log's faults: they are in
    // `problem`.
    LogPoll Poll();

    const std::string &path() const { return m_path; }

private:
    // What a poll compares of the file's status to tell whether anything changed.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        std::uint64_t size = 0;
        std::int64_t modified = 0; // nanoseconds
        std::int64_t changed = 0;
        bool operator==(const Stamp &) const = default;
    };
    enum class Reading { Done, Busy, Restarted };
    // What the parser gave, in its order.
    struct Finding {
        bool isRecord = false;
        ResultRecord record;
        ResultsLogNote note;
        std::size_t line = 0; // where it begins
    };

    // How far the bytes read at a poll settle.
    struct Settling {
        bool settled = false;
        std::size_t line = 0;   // the first line not settled
        std::size_t offset = 0; // where it begins among the bytes
        bool crAtEnd = false;   // the line end before it is a CR whose LF may still come
        std::optional<std::size_t> strayCut; // stray lines noted up to here, the rest later
        LogLineDecoder decoder;              // m_decoder fed the settled bytes
    };

    std::optional<Stamp> StampOfPath(int &errnum) const;
    Settling ParseNew(std::string_view fresh, bool decode, bool textEnds);
    Reading ReadNew(int fd, std::uint64_t size, LogPoll &poll);
    void Restart(LogPoll &poll, std::string why);

    std::string m_path;
    std::size_t m_pollBytes;

    // The file followed, and what of it is settled: read, handed over, never read again but for
    // its last bytes.
    std::optional<std::pair<dev_t, ino_t>> m_file;
    std::uint64_t m_offset = 0; // the settled bytes; the next poll reads on from here
    std::size_t m_lines = 0;    // the lines they hold
    std::string m_tail;         // their last bytes, to tell a log changed before its end
    bool m_crPending = false;   // they end at a CR, whose LF may come later
    LogLineDecoder m_decoder;   // has judged the settled bytes
    RecordSifter m_sifter;      // has seen the settled records
    // The log's byte order mark was read as text (as tavelin-results reads it while no line is
    // UTF-8); lines in UTF-8 found later call for the log read again from its start.
    bool m_markReadAsText = false;
    bool m_decodeFromStart = false;
    std::optional<std::size_t> m_endMarkNoted; // the line of an end mark with text after it
    std::size_t m_utf8RunsNoted = 0;
    bool m_mixedNoted = false;

    std::string m_raw;               // the bytes read at a poll
    std::string m_decoded;           // the same with their UTF-8 lines turned to Windows-1251
    std::vector<Finding> m_findings; // what the parser found in them

    std::optional<Stamp> m_seen;          // the file as it was when everything there had been read
    std::optional<std::string> m_problem; // why the file as m_seen stands could not be read
    bool m_more = false;
};

} // namespace tavelin::tools
