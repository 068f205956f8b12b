#include "bankchecker.h"

#include "answerlist.h"
#include "answersource.h"
#include "banksource.h"
#include "classbands.h"
#include "cp1251.h"
#include "fileio.h"
#include "questionfile.h"
#include "sizelimits.h"
#include "ttest.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

namespace tavelin::tools {
namespace {

constexpr std::size_t kListed = 20; // entries of each list shown before "... and N more"

// The sections a pool is made of, for the teacher's eyes: "section 1", "sections 2, 4".
std::string PoolSections(int pool)
{
    const auto sections = ClassBands::PoolSections(pool);
    std::string text = sections.size() == 1 ? "section" : "sections";
    for (std::size_t i = 0; i < sections.size(); ++i)
        text += (i ? ", " : " ") + std::to_string(sections[i]);
    return text;
}

std::string Questions(std::int64_t count)
{
    return std::to_string(count) + (count == 1 ? " question" : " questions");
}

// Reads the question file the way the program does, to see how many questions it really holds
// and whether anything follows them.
void ScanQuestionFile(const std::string &path, BankReport &report)
{
    const QuestionFile file(path);
    if (!file.countsValid() && file.promisedCount() >= 0) {
        throw ToolError(path + " promises " + std::to_string(file.promisedCount()) +
                        " questions but holds only " + std::to_string(file.questionsInFile()) +
                        ": the program refuses it (are the section counts too large?)");
    }
    if (!file.countsValid()) {
        throw ToolError(path + " is not a question file: it must begin with six section counts, "
                               "whole numbers of 0 or more");
    }
    // The program refuses a bank that holds fewer questions than its counts promise.
    if (file.questionsInFile() < file.totalCount()) {
        throw ToolError(path + " promises " + Questions(file.totalCount()) + " but holds only " +
                        std::to_string(file.questionsInFile()) +
                        ": the program refuses it (are the section counts too large?)");
    }
    report.sectionCounts = file.sectionCounts();
    report.questionsInFile = file.questionsInFile();
    report.textAfterLastQuestion = file.textAfterLastQuestion();
}

// Reads the answer list's count and sees how many of its entries the file really holds, and
// whether text follows them.
void ScanAnswerList(const std::string &path, BankReport &report)
{
    // How the file is saved often explains what the program makes of it.
    std::string why;
    for (const std::string &saving : report.answerListSaving)
        why += " " + saving;
    const AnswerListFile file = AnswerListFile::Read(path, true);
    if (!file.countValid && file.promisedBeyondRange >= 0) {
        throw ToolError(path + " promises " + std::to_string(file.promisedBeyondRange) +
                        " entries but holds only " + std::to_string(file.linesInFile) +
                        ": the program refuses it (is the count too large?)" +
                        (why.empty() ? "" : "." + why));
    }
    if (!file.countValid) {
        throw ToolError(path +
                        " is not an answer list: it must begin with the number of "
                        "entries, a whole number of 0 or more" +
                        (why.empty() ? "" : "." + why));
    }
    const auto present = static_cast<std::int32_t>(file.entries.size());
    // The program refuses an answer list without entries, or with fewer than its count says.
    if (file.promised == 0) {
        throw ToolError(path + " has no entries: the program refuses an empty answer list" +
                        (why.empty() ? "" : "." + why));
    }
    if (present < file.promised) {
        throw ToolError(path + " promises " + std::to_string(file.promised) +
                        " entries but holds only " + std::to_string(present) +
                        ": the program refuses it (is the count too large?)" +
                        (why.empty() ? "" : "." + why));
    }
    report.answersInFile = present;
    report.linesAfterAnswers = static_cast<std::int32_t>(file.linesAfterEntries);
}

// The first characters of a text, for a message.
std::string Start(std::string_view utf8)
{
    constexpr std::size_t kShownChars = 40;
    std::size_t pos = 0;
    for (std::size_t chars = 0; pos < utf8.size() && chars < kShownChars; ++chars) {
        char32_t c = 0;
        const std::size_t n = DecodeUtf8(utf8, pos, c);
        pos += n ? n : 1;
    }
    return std::string(utf8.substr(0, pos)) + (pos < utf8.size() ? "..." : "");
}

std::string Where(const BankReport &report, std::int32_t ordinal)
{
    std::string where = "question " + std::to_string(ordinal + 1) + " (section " +
                        std::to_string(report.SectionOf(ordinal));
    const auto q = static_cast<std::size_t>(ordinal);
    if (q < report.sourceLines.size()) {
        where += ", " + report.sourceName + " line " + std::to_string(report.sourceLines[q]) +
                 ": \"" + report.sourceTextStarts[q] + "\"";
    }
    return where + ")";
}

template<typename T, typename Describe>
void PrintList(std::ostream &out, const std::string &title, const std::vector<T> &items,
               Describe describe)
{
    out << title << ": ";
    if (items.empty()) {
        out << "none\n";
        return;
    }
    out << items.size() << "\n";
    for (std::size_t i = 0; i < items.size() && i < kListed; ++i)
        out << "  " << describe(items[i]) << "\n";
    if (items.size() > kListed)
        out << "  ... and " << items.size() - kListed << " more\n";
}

// Reads both files the way the program does, before its loader sees them, so that what is wrong
// with them is said in a teacher's words.
void ScanBankFiles(const std::string &questionFile, const std::string &answerListFile,
                   BankReport &report)
{
    try {
        ScanQuestionFile(questionFile, report);
    } catch (const InOutError &error) {
        throw ToolError("cannot read " + questionFile + ": " + error.message());
    }
    try {
        report.answerListSaving =
            AnswerListSaving(ReadWholeFile(answerListFile, limits::kAnswerListBytes));
    } catch (const ToolError &) {
        // The program's reader says in its own words why it cannot be read.
    }
    try {
        ScanAnswerList(answerListFile, report);
    } catch (const InOutError &error) {
        throw ToolError("cannot read " + answerListFile + ": " + error.message());
    }
}

// Each class band's tiers, the pools they draw from and the largest test the bank serves it.
void DescribeClassBands(const TTest &test, BankReport &report)
{
    for (int level = 1; level <= ClassBands::kLevels; ++level) {
        ClassBandFigures &figures = report.bands[static_cast<std::size_t>(level - 1)];
        figures.band = ClassBands::Name(level);
        figures.tiers = ClassBands::TiersOf(level);
        for (int tier = 1; tier <= figures.tiers; ++tier) {
            const int pool = ClassBands::PoolForTier(level, tier);
            figures.pool[static_cast<std::size_t>(tier - 1)] = pool;
            figures.tierSize[static_cast<std::size_t>(tier - 1)] = test.poolSize(pool);
        }
        figures.largestTest = test.LargestTest(level);
    }
}

// Texts are told apart by a hash first, so that only texts that may be equal are kept side by
// side: a text's hash and its question's ordinal.
using TextHash = std::pair<std::size_t, std::int32_t>;

// Goes through the questions the file holds: notes those with an empty text and those whose
// answer number lies outside the answer list, and returns the hashes of the other texts.
std::vector<TextHash> ScanQuestions(const TTest &test, BankReport &report)
{
    const QuestionFile &file = test.questionFile();
    std::vector<TextHash> byHash;
    byHash.reserve(static_cast<std::size_t>(report.questionsInFile));
    std::string text;
    file.ForEachQuestion([&](std::int32_t q, std::string_view stored, std::string_view) {
        text.resize(stored.size());
        QuestionFile::DescrambleInto(stored.data(), stored.size(), QuestionFile::TextShift(q),
                                     text.data());
        if (text.find_first_not_of(' ') == std::string::npos)
            report.emptyTexts.push_back(q);
        else
            byHash.emplace_back(std::hash<std::string>()(text), q);
        const std::int32_t answer = file.Answer(q);
        const bool inList = answer >= 1 && answer <= report.answerListCount;
        if (!inList)
            report.answersOutside.emplace_back(q, answer);
        if (report.keyWanted) {
            report.key.push_back(
                {answer, inList,
                 inList ? Cp1251ToUtf8(test.answerListEntry(answer - 1)) : std::string(),
                 Start(Cp1251ToUtf8(text))});
        }
    });
    return byHash;
}

// Pairs each repeated text with the first question of its kind.
void FindDuplicates(const QuestionFile &file, std::vector<TextHash> &byHash, BankReport &report)
{
    // Equal texts end up side by side.
    std::sort(byHash.begin(), byHash.end());
    std::vector<std::pair<std::string, std::int32_t>> byText;
    for (std::size_t run = 0; run < byHash.size();) {
        std::size_t end = run + 1;
        while (end < byHash.size() && byHash[end].first == byHash[run].first)
            ++end;
        byText.clear();
        for (std::size_t i = run; end - run > 1 && i < end; ++i)
            byText.emplace_back(file.Text(byHash[i].second), byHash[i].second);
        std::sort(byText.begin(), byText.end());
        std::size_t first = 0;
        for (std::size_t i = 1; i < byText.size(); ++i) {
            if (byText[i].first != byText[first].first) {
                first = i;
                continue;
            }
            report.duplicates.emplace_back(byText[i].second, byText[first].second);
        }
        run = end;
    }
    std::sort(report.duplicates.begin(), report.duplicates.end());
}

// The section counts and the answer list's count, with what is wrong with how the files end or
// are saved. Returns the problems found.
std::size_t PrintFileFigures(const BankReport &report, std::ostream &out)
{
    std::size_t problems = 0;
    if (!report.sourceMismatch.empty()) {
        out << report.sourceMismatch << "; questions are named by their place in the file.\n";
        ++problems;
    }
    out << "Sections 1 to 6:";
    for (auto count : report.sectionCounts)
        out << " " << count;
    out << " (" << Questions(report.totalCount) << ")\n";
    if (report.textAfterLastQuestion) {
        out << "The question file goes on after its last question; the program ignores the rest "
               "(are the section counts too small?).\n";
        ++problems;
    }
    out << "Answer list: " << report.answerListCount << " entries\n";
    if (report.linesAfterAnswers > 0) {
        out << report.linesAfterAnswers
            << (report.linesAfterAnswers == 1 ? " line follows" : " lines follow")
            << " the answer list's last entry; the program does not read "
            << (report.linesAfterAnswers == 1 ? "it" : "them")
            << " (is the count at its top too small?).\n";
        ++problems;
    }
    if (!report.shiftingFirstEntry.empty()) {
        out << report.shiftingFirstEntry << "\n";
        ++problems;
    }
    if (!report.answerListSaving.empty()) {
        out << "The answer list is not saved in the program's form:\n";
        for (const std::string &note : report.answerListSaving)
            out << "  " << note << "\n";
        ++problems;
    }
    return problems;
}

// What each class band's tiers draw from and the largest test it can serve. Returns the class
// bands that can serve none.
std::size_t PrintClassBands(const BankReport &report, std::ostream &out)
{
    std::size_t problems = 0;
    for (const ClassBandFigures &figures : report.bands) {
        out << "Class band " << figures.band << ": largest test " << Questions(figures.largestTest)
            << "\n";
        for (int t = 0; t < figures.tiers; ++t) {
            const auto i = static_cast<std::size_t>(t);
            out << "  tier " << t + 1 << " draws from " << Questions(figures.tierSize[i]) << " ("
                << PoolSections(figures.pool[i]) << ")\n";
        }
        if (figures.largestTest == 0) {
            out << "  This class band cannot serve any test.\n";
            ++problems;
        }
    }
    return problems;
}

// The questions and entries that are wrong, each list cut short. Returns how many there are.
std::size_t PrintQuestionLists(const BankReport &report, std::ostream &out)
{
    const auto where = [&](std::int32_t q) {
        return Where(report, q);
    };
    PrintList(out, "Questions with an empty text", report.emptyTexts, where);
    PrintList(out,
              "Answer numbers outside the answer list (1 to " +
                  std::to_string(report.answerListCount) + ")",
              report.answersOutside, [&](const std::pair<std::int32_t, std::int32_t> &pair) {
                  return where(pair.first) + ": answer " + std::to_string(pair.second);
              });
    PrintList(out, "Empty answer-list entries", report.emptyAnswers,
              [](std::int32_t n) { return "entry " + std::to_string(n); });
    PrintList(out, "Answer-list entries a spreadsheet may have changed", report.reformattedAnswers,
              [](const BankReport::Reformatted &entry) {
                  return "entry " + std::to_string(entry.number) + " \"" + entry.text +
                         "\": " + entry.why + " (format the column as Text before typing)";
              });
    PrintList(out, "Duplicate texts", report.duplicates,
              [&](const std::pair<std::int32_t, std::int32_t> &pair) {
                  return where(pair.first) + " repeats " + where(pair.second);
              });
    return report.emptyTexts.size() + report.answersOutside.size() + report.emptyAnswers.size() +
           report.reformattedAnswers.size() + report.duplicates.size();
}

// Each question with its right answer, in file order, every one of them.
void PrintKey(const BankReport &report, std::ostream &out)
{
    out << "Answer key (question, section, answer number, the answer, the question):\n";
    for (std::size_t q = 0; q < report.key.size(); ++q) {
        const BankReport::KeyEntry &entry = report.key[q];
        const auto ordinal = static_cast<std::int32_t>(q);
        out << "  " << q + 1 << ", section " << report.SectionOf(ordinal);
        if (q < report.sourceLines.size())
            out << ", " << report.sourceName << " line " << report.sourceLines[q];
        out << ", answer " << entry.answer << " ";
        if (entry.inList)
            out << "\"" << Start(entry.answerText) << "\"";
        else
            out << "(not in the answer list)";
        out << ": " << entry.questionStart << "\n";
    }
}

// Whether every class band can serve a test of `questionCount` questions. Returns the class
// bands that cannot.
std::size_t PrintTestLength(const BankReport &report, std::int32_t questionCount, std::ostream &out)
{
    std::size_t problems = 0;
    out << "A test of " << Questions(questionCount) << ": ";
    std::string tooSmall;
    for (const ClassBandFigures &figures : report.bands) {
        if (questionCount <= figures.largestTest)
            continue;
        tooSmall += (tooSmall.empty() ? "" : ", ") + figures.band + " (largest test " +
                    std::to_string(figures.largestTest) + ")";
        ++problems;
    }
    if (tooSmall.empty())
        out << "every class band can serve it\n";
    else
        out << "too long for class band " << tooSmall << "\n";
    return problems;
}

} // namespace

std::vector<std::string> AnswerListSaving(std::string_view bytes)
{
    std::vector<std::string> notes;
    const std::string_view text = bytes.substr(0, bytes.find('\x1a'));
    if (text.starts_with("\xEF\xBB\xBF")) {
        notes.push_back("It begins with a UTF-8 byte order mark (bytes EF BB BF), which the "
                        "program reads as text before the count.");
    }
    bool loneLf = false;
    for (std::size_t i = text.find('\n'); i != std::string_view::npos && !loneLf;
         i = text.find('\n', i + 1))
        loneLf = i == 0 || text[i - 1] != '\r';
    if (loneLf) {
        notes.push_back("Its lines end with LF alone: the program ends a line only at CR or CR "
                        "LF, so to it those lines are one.");
    }
    if (HasEightBit(text) && IsValidUtf8(text)) {
        std::string_view sample = text.substr(text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
        std::size_t at = 0;
        while (at < sample.size() && static_cast<unsigned char>(sample[at]) < 0x80)
            ++at;
        const std::size_t lineStart = sample.find_last_of("\r\n", at);
        sample = sample.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1);
        sample = sample.substr(0, sample.find_first_of("\r\n"));
        notes.push_back("It looks like UTF-8: the program reads Windows-1251 and would show \"" +
                        Start(sample) + "\" as \"" + Start(Cp1251ToUtf8(sample)) + "\".");
    }
    if (!notes.empty()) {
        notes.push_back("Save it as Windows-1251 with CR LF line ends, or write it from a plain "
                        "list with \"tavelin-bank answers\".");
    }
    return notes;
}

int BankReport::SectionOf(std::int32_t ordinal) const
{
    std::int64_t end = 0;
    for (int s = 0; s < 6; ++s) {
        end += sectionCounts[static_cast<std::size_t>(s)];
        if (ordinal < end)
            return s + 1;
    }
    return 6;
}

BankReport BankChecker::Check(const std::string &questionFile, const std::string &answerListFile,
                              bool withKey)
{
    BankReport report;
    report.keyWanted = withKey;
    ScanBankFiles(questionFile, answerListFile, report);

    // The program's own loader; it never draws here, so any random source will do.
    SeededRandomSource random(0);
    std::optional<TTest> bank;
    try {
        bank.emplace(questionFile, answerListFile, random);
    } catch (const Error &error) {
        throw ToolError("cannot load the bank: " + std::string(error.what()));
    }
    const TTest &test = *bank;

    report.totalCount = test.totalCount();
    report.answerListCount = test.answerListCount();
    DescribeClassBands(test, report);

    // Only the questions and entries the files hold: counts far beyond them are reported once,
    // not as millions of empty questions.
    std::vector<TextHash> byHash = ScanQuestions(test, report);
    for (std::int32_t i = 0; i < report.answersInFile; ++i) {
        const std::string_view entry = test.answerListEntry(i);
        if (entry.find_first_not_of(' ') == std::string_view::npos)
            report.emptyAnswers.push_back(i + 1);
        if (std::string why = SpreadsheetReformatting(entry); !why.empty())
            report.reformattedAnswers.push_back({i + 1, Cp1251ToUtf8(entry), std::move(why)});
    }
    if (report.answersInFile > 0) {
        const std::string_view first = test.answerListEntry(0);
        const auto entries = static_cast<std::size_t>(report.answersInFile);
        const auto entry = [&](std::size_t i) {
            return test.answerListEntry(static_cast<std::int32_t>(i));
        };
        switch (FirstEntryShifts(entry, entries)) {
        case ShiftingFirstEntry::CountLine:
            report.shiftingFirstEntry =
                "Entry 1, \"" + Cp1251ToUtf8(first) +
                "\", counts the entries after it: the list looks packed from an answer list, "
                "its count line taken for answer 1, so every answer number points one entry too "
                "early.";
            break;
        case ShiftingFirstEntry::Heading:
            report.shiftingFirstEntry = "Entry 1, \"" + Cp1251ToUtf8(first) +
                                        "\", looks like a heading: every answer number points "
                                        "one entry too early.";
            break;
        case ShiftingFirstEntry::None:
            break;
        }
    }
    FindDuplicates(test.questionFile(), byHash, report);
    return report;
}

void BankChecker::AttachSource(BankReport &report, const std::string &questionFile,
                               const std::string &sourcePath)
{
    BankSource source;
    SourceProblems problems;
    if (!source.Parse(ReadWholeFile(sourcePath), SourceEncoding::Detect, problems)) {
        const SourceProblem &first = problems.shown.front();
        throw ToolError(sourcePath +
                        (first.line ? ", line " + std::to_string(first.line) + ", column " +
                                          std::to_string(first.column)
                                    : std::string()) +
                        ": " + first.message + " (pack tells every mistake)");
    }
    const QuestionFile file(questionFile);
    const std::vector<BankSource::Placed> placed = source.QuestionsInFileOrder();
    if (source.sectionCounts() != file.sectionCounts()) {
        report.sourceMismatch = sourcePath + " does not give " + questionFile +
                                ": their section counts differ (pack it again?)";
        return;
    }
    for (std::size_t q = 0; q < placed.size(); ++q) {
        const auto ordinal = static_cast<std::int32_t>(q);
        if (q >= static_cast<std::size_t>(file.questionsInFile()) ||
            placed[q].text != file.Text(ordinal) ||
            std::to_string(placed[q].answer) !=
                QuestionFile::Descramble(file.StoredAnswer(ordinal),
                                         QuestionFile::AnswerShift(ordinal))) {
            report.sourceMismatch = sourcePath + " does not give " + questionFile + ": line " +
                                    std::to_string(placed[q].line) + " differs from question " +
                                    std::to_string(q + 1) + " (pack it again?)";
            return;
        }
    }
    report.sourceName = sourcePath;
    for (const BankSource::Placed &question : placed) {
        report.sourceLines.push_back(question.line);
        report.sourceTextStarts.push_back(Start(Cp1251ToUtf8(question.text)));
    }
}

ExitCode BankChecker::Print(const BankReport &report, std::optional<std::int32_t> questionCount,
                            std::ostream &out)
{
    std::size_t problems = PrintFileFigures(report, out);
    problems += PrintClassBands(report, out);
    if (report.keyWanted)
        PrintKey(report, out);
    problems += PrintQuestionLists(report, out);
    if (questionCount)
        problems += PrintTestLength(report, *questionCount, out);

    if (problems == 0) {
        out << "No problems found.\n";
        return ExitCode::Fine;
    }
    out << problems << (problems == 1 ? " problem" : " problems") << " found.\n";
    return ExitCode::Problems;
}

} // namespace tavelin::tools
