/*
 * Runs the command-line tool tavelin-bank through ToolRun with a list of arguments and checks its
 * exit code, standard output, standard error and the files it leaves in a temporary folder. The
 * expected codes follow one scheme: 0 for work done with nothing to report, 1 for work done with
 * findings, 2 for a refusal or failure. BankFixture supplies question files to read and the bytes
 * that pack should write. Messages are expected in English except in the two tests that hold a
 * LanguageScope for Russian.
 */
#include "bankfixture.h"
#include "cp1251.h"
#include "languagescope.h"
#include "tempdir.h"
#include "toolrun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace tavelin::tools {
namespace {

using testsupport::BankFixture;
using testsupport::FixtureQuestion;
using testsupport::TempDir;

// Lists the names directly inside the folder. They are sorted because directory_iterator promises
// no order; tests compare the list with the files they know of, so a leftover working file would
// show.
std::vector<std::string> FilesIn(const TempDir &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Moves on by one character after a hit, so overlapping hits count: "aa" is found twice in "aaa".
// The signed result matches what std::count returns, so the two can be compared directly.
std::ptrdiff_t CountOf(const std::string &text, const std::string &part)
{
    std::ptrdiff_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

bool Has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(BankTool, HelpNamesEveryCommand)
{
    // The last list asks for help in the middle of a pack command that lacks its -o; help must win
    // over the complaint about that. The first element spells out its type because a bare braced
    // list gives the loop nothing to deduce one from.
    for (const auto &args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"help"}, {"pack", "x", "--help"}}) {
        const ToolRun run = ToolRun::Bank(args);
        EXPECT_EQ(run.code, 0);
        for (const char *part :
             {"tavelin-bank pack SOURCE -o QUESTIONFILE", "tavelin-bank unpack QUESTIONFILE",
              "tavelin-bank check", "--count N", "Exit status"})
            EXPECT_TRUE(Has(run.out, part)) << part;
        EXPECT_TRUE(run.err.empty());
    }
}

// A teacher whose desktop is in Russian reads the help in Russian, with the command lines, the
// commands' tags and the options as they are typed.
TEST(BankToolInRussian, Help)
{
    // A named object, so it lives to the end of the test and covers the run below.
    const i18n::LanguageScope russian("ru");
    const ToolRun run = ToolRun::Bank({"--help"});
    EXPECT_EQ(run.code, 0);
    // The parts include line breaks and indents, so they check the layout as well as the words.
    // Command names, SOURCE and the options must stay untranslated.
    for (const char *part : {
             "tavelin-bank - сборка, разбор и проверка банков вопросов Tavelin\n\nИспользование:\n"
             "  tavelin-bank pack SOURCE -o QUESTIONFILE [--encoding utf-8|windows-1251]\n",
             "\nИсходный файл:\n",
             "\nКоманды:\n  pack SOURCE -o QUESTIONFILE\n      Собирает файл вопросов.",
             "\n  check-log RESULTSLOG\n      Сообщает, можно ли сейчас сделать запись в журнал",
             "\nПараметры:\n  -o FILE\n",
             "\nКод завершения:\n  0\n      Работа выполнена, сообщать не о чем.\n",
             "\nПример:\n",
             "  tavelin-bank check questions.txt answers.txt --count 10 --source bank.tsv\n",
             "\nСм. также: tavelin(1), tavelin-results(1)\n",
         })
        EXPECT_TRUE(Has(run.out, part)) << part << "\n" << run.out;
    for (const char *english : {"Commands:", "Exit status", "Builds the question file"})
        EXPECT_FALSE(Has(run.out, english)) << english;
}

// Messages in Russian: a mistake named by its file, line and column, counts with the noun in the
// form the number asks for, a refusal with its reason.
TEST(BankToolInRussian, Messages)
{
    TempDir dir;
    const std::string mistakes =
        dir.Write("bank.tsv", "1\t1\tfine\n7\t1\tbad section\n1\tx\tbad\n");
    const std::string bank = dir.Write("good.tsv", "2\t1\tВторой\n1\t3\tПервый\n");
    const std::string answers = dir.Write("answers.tsv", "один\nдва\nтри\nчетыре\nпять\n");
    const std::string gap = dir.Write("gap.tsv", "один\n\nтри\n");
    const std::string questions = dir.File("questions.txt");
    const std::string answerList = dir.File("answers.txt");
    const std::string missing = dir.File("missing.txt");
    struct Row {
        std::vector<std::string> args;
        int code;
        std::string out;
        std::string err;
    };
    // The whole output is compared, not parts of it. The counts cover the three Russian noun
    // forms: 1 ошибка, 2 ошибки and 2 вопроса, 5 ответов. The rows run in order in one folder: the
    // first pack is refused and must say that the file was not written, the later one writes that
    // same file.
    const Row rows[] = {
        {{"pack", mistakes, "-o", questions},
         2,
         "",
         mistakes + ", строка 2, столбец 1: раздел должен быть числом от 1 до 6, а не \"7\"\n" +
             mistakes +
             ", строка 3, столбец 3: номер ответа должен быть целым числом не меньше 1, а не "
             "\"x\"\n"
             "tavelin-bank: 2 ошибки в " +
             mistakes + "; файл " + questions + " не записан\n"},
        {{"answers", gap, "-o", answerList},
         2,
         "",
         gap +
             ", строка 2, столбец 1: пустая строка перед последним ответом: каждая строка — это "
             "ответ, и его номер — её место в списке, поэтому ответы после неё сдвинулись бы на "
             "один\n"
             "tavelin-bank: 1 ошибка в " +
             gap + "; файл " + answerList + " не записан\n"},
        {{"pack", bank, "-o", questions},
         0,
         "Записан файл " + questions +
             ": 2 вопроса, в разделах с 1 по 6: 1 1 0 0 0 0 (исходный файл прочитан как UTF-8)\n",
         ""},
        {{"answers", answers, "-o", answerList},
         0,
         "Записан файл " + answerList + ": 5 ответов (исходный файл прочитан как UTF-8)\n",
         ""},
        {{"unpack", missing},
         2,
         "",
         "tavelin-bank: не удаётся прочитать " + missing + ": Файл не найден\n"},
        {{"pack", bank, "-o", questions, "--encoding", "koi8-r"},
         2,
         "",
         "tavelin-bank: неизвестная кодировка «koi8-r»: укажите utf-8 или windows-1251\n"
         "Справка: tavelin-bank --help\n"},
    };
    const i18n::LanguageScope russian("ru");
    for (const Row &row : rows) {
        const ToolRun run = ToolRun::Bank(row.args);
        EXPECT_EQ(run.code, row.code) << row.err;
        EXPECT_EQ(run.out, row.out);
        EXPECT_EQ(run.err, row.err);
    }
}

// The manual pages and the package name the version both tools print; options after it are
// not looked at.
TEST(BankTool, BothToolsTellTheirVersion)
{
    // regex_match has to match the whole output, so it must be a single line with its line feed
    // and nothing before or after it.
    const std::regex versionLine(R"((tavelin-bank|tavelin-results) \d+\.\d+\.\d+\n)");
    for (const ToolRun &run :
         {ToolRun::Bank({"--version"}), ToolRun::Bank({"pack", "--version"}),
          ToolRun::Results({"--version"}), ToolRun::Results({"x", "--version"})}) {
        EXPECT_EQ(run.code, 0);
        EXPECT_TRUE(std::regex_match(run.out, versionLine)) << run.out;
        EXPECT_TRUE(run.err.empty()) << run.err;
    }
    // Drops "tavelin-bank " (13 characters) and "tavelin-results " (16), leaving the version and
    // line feed, which must be the same for both tools.
    EXPECT_EQ(ToolRun::Bank({"--version"}).out.substr(13),
              ToolRun::Results({"--version"}).out.substr(16));
}

TEST(BankTool, CommandLineMistakes)
{
    struct Row {
        std::vector<std::string> args;
        const char *says;
    };
    // No files are made for these names, so each complaint has to come from the arguments alone.
    // An option's value is tried both as a separate argument and after an equals sign.
    const Row rows[] = {
        {{}, "say what to do"},
        {{"bake", "x"}, "unknown command \"bake\""},
        {{"pack", "src.tsv"}, "pack needs the question file to write"},
        {{"pack", "src.tsv", "-o"}, "the option -o needs a value"},
        {{"pack", "a", "b", "-o", "q"}, "usage: tavelin-bank pack"},
        {{"pack", "src.tsv", "-o", "q", "-o", "r"}, "the option -o is given twice"},
        {{"pack", "src.tsv", "-o", "q", "--encoding", "koi8-r"}, "unknown encoding \"koi8-r\""},
        {{"pack", "src.tsv", "-o", "q", "--count", "3"}, "--count does not go with pack"},
        {{"pack", "src.tsv", "-o", "q", "--verbose"}, "unknown option --verbose"},
        {{"unpack"}, "usage: tavelin-bank unpack"},
        {{"check", "q.txt"}, "usage: tavelin-bank check"},
        {{"check", "q.txt", "a.txt", "--count", "0"}, "not \"0\""},
        {{"check", "q.txt", "a.txt", "--count=ten"}, "not \"ten\""},
        {{"check", "q.txt", "a.txt", "-o", "x"}, "-o does not go with check"},
    };
    for (const Row &row : rows) {
        const ToolRun run = ToolRun::Bank(row.args);
        EXPECT_EQ(run.code, 2) << row.says;
        EXPECT_TRUE(Has(run.err, row.says)) << run.err;
        EXPECT_TRUE(Has(run.err, "Try: tavelin-bank --help")) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

TEST(BankTool, PackWritesTheQuestionFile)
{
    TempDir dir;
    const std::string source = dir.Write("bank.tsv", "2\t1\tВторой\n1\t3\tПервый\n");
    // The target already exists with other content, so the test also shows that a successful pack
    // replaces it.
    const std::string target = dir.Write("questions.txt", "old bank");
    const ToolRun run = ToolRun::Bank({"pack", source, "-o", target});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "2 questions, sections 1 to 6: 1 1 0 0 0 0 (source read as UTF-8)"))
        << run.out;

    // sections[0] is section 1. The source lists section 2 first, so the comparison also checks
    // that pack sorts the questions by section.
    BankFixture expected;
    expected.sections[0] = {{*Utf8ToCp1251("Первый"), "3"}};
    expected.sections[1] = {{*Utf8ToCp1251("Второй"), "1"}};
    EXPECT_EQ(dir.Read("questions.txt"), expected.QuestionFile());
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"bank.tsv", "questions.txt"}));
}

