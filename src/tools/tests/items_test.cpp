#include "bankfixture.h"
#include "itemsreport.h"
#include "itemstatistics.h"
#include "languagescope.h"
#include "tempdir.h"
#include "toolrun.h"
#include "ttest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavelin::tools {
namespace {

using testsupport::BankFixture;
using testsupport::TempDir;

// A bank of 5 questions in section 1 and one in each other section (question q has the key
// q % 7 + 1: 1.1 -> 1, 1.2 -> 2, 1.3 -> 3, 1.4 -> 4) and an answer list A1 to A7.
struct SmallBank {
    TempDir dir;
    std::string questions =
        dir.Write("questions.txt", BankFixture::Numbered({5, 1, 1, 1, 1, 1}).QuestionFile());
    std::string answers = dir.Write(
        "answers.txt", BankFixture::AnswerListFile({"A1", "A2", "A3", "A4", "A5", "A6", "A7"}));
    BankTexts texts{questions, answers};
};

// Six tests of 6-7 (one tier; the best possible score of 4 questions is 4) on the bank above,
// whose key of 1.2 is wrong: five pupils who got the other three right all chose 5 there, and
// the one who chose the key (2) got two of the others wrong. Then one test of 8-9 on another
// bank version, where 1.2 was answered right with 2.
std::string HandMadeLog(const std::string &fingerprint)
{
    std::string log = "\xEF\xBB\xBFtavelin-answers 1;head\r\n";
    for (int pupil = 1; pupil <= 5; ++pupil) {
        log += "1;15.12.2026;10:0" + std::to_string(pupil) + ":00;P" + std::to_string(pupil) +
               ";6-7;7A;4;3;" + fingerprint +
               ";4;1.1 t1 a1 + 10s;1.2 t1 a5 - 20s;1.3 t1 a3 + 30s;1.4 t1 a4 + 40s\r\n";
    }
    log += "1;15.12.2026;10:06:00;P6;6-7;7A;4;2;" + fingerprint +
           ";4;1.1 t1 a3 - 20s;1.2 t1 a2 + 40s;1.3 t1 a2 - 10s;1.4 t1 a4 + 0s\r\n";
    log += "1;15.12.2026;10:07:00;P7;8-9;8A;2;1;00000000000000bb;2;1.2 t1 a2 + 5s;"
           "2.1 t2 a7 - 9s\r\n";
    return log;
}

TEST(ItemStatistics, HandWorkedFiguresOfASmallLog)
{
    SmallBank bank;
    bank.dir.Write("tavelin-answers.csv", HandMadeLog(bank.texts.fingerprint()));
    ItemThresholds thresholds;
    thresholds.tierAnswers = 5; // so that six tests can show "too easy" and "too hard"
    ItemStatistics statistics(thresholds);
    NoteList notes;
    ReadAnswersLogs({bank.dir.File("tavelin-answers.csv")}, statistics, notes);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(statistics.tests(), 7u);
    const auto rows = statistics.Rows(&bank.texts);
    // Version A: its ten questions, the six never asked included; version B: two, not mixed in.
    ASSERT_EQ(rows.size(), 12u);
    const std::string a = bank.texts.fingerprint();
    using Flag = ItemStatistics::Flag;
    const struct {
        std::string version;
        int section, place;
        std::string text;
        int key;
        std::uint64_t asked, right;
        std::optional<double> discrimination;
        std::optional<double> mean;
        std::string wrong;
        std::vector<std::pair<Flag, int>> flags;
    } expected[] = {
        // 1.1: 5 of 6 right; every pupil's rest of the test is 2 of 4 (a right answer's point
        // taken off), so nothing tells the strong apart: no index. Mean (5 x 10 + 20) / 6.
        {a, 1, 1, "Q0", 1, 6, 5, {}, 70.0 / 6, "3:1", {}},
        // 1.2: 1 of 6 right. Rest shares: the five wrong 3/4, the right one (2 - 1)/4 = 1/4:
        // the point-biserial index of two values is -1. Mean (5 x 20 + 40) / 6. Five strong
        // pupils (rest 3/4 >= 2/3), all chose 5: the planted wrong key. 1/6 <= 25 %: too hard.
        {a, 1, 2, "Q1", 2, 6, 1, -1.0, 140.0 / 6, "5:5", {{Flag::WrongKey, 0}, {Flag::TooHard, 1}}},
        {a, 1, 3, "Q2", 3, 6, 5, {}, 160.0 / 6, "2:1", {}},
        // 1.4: all right: too easy for tier 1; no index without a wrong answer. Mean
        // (5 x 40 + 0) / 6.
        {a, 1, 4, "Q3", 4, 6, 6, {}, 200.0 / 6, "", {{Flag::TooEasy, 1}}},
        {a, 1, 5, "Q4", 5, 0, 0, {}, {}, "", {{Flag::NeverAsked, 0}}},
        {a, 2, 1, "Q5", 6, 0, 0, {}, {}, "", {{Flag::NeverAsked, 0}}},
        {a, 3, 1, "Q6", 7, 0, 0, {}, {}, "", {{Flag::NeverAsked, 0}}},
        {a, 4, 1, "Q7", 1, 0, 0, {}, {}, "", {{Flag::NeverAsked, 0}}},
        {a, 5, 1, "Q8", 2, 0, 0, {}, {}, "", {{Flag::NeverAsked, 0}}},
        {a, 6, 1, "Q9", 3, 0, 0, {}, {}, "", {{Flag::NeverAsked, 0}}},
        // Version B: no texts (another bank); the key is the answer its log marks right.
        {"00000000000000bb", 1, 2, "", 2, 1, 1, {}, 5.0, "", {}},
        {"00000000000000bb", 2, 1, "", 0, 1, 0, {}, 9.0, "7:1", {}},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto &row = rows[i];
        const auto &want = expected[i];
        SCOPED_TRACE(std::to_string(want.section) + "." + std::to_string(want.place) + " of " +
                     want.version);
        EXPECT_EQ(row.fingerprint, want.version);
        EXPECT_EQ(row.section, want.section);
        EXPECT_EQ(row.place, want.place);
        EXPECT_EQ(row.text, want.text);
        EXPECT_EQ(row.key, want.key);
        EXPECT_EQ(row.overall.asked, want.asked);
        EXPECT_EQ(row.overall.right, want.right);
        ASSERT_EQ(row.discrimination.has_value(), want.discrimination.has_value());
        if (want.discrimination) {
            EXPECT_NEAR(*row.discrimination, *want.discrimination, 1e-9);
        }
        ASSERT_EQ(row.meanSeconds.has_value(), want.mean.has_value());
        if (want.mean) {
            EXPECT_NEAR(*row.meanSeconds, *want.mean, 1e-9);
        }
        std::string wrong;
        for (const auto &w : row.wrong)
            wrong += (wrong.empty() ? "" : " ") + std::to_string(w.answer) + ":" +
                     std::to_string(w.times);
        EXPECT_EQ(wrong, want.wrong);
        std::vector<std::pair<Flag, int>> flags;
        for (const auto &f : row.flags)
            flags.emplace_back(f.flag, f.tier);
        EXPECT_EQ(flags, want.flags);
    }
    // Per tier and class band: 1.2 of version B at tier 1 in 8-9 only.
    EXPECT_EQ(rows[10].bands[1].asked, 1u);
    EXPECT_EQ(rows[10].bands[0].asked, 0u);
    EXPECT_EQ(rows[11].tiers[1].asked, 1u);
    EXPECT_EQ(rows[1].bands[0].asked, 6u);
    EXPECT_EQ(rows[1].strong, 5u);
    EXPECT_EQ(rows[1].wrong[0].text, "A5");
    EXPECT_EQ(rows[1].keyText, "A2");
}

TEST(ItemStatistics, TheToolsTableAndItsNotes)
{
    SmallBank bank;
    const std::string log =
        bank.dir.Write("tavelin-answers.csv",
                       HandMadeLog(bank.texts.fingerprint()) + "1;d;t;cut line;6-7;7A;4;3;" +
                           bank.texts.fingerprint() + ";4;1.1 t1 a1 + 10s;1.2 t1\r\n");
    const ToolRun run = ToolRun::Results(
        {"--items", log, "--questions", bank.questions, "--answer-list", bank.answers, "--no-bom"});
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_EQ(run.err, log + ", line 9: question 2 is not \"section.place tTIER aANSWER +|- "
                             "SECONDSs\"; left out\n");
    // The header and the planted wrong key's row, with the default thresholds (ten answers a
    // tier before "too hard").
    EXPECT_EQ(run.out.substr(0, run.out.find("\r\n")),
              "Bank,Section,Place,Question,Key,Key text,Asked,Right %,Tier 1 asked,Tier 1 right %,"
              "Tier 2 asked,Tier 2 right %,Tier 3 asked,Tier 3 right %,6-7 right %,8-9 right %,"
              "10-11 right %,Discrimination,Mean seconds,Strong pupils,Wrong answers chosen most "
              "(times),Flags");
    EXPECT_NE(run.out.find("\r\n" + bank.texts.fingerprint() +
                           ",1,2,Q1,2,A2,6,17,6,17,0,,0,,17,,,-1.00,23.3,5,5 A5 (5),probably a "
                           "wrong answer key\r\n"),
              std::string::npos)
        << run.out;

    // The bank named by a tavelin.ini instead, relative to its folder.
    bank.dir.Write("tavelin.ini", "questions.txt\r\nanswers.txt\r\nresults.txt\r\n4\r\n"
                                  "a.gif\r\nb.bmp\r\n");
    const ToolRun byIni =
        ToolRun::Results({"--items", log, "--config", bank.dir.File("tavelin.ini"), "--no-bom"});
    EXPECT_EQ(byIni.out, run.out);

    // Usage mistakes.
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"--items", log, "--questions", bank.questions},
                                               {"--items", log, "--summary"},
                                               {"--items", log, "--html", "--tsv"},
                                               {log, "--questions", bank.questions}}) {
        EXPECT_EQ(ToolRun::Results(args).code, 2) << args.back();
    }
}

