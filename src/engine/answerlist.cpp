#include "answerlist.h"

#include "ioerror.h"
#include "sizelimits.h"
#include "textreader.h"

namespace tavelin {

AnswerListFile AnswerListFile::Read(const std::string &path, bool countLinesAfter)
{
    AnswerListFile list;
    TextReader file(path, limits::kAnswerListBytes);
    list.countValid = file.ReadInteger(list.promised) && list.promised >= 0;
    if (!list.countValid)
        return list;
    file.SkipLine();
    std::string line;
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
    if (!countValid)
        throw InOutError(IoCode::InvalidNumericInput, path);
    if (promised == 0)
        throw FileContentError::EmptyAnswerList(path);
    const auto found = static_cast<std::int32_t>(entries.size());
    if (found < promised)
        throw FileContentError::AnswersMissing(path, promised, found);
}

} // namespace tavelin