// Both mistakes must be reported in one run, and they stop the write altogether: the good first
// line is not packed, the old target keeps its content and no extra file appears.
TEST(BankTool, PackWithMistakesWritesNothing)
{
    TempDir dir;
    const std::string source = dir.Write("bank.tsv", "1\t1\tfine\n7\t1\tbad section\n1\tx\tbad\n");
    const std::string target = dir.Write("questions.txt", "old bank");
    const ToolRun run = ToolRun::Bank({"pack", source, "-o", target});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(Has(run.err, source + ", line 2, column 1: the section must be")) << run.err;
    EXPECT_TRUE(Has(run.err, source + ", line 3, column 3: the answer number must be")) << run.err;
    EXPECT_TRUE(Has(run.err, "2 mistakes in " + source + "; " + target + " was not written"))
        << run.err;
    EXPECT_EQ(dir.Read("questions.txt"), "old bank");
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"bank.tsv", "questions.txt"}));
}

// Four refusals in one folder: the target is the source itself, lies in a folder that does not
// exist, is a folder, or the source is missing. The closing list shows that none of them left a
// file or created the missing folder.
TEST(BankTool, PackRefusesWhatWouldLoseAFile)
{
    TempDir dir;
    const std::string source = dir.Write("bank.tsv", "1\t1\tfine\n");

    ToolRun run = ToolRun::Bank({"pack", source, "-o", source});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(Has(run.err, "must not replace its own source")) << run.err;
    EXPECT_EQ(dir.Read("bank.tsv"), "1\t1\tfine\n");

    run = ToolRun::Bank({"pack", source, "-o", dir.File("no/such/folder/q.txt")});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(Has(run.err, "cannot write")) << run.err;

    run = ToolRun::Bank({"pack", source, "-o", dir.path()});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(Has(run.err, "cannot write")) << run.err;

    run = ToolRun::Bank({"pack", dir.File("missing.tsv"), "-o", dir.File("q.txt")});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(Has(run.err, "cannot open " + dir.File("missing.tsv"))) << run.err;
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"bank.tsv"}));
}

