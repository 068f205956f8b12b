/*
 * Checks how a score turns into a mark from 2 to 5, and how the percent thresholds behind that
 * mark are validated, parsed, read from a folder and written back. Mark works on a bare score and
 * best possible score, while MarkOf first derives the best score from a record's class band and
 * question count. ParseMarks takes text directly, so its leniency is tested without a disk;
 * ReadMarks and WriteMarks work on a folder. Each test that needs a folder makes its own TempDir,
 * so the tests share no files. Expected messages are compared word for word, so changing a wording
 * means changing it here too.
 */
#include "cp1251.h"
#include "languagescope.h"
#include "marks.h"
#include "tempdir.h"
#include "toolerror.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tavelin::tools {
namespace {

using testsupport::TempDir;

TEST(Marks, AtAndAroundEachThreshold)
{
    // Scores are 64-bit because the best score of a 10-11 record can reach 6442450938, beyond a
    // 32-bit integer. An empty mark means that no mark can be given, which is different from a 2.
    struct Row {
        std::int64_t score;
        std::int64_t best;
        std::optional<int> mark;
    };
    // Shares are compared without rounding: 42 of 49 is 85.7 %, which would round to 86, yet it
    // stays a 4. In the largest case 86 % of 6442450938 is 5540507806.68, so 5540507807 is the
    // first score that earns a 5 and the score one below it earns a 4.
    const Row rows[] = {
        // Out of 100: each threshold and one below it.
        {100, 100, 5},
        {86, 100, 5},
        {85, 100, 4},
        {66, 100, 4},
        {65, 100, 3},
        {50, 100, 3},
        {49, 100, 2},
        {0, 100, 2},
        // Best possible scores that do not divide 100: 43 of 50 is exactly 86 %; 42 of 49 is
        // 85.7 % and 43 of 49 is 87.8 %; 27 is the best of 10 questions in 10-11.
        {43, 50, 5},
        {42, 50, 4},
        {42, 49, 4},
        {43, 49, 5},
        {33, 50, 4},
        {32, 49, 3},
        {25, 50, 3},
        {24, 49, 2},
        {24, 27, 5},
        {23, 27, 4},
        {18, 27, 4},
        {17, 27, 3},
        {14, 27, 3},
        {13, 27, 2},
        // A test of one question of 6-7, and of three.
        {1, 1, 5},
        {0, 1, 2},
        {3, 3, 5},
        {2, 3, 4},
        {1, 3, 2},
        // The largest best possible score of a record: 10-11, 2147483647 questions.
        {6442450938, 6442450938, 5},
        {5540507807, 6442450938, 5},
        {5540507806, 6442450938, 4},
        // No best possible score: no mark.
        {0, 0, std::nullopt},
        {5, -1, std::nullopt},
    };
    // The empty braces stand for the default thresholds, 86, 66 and 50.
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.score) + " of " + std::to_string(row.best));
        EXPECT_EQ(Mark(row.score, row.best, {}), row.mark);
    }
}

// Thresholds whose shares as fractions are not exact in binary (0.57 * 100 is 56.99999...) are
// reached exactly at their percent.
TEST(Marks, OtherThresholdsAreReachedExactlyAtTheirPercent)
{
    // The values are given in the order five, four, three. 0.29 * 100 also falls just short of 29
    // in binary, so a truncated floating-point share would miss that threshold too.
    const MarkThresholds thresholds{57, 29, 14};
    EXPECT_EQ(Mark(57, 100, thresholds), 5);
    EXPECT_EQ(Mark(56, 100, thresholds), 4);
    EXPECT_EQ(Mark(29, 100, thresholds), 4);
    EXPECT_EQ(Mark(28, 100, thresholds), 3);
    EXPECT_EQ(Mark(14, 100, thresholds), 3);
    EXPECT_EQ(Mark(13, 100, thresholds), 2);
    // The widest range the thresholds may span. With the mark 3 starting at 0 %, a score of 0
    // already earns a 3, and only a negative score falls through to a 2.
    const MarkThresholds widest{100, 1, 0};
    EXPECT_EQ(Mark(99, 100, widest), 4);
    EXPECT_EQ(Mark(0, 100, widest), 3);
    EXPECT_EQ(Mark(-1, 100, widest), 2);
}

