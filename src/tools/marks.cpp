/*
 * Turns test scores into marks from 5 down to 2 by percent thresholds, and reads and writes the
 * small text file that holds a class folder's thresholds. Reading goes from ReadMarks, which loads
 * the bytes, to ParseMarks, which takes the valid lines and collects a note for each one it
 * ignores; a missing or faulty file leads to the default thresholds, not to an exception. Writing
 * goes through MarksText, whose output ParseMarks can read back. Both directions use
 * ThresholdProblems, so the rules for a usable set of thresholds are kept in one place.
 */
#include "marks.h"

#include "classbands.h"
#include "cp1251.h"
#include "fileio.h"
#include "openfile.h"
#include "replacingfile.h"
#include "sizelimits.h"
#include "toolerror.h"
#include "translation.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <limits>

namespace tavelin::tools {

using i18n::Format;
using i18n::Tr;

namespace {

// Far beyond any score of a record (32-bit counts), and small enough that times 100 is exact.
constexpr std::int64_t kLargestScore = std::numeric_limits<std::int64_t>::max() / 100;

// Strips spaces and tabs only, so a carriage return has to be removed before. The result is a view
// into the caller's text and lives no longer than it.
std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A line as a note can quote it: UTF-8 as the file should be, else read as Windows-1251, the
// code page of the class room's other files.
std::string Quoted(std::string_view text)
{
    return IsValidUtf8(text) ? std::string(text) : Cp1251ToUtf8(text);
}

// A whole number of percent, 0 to 100, with an optional "%" after it.
std::optional<int> Percent(std::string_view text)
{
    // Trimmed again once the sign is off, so "86 %" is read like "86%". Only one sign is taken:
    // "86%%" leaves "86%", which fails below as text after the number.
    if (text.ends_with('%'))
        text = Trimmed(text.substr(0, text.size() - 1));
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end pointer must reach the end of the text, which refuses "86.5" and "86x"; a number too
    // large for an int comes back as an error. The check for a sign is needed for "-0", which
    // would otherwise pass as 0. The test for empty text comes first because front() may not be
    // called on an empty view.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > 100 || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    return value;
}

} // namespace

// Gives one message for each rule broken, and an empty list when 100 >= five > four > three >= 0.
// The mark 4 needs no range check of its own, since it lies between its neighbours. The order
// matters to WriteMarks, which reports the first message only.
std::vector<std::string> ThresholdProblems(const MarkThresholds &thresholds)
{
    std::vector<std::string> problems;
    if (thresholds.five > 100)
        // TRANSLATORS: %1 is a number of percent.
        problems.push_back(Format(Tr("The mark 5 is set to come from %1 % of the best possible "
                                     "score; it can come from 100 % at most."),
                                  thresholds.five));
    if (thresholds.five <= thresholds.four)
        // TRANSLATORS: %1 and %2 are numbers of percent.
        problems.push_back(Format(Tr("The mark 5 must need more than the mark 4: it comes from "
                                     "%1 %, and the 4 from %2 %."),
                                  thresholds.five, thresholds.four));
    if (thresholds.four <= thresholds.three)
        // TRANSLATORS: %1 and %2 are numbers of percent.
        problems.push_back(Format(Tr("The mark 4 must need more than the mark 3: it comes from "
                                     "%1 %, and the 3 from %2 %."),
                                  thresholds.four, thresholds.three));
    if (thresholds.three < 0)
        // TRANSLATORS: %1 is a number of percent.
        problems.push_back(Format(Tr("The mark 3 is set to come from %1 % of the best possible "
                                     "score; it can come from 0 % at least."),
                                  thresholds.three));
    return problems;
}

// Gives no mark when there is no positive best score to measure against, or when a number is too
// large to multiply. The thresholds are expected to have passed ThresholdProblems: the marks are
// tried from the highest down, and the products stay within 64 bits for thresholds up to 100. A
// negative score is allowed and then gets a 2.
std::optional<int> Mark(std::int64_t score, std::int64_t best, const MarkThresholds &thresholds)
{
    if (best <= 0 || best > kLargestScore || score > kLargestScore || score < -kLargestScore)
        return std::nullopt;
    const auto reaches = [score, best](int threshold) {
        // Compares products instead of dividing, so nothing is rounded. With a threshold of 86 and
        // a best score of 50, a score of 43 gives 4300 >= 4300 and reaches the mark; 42 gives 4200
        // and does not.
        return score * 100 >= std::int64_t{threshold} * best;
    };
    if (reaches(thresholds.five))
        return 5;
    if (reaches(thresholds.four))
        return 4;
    if (reaches(thresholds.three))
        return 3;
    return 2;
}

// The best possible score depends on both the level and the number of questions, so the same score
// can earn different marks in different tests. If it comes out as zero or less, Mark returns
// nothing.
std::optional<int> MarkOf(const ResultRecord &record, const MarkThresholds &thresholds)
{
    const int level = ClassBands::LevelOf(record.ClassBand);
    return Mark(record.Score, ClassBands::BestPossibleScore(level, record.QuestionCount),
                thresholds);
}

// An empty folder gives the bare file name, which is then looked up in the current directory.
std::string MarksFilePath(const std::string &classFolder)
{
    if (classFolder.empty())
        return kMarksFileName;
    return (std::filesystem::path(classFolder) / kMarksFileName).string();
}

MarksFile ParseMarks(std::string_view bytes, const std::string &name)
{
    MarksFile marks;
    marks.found = true;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    // The line each mark was given on, 0 while it was not: 5, 4, 3.
    std::array<std::size_t, 3> givenOn{};
    // In the order of givenOn, so one index serves both arrays: '5' - key gives 0 for the 5, 1 for
    // the 4 and 2 for the 3. The pointers lead into the local result, which must stay in place
    // while the lines are read.
    std::array<int *, 3> values = {&marks.thresholds.five, &marks.thresholds.four,
                                   &marks.thresholds.three};
    std::size_t number = 0;
    // Blank and comment lines are counted too, so the numbers in the notes match what an editor
    // shows. A last line without a line feed is read like the others.
    while (!bytes.empty()) {
        ++number;
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // The comment is cut off before the search for "=", so a "=" inside it has no effect and
        // "5=86 # strict" is a valid line.
        const std::string_view content = Trimmed(line.substr(0, line.find_first_of("#;")));
        if (content.empty())
            continue;
        const std::size_t equals = content.find('=');
        const std::string_view key =
            Trimmed(content.substr(0, equals == std::string_view::npos ? 0 : equals));
        if (equals == std::string_view::npos || key.size() != 1 || key[0] < '3' || key[0] > '5') {
            // TRANSLATORS: %1 is the marks file, %2 a line number, %3 the line's text.
            marks.notes.push_back(Format(Tr("%1, line %2: \"%3\" is no mark's threshold (a line "
                                            "such as \"5=86\"); the line is ignored."),
                                         name, number, Quoted(Trimmed(line))));
            continue;
        }
        const std::size_t index = static_cast<std::size_t>('5' - key[0]);
        const std::string_view value = Trimmed(content.substr(equals + 1));
        const std::optional<int> percent = Percent(value);
        if (!percent) {
            // TRANSLATORS: %1 is the marks file, %2 a line number, %3 a mark (5, 4 or 3), %4
            // the text given for it.
            marks.notes.push_back(Format(Tr("%1, line %2: the mark %3 needs a whole number of "
                                            "percent from 0 to 100, not \"%4\"; the line is "
                                            "ignored."),
                                         name, number, key, Quoted(value)));
            continue;
        }
        // The first valid line for a mark wins. A line refused above leaves givenOn at 0, so a
        // later correct line for the same mark still counts.
        if (givenOn[index] != 0) {
            // TRANSLATORS: %1 is the marks file, %2 and %4 line numbers, %3 a mark.
            marks.notes.push_back(Format(Tr("%1, line %2: the mark %3 was given on line %4 "
                                            "already; this line is ignored."),
                                         name, number, key, givenOn[index]));
            continue;
        }
        givenOn[index] = number;
        *values[index] = *percent;
    }
    // Checked only after the last line, because the marks may come in any order and one not given
    // keeps its initial value. The set is judged as a whole: if it breaks a rule, all three values
    // go back to the defaults.
    const std::vector<std::string> problems = ThresholdProblems(marks.thresholds);
    if (!problems.empty()) {
        for (const std::string &problem : problems)
            marks.notes.push_back(Format("%1: %2", name, problem));
        const MarkThresholds defaults;
        // TRANSLATORS: %1 is the marks file; %2, %3 and %4 are the default thresholds.
        marks.notes.push_back(Format(Tr("%1: the default marks are used instead: 5 from %2 %, 4 "
                                        "from %3 %, 3 from %4 %."),
                                     name, defaults.five, defaults.four, defaults.three));
        marks.thresholds = defaults;
    }
    return marks;
}

MarksFile ReadMarks(const std::string &classFolder)
{
    const std::string path = MarksFilePath(classFolder);
    std::string bytes;
    try {
        const OpenedFile file = OpenRegularFile(path, OpenFor::Reading, limits::kMarksFileBytes);
        char chunk[4096];
        while (const std::size_t got = ReadSome(file.fd.get(), chunk, sizeof chunk, path)) {
            bytes.append(chunk, got);
            // Checked again while reading, since the file may grow after it was opened; memory use
            // stays within one chunk of the limit.
            if (bytes.size() > limits::kMarksFileBytes)
                throw FileTooLargeError(path, bytes.size(), limits::kMarksFileBytes);
        }
    } catch (const FileError &error) {
        MarksFile marks;
        // A missing file is the ordinary case of a class without marks of its own, so it gives the
        // defaults without a note.
        if (error.systemError() != ENOENT)
            // TRANSLATORS: %1 is the marks file, %2 why it cannot be read.
            marks.notes.push_back(Format(Tr("%1 cannot be read: %2; the default marks are used."),
                                         path, FailureReason(error)));
        return marks;
    } catch (const FileTooLargeError &) {
        MarksFile marks;
        // TRANSLATORS: %1 is the marks file, %2 a number of kibibytes.
        marks.notes.push_back(Format(Tr("%1 is larger than %2 KiB, too large for a marks file; "
                                        "the default marks are used."),
                                     path, limits::kMarksFileBytes >> 10));
        return marks;
    }
    return ParseMarks(bytes, path);
}

std::string MarksText(const MarkThresholds &thresholds)
{
    std::string text;
    for (const char *comment : {
             Tr("The marks of the five-point scale for the tests of this class folder, in "
                "whole percent of the best possible score."),
             Tr("A test gets each mark from its threshold on: 5=86 means a 5 from 86 percent "
                "of the best possible score on."),
             Tr("Below the threshold of the mark 3 a test gets a 2."),
         }) {
        // ParseMarks skips what follows the "#" up to the line feed, so a translation of these
        // sentences must stay on one line.
        text += "# ";
        text += comment;
        text += '\n';
    }
    text += "5=" + std::to_string(thresholds.five) + '\n';
    text += "4=" + std::to_string(thresholds.four) + '\n';
    text += "3=" + std::to_string(thresholds.three) + '\n';
    return text;
}

// The thresholds are checked before the file is touched, and a bad set throws. The text is built
// from the thresholds alone, so comments or notes added to the earlier file by hand are not
// carried over.
void WriteMarks(const std::string &classFolder, const MarkThresholds &thresholds)
{
    const std::vector<std::string> problems = ThresholdProblems(thresholds);
    if (!problems.empty())
        throw ToolError(problems.front());
    ReplacingFile file(MarksFilePath(classFolder));
    file.stream() << MarksText(thresholds);
    file.Commit();
}

} // namespace tavelin::tools
