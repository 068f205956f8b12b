/*
 * Reads a count and then that many lines, and keeps reading apart from judging. Read records what
 * it found, even a bad count or too few entries; RequireUsable turns those findings into
 * exceptions, so a caller can inspect a faulty list without being stopped by it.
 */
#include "answerlist.h"

#include "ioerror.h"
#include "sizelimits.h"
#include "textreader.h"

namespace tavelin {

AnswerListFile AnswerListFile::Read(const std::string &path, bool countLinesAfter)
{
    AnswerListFile list;
    TextReader file(path, limits::kAnswerListBytes);
    std::string run;
    list.countValid = file.ReadInteger(list.promised, &run) && list.promised >= 0;
    std::string line;
    if (!list.countValid) {
        // Eighteen digits always fit in 64 bits, so std::stoll cannot overflow here. A count of
        // 3000000000 is kept and the lines after it are counted; a count with a minus sign or
        // letters returns at once.
        const std::string_view digits = std::string_view(run).substr(run.starts_with('+') ? 1 : 0);
        if (digits.empty() || digits.size() > 18 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            return list;
        list.promisedBeyondRange = std::stoll(std::string(digits));
        file.SkipLine();
        while (!file.AtEnd()) {
            file.SkipLine();
            ++list.linesInFile;
        }
        return list;
    }
    file.SkipLine();
    while (static_cast<std::int32_t>(list.entries.size()) < list.promised && !file.AtEnd()) {
        file.ReadLine(line);
        list.entries.push_back(line);
    }
    while (countLinesAfter && !file.AtEnd()) {
        file.ReadLine(line);
        if (line.find_first_not_of(" \t") != std::string::npos)
            ++list.linesAfterEntries;
    }
    return list;
}

void AnswerListFile::RequireUsable(const std::string &path) const
{
    // Must come before the general test below, which would otherwise hide the two numbers.
    if (!countValid && promisedBeyondRange >= 0)
        throw FileContentError::AnswersMissing(path, promisedBeyondRange, linesInFile);
    if (!countValid)
        throw InOutError(IoCode::InvalidNumericInput, path);
    if (promised == 0)
        throw FileContentError::EmptyAnswerList(path);
    const auto found = static_cast<std::int32_t>(entries.size());
    if (found < promised)
        throw FileContentError::AnswersMissing(path, promised, found);
}

} // namespace tavelin