TEST(BankTool, UnpackToStandardOutputOrAFile)
{
    TempDir dir;
    BankFixture bank;
    // The places in sections count from 0, so these are sections 1 and 6; the four empty sections
    // between them must not disturb the numbering in the unpacked source.
    bank.sections[0] = {{*Utf8ToCp1251("Ёлка №1"), "2"}};
    bank.sections[5] = {{"last", "12"}};
    const std::string questions = dir.Write("questions.txt", bank.QuestionFile());
    const std::string source = "1\t2\tЁлка №1\n6\t12\tlast\n";

    ToolRun run = ToolRun::Bank({"unpack", questions});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, source);

    run = ToolRun::Bank({"unpack", questions, "--encoding", "windows-1251"});
    EXPECT_EQ(run.out, *Utf8ToCp1251(source));

    run = ToolRun::Bank({"unpack", questions, "-o", dir.File("bank.tsv")});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(dir.Read("bank.tsv"), source);

    // Packs the file that unpack just wrote; the bytes must equal the question file the test began
    // with.
    run = ToolRun::Bank({"pack", dir.File("bank.tsv"), "-o", dir.File("again.txt")});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(dir.Read("again.txt"), bank.QuestionFile());

    // Unpacking onto the input is refused, and the question file must still be whole afterwards.
    run = ToolRun::Bank({"unpack", questions, "-o", questions});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(dir.Read("questions.txt"), bank.QuestionFile());
}

