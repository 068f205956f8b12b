/*
 * Checks QuestionFile against a second, simpler reading of the same bytes. Test bytes are written
 * to a temporary file, read once through TextReader into a Reference and once by QuestionFile, and
 * the two results are compared field by field, so the table rows need no expected values of their
 * own. Question and answer lines are scrambled with shifts computed from their ordinal, so test
 * data has to be built with the ordinal each line will have in the file. Sums of counts, lookups
 * by ordinal and open errors are checked separately with literal values.
 */
#include "ioerror.h"
#include "questionfile.h"
#include "tempdir.h"
#include "textreader.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testsupport::TempDir;

// What a line-by-line reading by the text-file rules gives: the reference for the reader.
struct Reference {
    bool countsValid = true;
    QuestionFile::SectionCounts counts{};
    std::vector<std::string> texts;   // stored, for the questions the file holds
    std::vector<std::string> answers; // stored
    // Set when a line after the last counted question holds something other than spaces and tabs.
    bool textAfter = false;
};

// Relies on TextReader for line ends and the end of text. The two vectors grow together, so they
// have equal sizes even when the file stops after a text line.
Reference ReadLineByLine(const std::string &path)
{
    Reference ref;
    TextReader file(path);
    std::int64_t total = 0;
    // A bad count does not stop the loop: the remaining counts are still read, because the
    // comparison covers all of them even when they are refused.
    for (auto &count : ref.counts) {
        if (!file.ReadInteger(count) || count < 0)
            ref.countsValid = false;
        total += count;
    }
    // Question 0 starts on the line after the last count, so whatever follows that count on its
    // own line is dropped.
    file.SkipLine();
    if (!ref.countsValid)
        return ref;
    // The end is tested only before a text line. Counts may promise more than the file holds: with
    // a total of 3 and two text lines, two questions are stored.
    for (std::int64_t q = 0; q < total && !file.AtEnd(); ++q) {
        ref.texts.push_back(file.ReadLine());
        ref.answers.push_back(file.ReadLine());
    }
    while (!file.AtEnd()) {
        if (file.ReadLine().find_first_not_of(" \t") != std::string::npos)
            ref.textAfter = true;
    }
    return ref;
}

// An ASSERT here leaves only this function, so a caller looping over rows goes on to its next row.
void ExpectSameAsLineByLine(const std::string &bytes, const std::string &name)
{
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string path = dir.Write("q.txt", bytes);
    const Reference ref = ReadLineByLine(path);
    const QuestionFile file(path);
    ASSERT_EQ(file.countsValid(), ref.countsValid);
    EXPECT_EQ(file.sectionCounts(), ref.counts);
    if (!ref.countsValid)
        return;
    // Fatal on a mismatch, since the code below uses ordinals from the file to index the reference
    // vectors.
    ASSERT_EQ(file.questionsInFile(), static_cast<std::int32_t>(ref.texts.size()));
    EXPECT_EQ(file.textAfterLastQuestion(), ref.textAfter);
    std::int32_t visited = 0;
    file.ForEachQuestion([&](std::int32_t q, std::string_view text, std::string_view answer) {
        // One counter checks both that ordinals come in order from 0 and, after the walk, that
        // none was left out.
        EXPECT_EQ(q, visited++);
        EXPECT_EQ(text, ref.texts[static_cast<std::size_t>(q)]) << q;
        EXPECT_EQ(answer, ref.answers[static_cast<std::size_t>(q)]) << q;
    });
    EXPECT_EQ(visited, file.questionsInFile());
    // The same questions again, now looked up by ordinal instead of walked in sequence.
    for (std::size_t q = 0; q < ref.texts.size(); ++q) {
        const auto ordinal = static_cast<std::int32_t>(q);
        ASSERT_EQ(file.StoredText(ordinal), ref.texts[q]) << q;
        ASSERT_EQ(file.StoredAnswer(ordinal), ref.answers[q]) << q;
        ASSERT_EQ(file.Text(ordinal),
                  QuestionFile::Descramble(ref.texts[q], QuestionFile::TextShift(ordinal)))
            << q;
        ASSERT_EQ(file.Answer(ordinal), QuestionFile::AnswerNumberFromLine(QuestionFile::Descramble(
                                            ref.answers[q], QuestionFile::AnswerShift(ordinal))))
            << q;
    }
    // Past the questions in the file: empty, answer 0.
    const std::int32_t past = file.questionsInFile();
    EXPECT_EQ(file.Text(past), "");
    EXPECT_EQ(file.Answer(past), 0);
    EXPECT_EQ(file.StoredAnswer(past), "");
}