TEST(ItemStatistics, ThePageHasAChartAndTheFlags)
{
    SmallBank bank;
    const std::string log =
        bank.dir.Write("tavelin-answers.csv", HandMadeLog(bank.texts.fingerprint()));
    const ToolRun run = ToolRun::Results({"--items", log, "--html", "--questions", bank.questions,
                                          "--answer-list", bank.answers, "--title", "7A <autumn>"});
    EXPECT_EQ(run.code, 0) << run.err;
    for (const std::string &part :
         {std::string("<title>7A &lt;autumn&gt;</title>"), std::string("<svg class=\"items\""),
          std::string("<h2>Bank 00000000000000bb: 1 test</h2>"),
          std::string("<h2>Bank ") + bank.texts.fingerprint() + ": 6 tests</h2>",
          std::string("<td class=\"flags\">probably a wrong answer key</td>"),
          std::string("<td class=\"flags\">never asked</td>"),
          std::string("<title>1.2: 17 % of 6</title>")})
        EXPECT_NE(run.out.find(part), std::string::npos) << part;
}

// The flags in the reader's language, a tier's in a whole sentence.
TEST(ItemStatistics, FlagsAreSaidInTheReadersLanguage)
{
    using Flag = ItemStatistics::Flag;
    const std::vector<ItemStatistics::FlagAt> flags = {
        {Flag::WrongKey, 0}, {Flag::TooHard, 2}, {Flag::TooEasy, 1}, {Flag::NeverAsked, 0}};
    EXPECT_EQ(FlagsText(flags),
              "probably a wrong answer key; too hard for tier 2; too easy for tier 1; never asked");
    i18n::LanguageScope russian("ru");
    EXPECT_EQ(FlagsText(flags), "вероятно, неверный ключ; слишком трудный для уровня 2; слишком "
                                "лёгкий для уровня 1; ни разу не задан");
    EXPECT_EQ(FlagsText({{Flag::TooEasy, 0}, {Flag::TooHard, 0}}),
              "слишком лёгкий; слишком трудный");
}

