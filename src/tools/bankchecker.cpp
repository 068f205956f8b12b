#include "bankchecker.h"

#include "answerlist.h"
#include "answersource.h"
#include "banksource.h"
#include "classbands.h"
#include "cp1251.h"
#include "fileio.h"
#include "questionfile.h"
#include "sizelimits.h"
#include "translation.h"
#include "ttest.h"
#include "workbooksource.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

namespace tavelin::tools {
namespace {

using i18n::Format;
using i18n::Tr;
using i18n::Trn;

constexpr std::size_t kListed = 20; // entries of each list shown before "... and N more"

// The sections a pool is made of, for the teacher's eyes: "section 1", "sections 2, 4". A
// label, not a count: "sections" whatever their number.
std::string PoolSections(int pool)
{
    const auto sections = ClassBands::PoolSections(pool);
    std::string numbers;
    for (std::size_t i = 0; i < sections.size(); ++i)
        numbers += (i ? ", " : "") + std::to_string(sections[i]);
    return Format(sections.size() == 1 ? Tr("section %1") : Tr("sections %1"), numbers);
}

std::string Questions(std::int64_t count)
{
    return Trn("%n question", "%n questions", static_cast<unsigned long long>(count));
}

// The run-time's message of a failed file operation, in the reader's language, without the file
// it names on a line of its own: one clause, for a sentence that names the file already.
std::string Reason(const InOutError &error)
{
    const std::string described = DescribeError(error);
    return described.substr(0, described.find('\n'));
}

// The sentences that tell how an answer list is saved, after a sentence that says what the
// program makes of it.
std::string WithSaving(std::string sentence, const BankReport &report)
{
    if (report.answerListSaving.empty())
        return sentence;
    sentence += ".";
    for (const std::string &saving : report.answerListSaving)
        sentence += " " + saving;
    return sentence;
}

// Reads the question file the way the program does, to see how many questions it really holds
// and whether anything follows them.
void ScanQuestionFile(const std::string &path, BankReport &report)
{
    const QuestionFile file(path);
    const auto promisesMore = [&](std::int64_t promised) {
        return ToolError(Format(Trn("%1 promises %n question but holds only %2: the program "
                                    "refuses it (are the section counts too large?)",
                                    "%1 promises %n questions but holds only %2: the program "
                                    "refuses it (are the section counts too large?)",
                                    static_cast<unsigned long long>(promised)),
                                path, file.questionsInFile()));
    };
    if (!file.countsValid() && file.promisedCount() >= 0)
        throw promisesMore(file.promisedCount());
    if (!file.countsValid()) {
        throw ToolError(Format(Tr("%1 is not a question file: it must begin with six section "
                                  "counts, whole numbers of 0 or more"),
                               path));
    }
    // The program refuses a bank that holds fewer questions than its counts promise.
    if (file.questionsInFile() < file.totalCount())
        throw promisesMore(file.totalCount());
    report.sectionCounts = file.sectionCounts();
    report.questionsInFile = file.questionsInFile();
    report.textAfterLastQuestion = file.textAfterLastQuestion();
}

// Reads the answer list's count and sees how many of its entries the file really holds, and
// whether text follows them.
void ScanAnswerList(const std::string &path, BankReport &report)
{
    // How the file is saved often explains what the program makes of it.
    const AnswerListFile file = AnswerListFile::Read(path, true);
    const auto promisesMore = [&](std::int64_t promised, std::int64_t present) {
        return ToolError(WithSaving(
            Format(Trn("%1 promises %n entry but holds only %2: the program refuses it (is the "
                       "count too large?)",
                       "%1 promises %n entries but holds only %2: the program refuses it (is the "
                       "count too large?)",
                       static_cast<unsigned long long>(promised)),
                   path, present),
            report));
    };
    if (!file.countValid && file.promisedBeyondRange >= 0)
        throw promisesMore(file.promisedBeyondRange, file.linesInFile);
    if (!file.countValid) {
        throw ToolError(WithSaving(Format(Tr("%1 is not an answer list: it must begin with the "
                                             "number of entries, a whole number of 0 or more"),
                                          path),
                                   report));
    }
    const auto present = static_cast<std::int32_t>(file.entries.size());
    // The program refuses an answer list without entries, or with fewer than its count says.
    if (file.promised == 0) {
        throw ToolError(WithSaving(
            Format(Tr("%1 has no entries: the program refuses an empty answer list"), path),
            report));
    }
    if (present < file.promised)
        throw promisesMore(file.promised, present);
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
    const auto q = static_cast<std::size_t>(ordinal);
    if (q < report.sourceLines.size()) {
        return Format(Tr("question %1 (section %2, %3 line %4: \"%5\")"), ordinal + 1,
                      report.SectionOf(ordinal), report.sourceName, report.sourceLines[q],
                      report.sourceTextStarts[q]);
    }
    return Format(Tr("question %1 (section %2)"), ordinal + 1, report.SectionOf(ordinal));
}

template<typename T, typename Describe>
void PrintList(std::ostream &out, const std::string &title, const std::vector<T> &items,
               Describe describe)
{
    if (items.empty()) {
        out << Format(Tr("%1: none"), title) << "\n";
        return;
    }
    out << title << ": " << items.size() << "\n";
    for (std::size_t i = 0; i < items.size() && i < kListed; ++i)
        out << "  " << describe(items[i]) << "\n";
    if (items.size() > kListed)
        out << "  " << Trn("... and %n more", "... and %n more", items.size() - kListed) << "\n";
}

// Reads both files the way the program does, before its loader sees them, so that what is wrong
// with them is said in a teacher's words.
void ScanBankFiles(const std::string &questionFile, const std::string &answerListFile,
                   BankReport &report)
{
    try {
        ScanQuestionFile(questionFile, report);
    } catch (const InOutError &error) {
        throw ToolError(Format(Tr("cannot read %1: %2"), questionFile, Reason(error)));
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
        throw ToolError(Format(Tr("cannot read %1: %2"), answerListFile, Reason(error)));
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
        out << Format(Tr("%1; questions are named by their place in the file."),
                      report.sourceMismatch)
            << "\n";
        ++problems;
    }
    std::string counts;
    for (auto count : report.sectionCounts)
        counts += (counts.empty() ? "" : " ") + std::to_string(count);
    out << Format(Tr("Sections 1 to 6: %1 (%2)"), counts, Questions(report.totalCount)) << "\n";
    if (report.textAfterLastQuestion) {
        out << Tr("The question file goes on after its last question; the program ignores the "
                  "rest (are the section counts too small?).")
            << "\n";
        ++problems;
    }
    out << Trn("Answer list: %n entry", "Answer list: %n entries",
               static_cast<unsigned long long>(report.answerListCount))
        << "\n";
    if (report.linesAfterAnswers > 0) {
        out << Trn("%n line follows the answer list's last entry; the program does not read it "
                   "(is the count at its top too small?).",
                   "%n lines follow the answer list's last entry; the program does not read them "
                   "(is the count at its top too small?).",
                   static_cast<unsigned long long>(report.linesAfterAnswers))
            << "\n";
        ++problems;
    }
    if (!report.shiftingFirstEntry.empty()) {
        out << report.shiftingFirstEntry << "\n";
        ++problems;
    }
    if (!report.answerListSaving.empty()) {
        out << Tr("The answer list is not saved in the program's form:") << "\n";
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
        out << Format(Tr("Class band %1: largest test %2"), figures.band,
                      Questions(figures.largestTest))
            << "\n";
        for (int t = 0; t < figures.tiers; ++t) {
            const auto i = static_cast<std::size_t>(t);
            out << "  "
                << Format(Tr("tier %1 draws from %2 (%3)"), t + 1, Questions(figures.tierSize[i]),
                          PoolSections(figures.pool[i]))
                << "\n";
        }
        if (figures.largestTest == 0) {
            out << "  " << Tr("This class band cannot serve any test.") << "\n";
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
    PrintList(out, Tr("Questions with an empty text"), report.emptyTexts, where);
    PrintList(
        out, Format(Tr("Answer numbers outside the answer list (1 to %1)"), report.answerListCount),
        report.answersOutside, [&](const std::pair<std::int32_t, std::int32_t> &pair) {
            return Format(Tr("%1: answer %2"), where(pair.first), pair.second);
        });
    PrintList(out, Tr("Empty answer-list entries"), report.emptyAnswers,
              [](std::int32_t n) { return Format(Tr("entry %1"), n); });
    PrintList(out, Tr("Answer-list entries a spreadsheet may have changed"),
              report.reformattedAnswers, [](const BankReport::Reformatted &entry) {
                  return Format(Tr("entry %1 \"%2\": %3 (format the column as Text before "
                                   "typing)"),
                                entry.number, entry.text, entry.why);
              });
    PrintList(out, Tr("Duplicate texts"), report.duplicates,
              [&](const std::pair<std::int32_t, std::int32_t> &pair) {
                  return Format(Tr("%1 repeats %2"), where(pair.first), where(pair.second));
              });
    return report.emptyTexts.size() + report.answersOutside.size() + report.emptyAnswers.size() +
           report.reformattedAnswers.size() + report.duplicates.size();
}

// Each question with its right answer, in file order, every one of them.
void PrintKey(const BankReport &report, std::ostream &out)
{
    out << Tr("Answer key (question, section, answer number, the answer, the question):") << "\n";
    for (std::size_t q = 0; q < report.key.size(); ++q) {
        const BankReport::KeyEntry &entry = report.key[q];
        const auto ordinal = static_cast<std::int32_t>(q);
        // The columns of the heading above, separated by commas.
        const std::string section =
            q < report.sourceLines.size()
                ? Format(Tr("section %1, %2 line %3"), report.SectionOf(ordinal), report.sourceName,
                         report.sourceLines[q])
                : Format(Tr("section %1"), report.SectionOf(ordinal));
        const std::string answer =
            entry.inList ? Format(Tr("answer %1 \"%2\""), entry.answer, Start(entry.answerText))
                         : Format(Tr("answer %1 (not in the answer list)"), entry.answer);
        out << "  " << q + 1 << ", " << section << ", " << answer << ": " << entry.questionStart
            << "\n";
    }
}

// Whether every class band can serve a test of `questionCount` questions. Returns the class
// bands that cannot.
std::size_t PrintTestLength(const BankReport &report, std::int32_t questionCount, std::ostream &out)
{
    std::size_t problems = 0;
    std::string tooSmall;
    for (const ClassBandFigures &figures : report.bands) {
        if (questionCount <= figures.largestTest)
            continue;
        tooSmall += (tooSmall.empty() ? "" : ", ") +
                    Format(Trn("%1 (largest test %n)", "%1 (largest test %n)",
                               static_cast<unsigned long long>(figures.largestTest)),
                           figures.band);
        ++problems;
    }
    const auto length = static_cast<unsigned long long>(questionCount);
    if (tooSmall.empty()) {
        out << Trn("A test of %n question: every class band can serve it",
                   "A test of %n questions: every class band can serve it", length);
    } else {
        out << Format(Trn("A test of %n question: too long for class band %1",
                          "A test of %n questions: too long for class band %1", length),
                      tooSmall);
    }
    out << "\n";
    return problems;
}

} // namespace

std::vector<std::string> AnswerListSaving(std::string_view bytes)
{
    std::vector<std::string> notes;
    const std::string_view text = bytes.substr(0, bytes.find('\x1a'));
    if (text.starts_with("\xEF\xBB\xBF")) {
        notes.push_back(Tr("It begins with a UTF-8 byte order mark (bytes EF BB BF), which the "
                           "program reads as text before the count."));
    }
    bool loneLf = false;
    for (std::size_t i = text.find('\n'); i != std::string_view::npos && !loneLf;
         i = text.find('\n', i + 1))
        loneLf = i == 0 || text[i - 1] != '\r';
    if (loneLf) {
        notes.push_back(Tr("Its lines end with LF alone: the program ends a line only at CR or CR "
                           "LF, so to it those lines are one."));
    }
    if (HasEightBit(text) && IsValidUtf8(text)) {
        std::string_view sample = text.substr(text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
        std::size_t at = 0;
        while (at < sample.size() && static_cast<unsigned char>(sample[at]) < 0x80)
            ++at;
        const std::size_t lineStart = sample.find_last_of("\r\n", at);
        sample = sample.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1);
        sample = sample.substr(0, sample.find_first_of("\r\n"));
        notes.push_back(Format(Tr("It looks like UTF-8: the program reads Windows-1251 and would "
                                  "show \"%1\" as \"%2\"."),
                               Start(sample), Start(Cp1251ToUtf8(sample))));
    }
    if (!notes.empty()) {
        notes.push_back(Tr("Save it as Windows-1251 with CR LF line ends, or write it from a "
                           "plain list with \"tavelin-bank answers\"."));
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
        throw ToolError(Format(Tr("cannot load the bank: %1"), DescribeError(error)));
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
            report.shiftingFirstEntry = Format(
                Tr("Entry 1, \"%1\", counts the entries after it: the list looks packed from an "
                   "answer list, its count line taken for answer 1, so every answer number points "
                   "one entry too early."),
                Cp1251ToUtf8(first));
            break;
        case ShiftingFirstEntry::Heading:
            report.shiftingFirstEntry =
                Format(Tr("Entry 1, \"%1\", looks like a heading: every answer number points one "
                          "entry too early."),
                       Cp1251ToUtf8(first));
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
    if (!ParseBankSourceFile(source, sourcePath, SourceEncoding::Detect, problems)) {
        const SourceProblem &first = problems.shown.front();
        if (first.line) {
            throw ToolError(Format(Tr("%1, line %2, column %3: %4 (pack tells every mistake)"),
                                   sourcePath, first.line, first.column, first.message));
        }
        throw ToolError(Format(Tr("%1: %2 (pack tells every mistake)"), sourcePath, first.message));
    }
    const QuestionFile file(questionFile);
    const std::vector<BankSource::Placed> placed = source.QuestionsInFileOrder();
    if (source.sectionCounts() != file.sectionCounts()) {
        report.sourceMismatch =
            Format(Tr("%1 does not give %2: their section counts differ (pack it again?)"),
                   sourcePath, questionFile);
        return;
    }
    for (std::size_t q = 0; q < placed.size(); ++q) {
        const auto ordinal = static_cast<std::int32_t>(q);
        if (q >= static_cast<std::size_t>(file.questionsInFile()) ||
            placed[q].text != file.Text(ordinal) ||
            std::to_string(placed[q].answer) !=
                QuestionFile::Descramble(file.StoredAnswer(ordinal),
                                         QuestionFile::AnswerShift(ordinal))) {
            report.sourceMismatch =
                Format(Tr("%1 does not give %2: line %3 differs from question %4 (pack it again?)"),
                       sourcePath, questionFile, placed[q].line, q + 1);
            return;
        }
    }
    report.sourceName = sourcePath;
    for (const BankSource::Placed &question : placed) {
        report.sourceLines.push_back(question.line);
        report.sourceTextStarts.push_back(Start(Cp1251ToUtf8(question.text)));
    }
}

std::size_t BankChecker::PrintFindings(const BankReport &report,
                                       std::optional<std::int32_t> questionCount, std::ostream &out)
{
    std::size_t problems = PrintFileFigures(report, out);
    problems += PrintClassBands(report, out);
    if (report.keyWanted)
        PrintKey(report, out);
    problems += PrintQuestionLists(report, out);
    if (questionCount)
        problems += PrintTestLength(report, *questionCount, out);
    return problems;
}

ExitCode BankChecker::Print(const BankReport &report, std::optional<std::int32_t> questionCount,
                            std::ostream &out)
{
    const std::size_t problems = PrintFindings(report, questionCount, out);
    if (problems == 0) {
        out << Tr("No problems found.") << "\n";
        return ExitCode::Fine;
    }
    out << Trn("%n problem found.", "%n problems found.", problems) << "\n";
    return ExitCode::Problems;
}

} // namespace tavelin::tools