TEST(BankTool, UnpackReportsWhatTheProgramReadsDifferently)
{
    struct Row {
        const char *name;
        BankFixture bank;
        std::string after; // bytes after the questions
        std::string source;
        std::vector<std::string> notes;
    };
    // Builds a bank with questions in section 1 alone. A counts line is passed just where it has
    // to disagree with the questions that follow it.
    const auto oneSection = [](std::vector<FixtureQuestion> questions, std::string counts = "") {
        BankFixture bank;
        bank.sections[0] = std::move(questions);
        bank.countsLine = std::move(counts);
        return bank;
    };
    // Unpack gives answer lines back exactly as stored, even those pack would refuse, and adds a
    // note with the number the program reads: "$A" as 10, an empty line as 0. The counts "2 1 0 0
    // 0 0" announce 3 questions where the file holds 1; "1 0 0 0 0 0" announces 1 where it holds
    // 2, and the second is left out. Blank lines at the end are no finding.
    const Row rows[] = {
        {"answers the program reads leniently",
         oneSection({{"a", "+3"}, {"b", " 3"}, {"c", "3x"}, {"d", "$A"}, {"e", ""}, {"f", "03"}}),
         "",
         "1\t+3\ta\n1\t 3\tb\n1\t3x\tc\n1\t$A\td\n1\t\te\n1\t03\tf\n",
         {"question 1 (section 1): the answer line \"+3\" is not a whole number of 1 or more "
          "(the program reads it as 3)",
          "question 2 (section 1): the answer line \" 3\"",
          "question 3 (section 1): the answer "
          "line \"3x\" is not a whole number of 1 or more (the program reads it as 3)",
          "(the program reads it as 10)", "(the program reads it as 0)",
          "question 6 (section 1): the answer line \"03\""}},
        {"a text pack refuses",
         oneSection({{"x\x7Fy", "1"}}),
         "",
         "1\t1\tx\x7Fy\n",
         {"question 1 (section 1): the text holds the control character U+007F, which pack "
          "refuses"}},
        {"a file that ends early",
         oneSection({{"a", "1"}}, "2 1 0 0 0 0"),
         "",
         "1\t1\ta\n",
         {"the file ends after 1 of the 3 questions its section counts announce"}},
        {"a file that goes on",
         oneSection({{"a", "1"}, {"b", "2"}}, "1 0 0 0 0 0"),
         "",
         "1\t1\ta\n",
         {"the file goes on after its last question"}},
        {"a file with blank lines at its end",
         oneSection({{"a", "1"}}),
         "\r\n  \r\n",
         "1\t1\ta\n",
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string path = dir.Write("q.txt", row.bank.QuestionFile() + row.after);
        const ToolRun run = ToolRun::Bank({"unpack", path});
        // Notes change the exit code to 1 but do not hold back the source, which is still written
        // to standard output.
        EXPECT_EQ(run.code, row.notes.empty() ? 0 : 1);
        EXPECT_EQ(run.out, row.source);
        // One line per note, each naming the file.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'),
                  static_cast<std::ptrdiff_t>(row.notes.size()))
            << run.err;
        // The file name must occur as often as there are lines, so a note without it would make
        // the two counts differ.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), CountOf(run.err, path + ": "))
            << run.err;
        for (const std::string &note : row.notes) {
            EXPECT_TRUE(Has(run.err, note)) << run.err;
        }
    }
}