TEST(Marks, OfARecordOutOfItsBestPossibleScore)
{
    // Sets only the three fields these cases depend on; the others keep what ResultRecord gives
    // them.
    const auto record = [](const char *band, std::int32_t count, std::int32_t score) {
        ResultRecord r;
        r.ClassBand = band;
        r.QuestionCount = count;
        r.Score = score;
        return r;
    };
    // The band decides the best score for the same ten questions: 10 in 6-7, 19 in 8-9 and 27 in
    // 10-11. In 8-9 one point decides between a 4 and a 5, since 86 % of 19 is 16.34.
    EXPECT_EQ(MarkOf(record("6-7", 10, 9), {}), 5);    // 90 % of 10
    EXPECT_EQ(MarkOf(record("8-9", 10, 16), {}), 4);   // 84 % of 19
    EXPECT_EQ(MarkOf(record("8-9", 10, 17), {}), 5);   // 89 % of 19
    EXPECT_EQ(MarkOf(record("10-11", 10, 13), {}), 2); // 48 % of 27
    // An unknown band and a test of no questions give no mark at all, rather than the lowest one.
    EXPECT_EQ(MarkOf(record("5-6", 10, 9), {}), std::nullopt);
    EXPECT_EQ(MarkOf(record("6-7", 0, 0), {}), std::nullopt);
}

TEST(Marks, ThresholdsAreChecked)
{
    struct Row {
        MarkThresholds thresholds;
        std::vector<std::string> problems;
    };
    // Valid thresholds strictly descend and stay within 0 to 100, both ends included. Each broken
    // rule adds its own message, from the mark 5 downwards, so 50/66/86 yields two. An equal pair
    // is refused because the lower of the two marks could never be given.
    const Row rows[] = {
        {{86, 66, 50}, {}},
        {{100, 99, 98}, {}},
        {{3, 2, 0}, {}},
        {{101, 66, 50},
         {"The mark 5 is set to come from 101 % of the best possible score; it can come from "
          "100 % at most."}},
        {{66, 66, 50},
         {"The mark 5 must need more than the mark 4: it comes from 66 %, and the 4 from 66 %."}},
        {{86, 50, 50},
         {"The mark 4 must need more than the mark 3: it comes from 50 %, and the 3 from 50 %."}},
        {{86, 66, -1},
         {"The mark 3 is set to come from -1 % of the best possible score; it can come from 0 % "
          "at least."}},
        {{50, 66, 86},
         {"The mark 5 must need more than the mark 4: it comes from 50 %, and the 4 from 66 %.",
          "The mark 4 must need more than the mark 3: it comes from 66 %, and the 3 from 86 %."}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.thresholds.five) + "/" +
                     std::to_string(row.thresholds.four) + "/" +
                     std::to_string(row.thresholds.three));
        EXPECT_EQ(ThresholdProblems(row.thresholds), row.problems);
    }
}