// For a Russian reader: the page with its default title, the counts in their forms, the
// table's headings, and the notes on the terminal with the log's path.
TEST(ItemStatistics, ThePageTheTableAndTheNotesInRussian)
{
    SmallBank bank;
    const std::string log =
        bank.dir.Write("tavelin-answers.csv",
                       HandMadeLog(bank.texts.fingerprint()) + "1;d;t;cut line;6-7;7A;4;3;" +
                           bank.texts.fingerprint() + ";4;1.1 t1 a1 + 10s;1.2 t1\r\n");
    i18n::LanguageScope russian("ru");
    const ToolRun page = ToolRun::Results(
        {"--items", log, "--html", "--questions", bank.questions, "--answer-list", bank.answers});
    EXPECT_EQ(page.code, 1) << page.err;
    for (const std::string &part :
         {std::string("<html lang=\"ru\">"), std::string("<title>Статистика по вопросам</title>"),
          "<p>Журнал ответов: <code>" + log + "</code></p>",
          std::string("<p class=\"note\">1 строка пропущена; подробности в сообщениях "
                      "программы.</p>"),
          std::string("<h2>Банк 00000000000000bb: 1 тест</h2>"),
          "<h2>Банк " + bank.texts.fingerprint() + ": 6 тестов</h2>",
          std::string("<td class=\"flags\">вероятно, неверный ключ</td>"),
          std::string("<td class=\"flags\">ни разу не задан</td>"),
          std::string("<title>1.2: 17 % из 6</title>"),
          std::string("<figcaption>Доля верных ответов по вопросам</figcaption>")})
        EXPECT_NE(page.out.find(part), std::string::npos) << part;
    EXPECT_EQ(page.err, log + ", строка 9: question 2 is not \"section.place tTIER aANSWER +|- "
                              "SECONDSs\"; пропущена\n");

    const ToolRun table = ToolRun::Results(
        {"--items", log, "--questions", bank.questions, "--answer-list", bank.answers, "--no-bom"});
    EXPECT_EQ(table.out.substr(0, table.out.find("\r\n")),
              "Банк,Раздел,Номер,Вопрос,Ключ,Текст ключа,\"Задан, раз\",\"Верно, %\","
              "\"Уровень 1: задан, раз\",\"Уровень 1: верно, %\",\"Уровень 2: задан, раз\","
              "\"Уровень 2: верно, %\",\"Уровень 3: задан, раз\",\"Уровень 3: верно, %\","
              "\"Класс 6-7: верно, %\",\"Класс 8-9: верно, %\",\"Класс 10-11: верно, %\","
              "Дискриминативность,\"Среднее время, с\",Сильных учеников,Чаще всего выбранные "
              "неверные ответы (раз),Пометки");
    // Numbers keep their decimal point.
    EXPECT_NE(table.out.find(",-1.00,23.3,5,5 A5 (5),\"вероятно, неверный ключ\"\r\n"),
              std::string::npos)
        << table.out;
}

} // namespace
} // namespace tavelin::tools