// Scrambles a plain line as the file would store it at `ordinal`. Text and answer lines take
// different shifts, so `answer` must match the line's role.
std::string Stored(const std::string &plain, std::int64_t ordinal, bool answer = false)
{
    return QuestionFile::Scramble(plain, answer ? QuestionFile::AnswerShift(ordinal)
                                                : QuestionFile::TextShift(ordinal));
}

TEST(QuestionFile, LineEndsAndEndsOfText)
{
    const std::string q0 = Stored("first", 0), a0 = Stored("2", 0, true);
    const std::string q1 = Stored("second", 1), a1 = Stored("17", 1, true);
    // The row with NUL bytes passes its length, 19, because a string built from the literal alone
    // would end at the first NUL.
    const std::pair<const char *, std::string> rows[] = {
        {"CR LF", "0 2 0 0 0 0\r\n" + q0 + "\r\n" + a0 + "\r\n" + q1 + "\r\n" + a1 + "\r\n"},
        {"lone CRs", "0 2 0 0 0 0\r" + q0 + "\r" + a0 + "\r" + q1 + "\r" + a1 + "\r"},
        {"lone LF is text", "0 2 0 0 0 0\r\n" + q0 + "\n" + a0 + "\r\n" + q1 + "\r\n" + a1},
        {"LF CR and CR CR LF", "0 0 2 0 0 0\n\r" + q0 + "\r\r\n" + q1 + "\n\r" + a1 + "\r\r\n"},
        {"last answer without a line end",
         "2 0 0 0 0 0\r\n" + q0 + "\r\n" + a0 + "\r\n" + q1 + "\r\n" + a1},
        {"text line without its answer", "0 0 0 0 0 3\r\n" + q0 + "\r\n" + a0 + "\r\n" + q1},
        {"text line, then the end", "0 0 0 0 0 3\r\n" + q0 + "\r\n" + a0 + "\r\n" + q1 + "\r\n"},
        {"ends after the counts", "1 1 1 0 0 0\r\n"},
        {"counts without a line end", "1 1 1 0 0 0"},
        {"counts spread over lines", "\t1\r\n0\n0 0\r\n0 $1 and more\r\n" + q0 + "\r\n" + a0},
        {"Ctrl-Z inside a text line", "0 2 0 0 0 0\r\n" + q0 + "\r\n" + a0 + "\r\n" +
                                          q1.substr(0, 3) + "\x1A" + q1.substr(3) + "\r\n" + a1},
        {"Ctrl-Z right after a CR", "0 2 0 0 0 0\r\n" + q0 + "\r\n" + a0 + "\r\x1A\n" + q1},
        {"Ctrl-Z in the counts", "1 1\x1A 0 0 0 0\r\n" + q0},
        {"empty lines", "0 0 0 2 0 0\r\n\r\n\r\n\r\n" + a1 + "\r\n"},
        {"blank rest", "1 0 0 0 0 0\r\n" + q0 + "\r\n" + a0 + "\r\n \t\r\n\r\n  "},
        {"a lone LF after", "1 0 0 0 0 0\r\n" + q0 + "\r\n" + a0 + "\r\n\n"},
        {"words after", "1 0 0 0 0 0\r\n" + q0 + "\r\n" + a0 + "\r\n\r\n  more\r\n"},
        {"no questions, words", "0 0 0 0 0 0 x\r\n" + q0 + "\r\n"},
        {"bad count", "1 x 0 0 0 0\r\n" + q0},
        {"negative count", "1 -1 0 0 0 0\r\n" + q0},
        {"run longer than any count", "1 " + std::string(70, '0') + "1 0 0 0 0\r\n"},
        {"empty file", ""},
        {"blanks only", "   \r\n\t "},
        {"NUL bytes are text", std::string("1 0 0 0 0 0\r\n\0x\r\n\0", 19)},
    };
    for (const auto &[name, bytes] : rows)
        ExpectSameAsLineByLine(bytes, name);

    // Answer lines of every kind, each after a text line.
    std::string odd = "0 0 0 0 12 0\r\n";
    // Answer() is compared with AnswerNumberFromLine on the descrambled reference line, so no
    // numbers are spelled out here.
    const char *answers[] = {"7",   "007", "999999999", "1234567890", " 2",   "2 ",       "-2x",
                             "$0A", "",    "+3",        "x",          "2\n3", "12345678x"};
    std::int64_t q = 0;
    for (const char *answer : answers)
        odd += Stored("text", q) + "\r\n" + Stored(answer, q, true) + "\r\n", ++q;
    ExpectSameAsLineByLine(odd, "answer lines of every kind");
}