TEST(MarksFile, ReadLeniently)
{
    struct Row {
        const char *name;
        std::string text;
        MarkThresholds thresholds;
        std::vector<std::string> notes; // "m" stands for the file's name
    };
    // A bad line costs only itself: 4=70 still counts after four unusable lines. The first valid
    // value for a mark wins, but a rejected one does not count as given, so 3=-5 after 3=101 is
    // reported as out of range and not as a repeat. Order between marks is judged on the final
    // set: 5=60 and 4=70 are each fine alone, yet together they make all three thresholds fall
    // back to the defaults. Text in Windows-1251 is quoted in UTF-8 in the notes.
    const Row rows[] = {
        {"as written", "# comment\n5=90\n4=70\n3=55\n", {90, 70, 55}, {}},
        {"blanks, CR LF, a byte order mark, comments, percent signs",
         "\xEF\xBB\xBF; marks\r\n\r\n  5 = 90 %\r\n\t4=70%  # good\r\n3 =55\r\n",
         {90, 70, 55},
         {}},
        {"a mark left out keeps its default", "5=90\n", {90, 66, 50}, {}},
        {"an empty file", "", {86, 66, 50}, {}},
        {"no line end at the end", "3=40", {86, 66, 40}, {}},
        {"lines that are no threshold",
         "five=90\n6=10\n5 90\n=86\n4=70\n",
         {86, 70, 50},
         {"m, line 1: \"five=90\" is no mark's threshold (a line such as \"5=86\"); the line is "
          "ignored.",
          "m, line 2: \"6=10\" is no mark's threshold (a line such as \"5=86\"); the line is "
          "ignored.",
          "m, line 3: \"5 90\" is no mark's threshold (a line such as \"5=86\"); the line is "
          "ignored.",
          "m, line 4: \"=86\" is no mark's threshold (a line such as \"5=86\"); the line is "
          "ignored."}},
        {"values that are no whole percent",
         "5=86.5\n4=\n3=101\n3=-5\n",
         {86, 66, 50},
         {"m, line 1: the mark 5 needs a whole number of percent from 0 to 100, not \"86.5\"; "
          "the line is ignored.",
          "m, line 2: the mark 4 needs a whole number of percent from 0 to 100, not \"\"; the "
          "line is ignored.",
          "m, line 3: the mark 3 needs a whole number of percent from 0 to 100, not \"101\"; "
          "the line is ignored.",
          "m, line 4: the mark 3 needs a whole number of percent from 0 to 100, not \"-5\"; the "
          "line is ignored."}},
        {"a mark given twice",
         "5=90\n5=95\n",
         {90, 66, 50},
         {"m, line 2: the mark 5 was given on line 1 already; this line is ignored."}},
        {"a line in Windows-1251",
         *Utf8ToCp1251("пять=90\n"),
         {86, 66, 50},
         {"m, line 1: \"пять=90\" is no mark's threshold (a line such as \"5=86\"); the line is "
          "ignored."}},
        {"thresholds that do not go together",
         "5=60\n4=70\n",
         {86, 66, 50},
         {"m: The mark 5 must need more than the mark 4: it comes from 60 %, and the 4 from 70 %.",
          "m: the default marks are used instead: 5 from 86 %, 4 from 66 %, 3 from 50 %."}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const MarksFile marks = ParseMarks(row.text, "m");
        // Holds for every row, even the empty text: found tells that there was a file, not that it
        // set anything.
        EXPECT_TRUE(marks.found);
        EXPECT_EQ(marks.thresholds, row.thresholds);
        EXPECT_EQ(marks.notes, row.notes);
    }
}

TEST(MarksFile, AFolderWithoutOneHasTheDefaults)
{
    TempDir dir;
    const MarksFile marks = ReadMarks(dir.path());
    EXPECT_FALSE(marks.found);
    EXPECT_EQ(marks.thresholds, MarkThresholds{});
    EXPECT_TRUE(marks.notes.empty());
    // The path can be asked for before the file exists.
    EXPECT_EQ(MarksFilePath(dir.path()), dir.File("tavelin-marks.txt"));
}

TEST(MarksFile, OneThatCannotBeReadIsNotedAndTheDefaultsUsed)
{
    TempDir dir;
    // A folder under the file's name is a simple way to get something that exists but cannot be
    // read as a file.
    std::filesystem::create_directory(dir.File("tavelin-marks.txt"));
    MarksFile marks = ReadMarks(dir.path());
    EXPECT_FALSE(marks.found);
    EXPECT_EQ(marks.thresholds, MarkThresholds{});
    EXPECT_EQ(marks.notes, (std::vector<std::string>{
                               dir.File("tavelin-marks.txt") +
                               " cannot be read: it is a folder; the default marks are used."}));

    std::filesystem::remove(dir.File("tavelin-marks.txt"));
    // This makes 70005 bytes, over the limit of 65536. The first line is valid and the rest is one
    // long comment, so only the size is at fault; if just the beginning were read, the mark 5
    // would come from 90 instead of the default 86.
    dir.Write("tavelin-marks.txt", "5=90\n" + std::string(70000, '#'));
    marks = ReadMarks(dir.path());
    EXPECT_EQ(marks.thresholds, MarkThresholds{});
    EXPECT_EQ(marks.notes,
              (std::vector<std::string>{dir.File("tavelin-marks.txt") +
                                        " is larger than 64 KiB, too large for a marks file; the "
                                        "default marks are used."}));
}

TEST(MarksFile, WrittenWholeAndReadBack)
{
    TempDir dir;
    // The older file has valid thresholds and a stray line, so the exact comparison below would
    // show anything of it that survived the write.
    dir.Write("tavelin-marks.txt", "5=99\n4=98\n3=97\nmore of an older file\n");
    WriteMarks(dir.path(), {80, 60, 40});
    EXPECT_EQ(dir.Read("tavelin-marks.txt"),
              "# The marks of the five-point scale for the tests of this class folder, in whole "
              "percent of the best possible score.\n"
              "# A test gets each mark from its threshold on: 5=86 means a 5 from 86 percent of "
              "the best possible score on.\n"
              "# Below the threshold of the mark 3 a test gets a 2.\n"
              "5=80\n4=60\n3=40\n");
    const MarksFile marks = ReadMarks(dir.path());
    EXPECT_TRUE(marks.found);
    EXPECT_EQ(marks.thresholds, (MarkThresholds{80, 60, 40}));
    EXPECT_TRUE(marks.notes.empty());

    // Thresholds that cannot be used are refused, and the file stays as it was.
    try {
        // Equal thresholds for 5 and 4 break the descending order, so the call has to throw; the
        // next line is reached only if it did not. The error carries the same text as
        // ThresholdProblems gives.
        WriteMarks(dir.path(), {60, 60, 40});
        ADD_FAILURE() << "written";
    } catch (const ToolError &error) {
        EXPECT_EQ(std::string(error.what()), "The mark 5 must need more than the mark 4: it "
                                             "comes from 60 %, and the 4 from 60 %.");
    }
    EXPECT_EQ(ReadMarks(dir.path()).thresholds, (MarkThresholds{80, 60, 40}));
    // The marks file must be the only entry, so neither the successful write nor the refused one
    // may leave a helper file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(MarksFile, InRussian)
{
    TempDir dir;
    // Stays alive to the end of the test, so the problems, the notes and the comments in the
    // written file are all produced under it.
    i18n::LanguageScope russian("ru");
    EXPECT_EQ(ThresholdProblems({66, 66, 50}),
              (std::vector<std::string>{"Оценка 5 должна требовать больше, чем оценка 4: она "
                                        "ставится от 66 %, а 4 — от 66 %."}));
    const MarksFile marks = ParseMarks("пять=90\n", "m");
    EXPECT_EQ(marks.notes, (std::vector<std::string>{
                               "m, строка 1: «пять=90» — не порог оценки (нужна строка вида "
                               "«5=86»); строка пропущена."}));
    WriteMarks(dir.path(), {});
    const std::string text = dir.Read("tavelin-marks.txt");
    EXPECT_TRUE(text.starts_with("# Оценки пятибалльной шкалы")) << text;
    // The Russian comment lines must be skipped on reading just as the English ones are.
    EXPECT_EQ(ReadMarks(dir.path()).thresholds, MarkThresholds{});
}

} // namespace
} // namespace tavelin::tools
