#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavelin {

// The answer list as a file holds it: a count, then one plain entry per line, taken whole.
struct AnswerListFile {
    // False when the count is no whole number of 0 or more; nothing else is then read.
    bool countValid = false;
    std::int32_t promised = 0;
    // A count of decimal digits past 32 bits (up to 18 digits): what it promised, and how many
    // lines the file holds after it, for a message that gives both; -1 otherwise.
    std::int64_t promisedBeyondRange = -1;
    std::int64_t linesInFile = 0;
    // The entries the file holds, never more than promised: they grow with the file, never
    // with what its count claims.
    std::vector<std::string> entries;
    // Lines after the last promised entry that hold more than blanks and tabs; counted only when
    // asked, since the program never reads them.
    std::size_t linesAfterEntries = 0;

    // Reads `path` by the program's rules for text files (it may hold at most
    // limits::kAnswerListBytes). Raises InOutError when it cannot be opened or read.
    static AnswerListFile Read(const std::string &path, bool countLinesAfter = false);

    // The program's verdict on what was read: an invalid count is "Invalid numeric input", no
    // entries or fewer than promised a FileContentError naming the numbers; all name `path`.
    void RequireUsable(const std::string &path) const;
};

} // namespace tavelin