TEST(QuestionFile, LinesAcrossReads)
{
    // The reader reads 256 KiB at a time and goes on finding lines while it reads; put a line
    // end, the LF after a CR, a Ctrl-Z and a count at each side of the seams.
    constexpr std::size_t kSeam = 256 * 1024;
    const std::string answer = Stored("3", 0, true);
    for (std::size_t seam : {kSeam, 2 * kSeam}) {
        for (std::size_t before = 0; before < 4; ++before) {
            for (const std::string lineEnd : {"\r\n", "\r"}) {
                // Question 0's text line ends `before` bytes ahead of the seam.
                const std::string counts = "3 0 0 0 0 0" + lineEnd;
                // Makes the line end start exactly at offset seam - before. For the seam at
                // 262144, `before` 1 and CR LF, the counts line takes 13 bytes and the text
                // 262130, so the CR is at 262143 and the LF is the first byte past the seam.
                const std::size_t textSize = seam - before - counts.size();
                std::string bytes = counts + std::string(textSize, '\xC0') + lineEnd + answer +
                                    lineEnd + Stored("next", 1) + lineEnd + Stored("12", 1, true) +
                                    lineEnd + "tail";
                ExpectSameAsLineByLine(bytes, "line end " + std::to_string(before) +
                                                  " before the seam at " + std::to_string(seam));
                // Overwrites the byte after the CR: the LF of a CR LF pair, or the first byte of
                // the answer line when the line end is a lone CR.
                bytes[seam - before + 1] = '\x1A';
                ExpectSameAsLineByLine(bytes, "with a Ctrl-Z");
            }
            // The counts run over the seam.
            ExpectSameAsLineByLine(std::string(seam - before, ' ') + "1 0 0 0 0 1\r\n" + answer,
                                   "counts at the seam");
        }
    }
}

TEST(QuestionFile, CountsAndQuestionsInFile)
{
    TempDir dir;
    // The counts add up to 2000000000, which still fits in 32 bits, while the file holds one text
    // line. The total follows the counts and questionsInFile() follows the lines present.
    const QuestionFile huge(
        dir.Write("huge.txt", "400000000 400000000 400000000 400000000 400000000 0\r\n" +
                                  Stored("only", 0) + "\r\n"));
    EXPECT_TRUE(huge.countsValid());
    EXPECT_EQ(huge.totalCount(), 2000000000);
    EXPECT_EQ(huge.questionsInFile(), 1);
    EXPECT_EQ(huge.Text(0), "only");
    EXPECT_EQ(huge.Text(1999999999), "");

    // The sum is 2147483648, one more than a signed 32-bit integer holds. ReadLineByLine puts no
    // bound on the sum, so it cannot serve as the reference for this case.
    const QuestionFile beyond(dir.Write("beyond.txt", "2147483647 1 0 0 0 0\r\n"));
    EXPECT_FALSE(beyond.countsValid());
    EXPECT_EQ(beyond.totalCount(), 0);

    // More questions than the index step, read back in any order.
    std::string bytes = "100 0 0 0 0 0\r\n";
    for (int q = 0; q < 100; ++q)
        bytes += Stored("Q" + std::to_string(q), q) + "\r\n" + Stored(std::to_string(q), q, true) +
                 "\r\n";
    const QuestionFile many(dir.Write("many.txt", bytes));
    // Goes backwards through 99, 92 and so on down to 1, so each lookup is for an earlier question
    // than the one before.
    for (int q = 99; q >= 0; q -= 7) {
        EXPECT_EQ(many.Text(q), "Q" + std::to_string(q));
        EXPECT_EQ(many.Answer(q), q);
    }
}

TEST(QuestionFile, OpenFailures)
{
    TempDir dir;
    for (const auto &[path, code] : {std::pair{dir.File("none.txt"), 2}, std::pair{dir.path(), 5},
                                     std::pair{std::string(), 2}}) {
        try {
            QuestionFile file(path);
            // Without this, a constructor that opened the path would pass unnoticed, as the code
            // check runs only in the handler.
            ADD_FAILURE() << "opened " << path;
        } catch (const InOutError &error) {
            EXPECT_EQ(error.code(), code) << path;
        }
    }
}

} // namespace
} // namespace tavelin