TEST(BankTool, UnpackRefusesWhatIsNoQuestionFile)
{
    TempDir dir;
    // The first line must hold section counts: a comma after a number, a letter, and a negative
    // count in the last place each disqualify the file, and nothing may reach standard output.
    for (const std::string &bytes : {std::string("12, 1 1 1 1 1\r\n"), std::string("x\r\n"),
                                     std::string("1 1 1 1 1 -1\r\n")}) {
        const ToolRun run = ToolRun::Bank({"unpack", dir.Write("q.txt", bytes)});
        EXPECT_EQ(run.code, 2) << bytes;
        EXPECT_TRUE(Has(run.err, "is not a question file")) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
    const ToolRun run = ToolRun::Bank({"unpack", dir.File("missing.txt")});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(Has(run.err, "File not found")) << run.err;
}

TEST(BankTool, CheckExitCodes)
{
    TempDir dir;
    const std::string questions =
        dir.Write("q.txt", BankFixture::Numbered({2, 3, 4, 5, 6, 7}).QuestionFile());
    const std::string answers =
        dir.Write("a.txt", BankFixture::AnswerListFile({"1", "2", "3", "4", "5", "6", "7"}));
    const std::string fewAnswers = dir.Write("few.txt", BankFixture::AnswerListFile({"1", "2"}));
    struct Row {
        std::vector<std::string> args;
        int code;
        const char *says;
    };
    // The same questions pass with seven answers and fail with two, because some answer numbers
    // then lie outside the list. Problems found give 1; a file that cannot be read gives 2. The
    // question count is also given in both spellings, as a separate argument and after an equals
    // sign.
    const Row rows[] = {
        {{"check", questions, answers}, 0, "No problems found."},
        {{"check", questions, answers, "--count", "2"}, 0, "every class band can serve it"},
        {{"check", questions, answers, "--count=3"}, 1, "too long for class band 8-9"},
        {{"check", questions, fewAnswers}, 1, "Answer numbers outside the answer list (1 to 2)"},
        {{"check", questions, dir.File("none.txt")}, 2, "none.txt: File not found"},
    };
    for (const Row &row : rows) {
        const ToolRun run = ToolRun::Bank(row.args);
        EXPECT_EQ(run.code, row.code) << row.says;
        // The two streams are joined because a row does not say which one carries its text.
        EXPECT_TRUE(Has(run.out + run.err, row.says)) << run.out << run.err;
    }
}

} // namespace
} // namespace tavelin::tools
