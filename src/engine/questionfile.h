#pragma once

#include "largeblock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavelin {

// The question file of a bank, the program's and the teachers' tools' one reading of it.
//
// Format: six section counts S1 to S6, each found by skipping bytes 0 to 32 and taking the run of
// bytes above 32 (a whole integer); the rest of the sixth count's line is skipped. Then, for
// S1 + ... + S6 questions in section order, a scrambled text line and a scrambled answer line.
// Whatever follows the last answer line is no part of the bank. Lines follow the program's text
// file rules: a line ends at CR, an LF right after that CR belongs to the line end, a lone LF is
// text, a byte 26 ends the readable text, and lines past the end read as empty.
//
// The reader takes the whole readable text into one block and finds the line ends as it reads; a
// question's text stays scrambled in the block until it is asked for, its answer line is turned
// into the answer number while reading.
class QuestionFile {
public:
    static constexpr int kSections = 6;
    using SectionCounts = std::array<std::int32_t, kSections>;

    // Scrambling. The question lines are counted from 0, the counts' lines take no part: the text
    // line of question q has shift 2q, its answer line 2q + 1. A plain byte p (32 to 255) of a
    // line with shift k is stored as 32 + ((255 - p + k) mod 224), so shifts repeat every 224.
    static constexpr std::int32_t kShiftPeriod = 224;
    static constexpr std::int32_t TextShift(std::int64_t ordinal)
    {
        return static_cast<std::int32_t>((2 * ordinal) % kShiftPeriod);
    }
    static constexpr std::int32_t AnswerShift(std::int64_t ordinal)
    {
        return static_cast<std::int32_t>((2 * ordinal + 1) % kShiftPeriod);
    }
    // Turns a stored line with the given shift (0 or more) back into plain text of the same length.
    static std::string Descramble(std::string_view line, std::int32_t shift);
    static void DescrambleInto(const char *line, std::size_t size, std::int32_t shift, char *plain);
    // The inverse, for writing question files. Plain bytes must lie in 32 to 255.
    static std::string Scramble(std::string_view plain, std::int32_t shift);
    // The answer number of a plain answer line: its integer value, or, when the line is not
    // wholly an integer, the digits before the first byte that does not fit, sign dropped.
    static std::int32_t AnswerNumberFromLine(std::string_view plain);
    // The first line of a question file as the tools write it (without its line end).
    static std::string CountsLine(const SectionCounts &counts);

    // Opens the file, reads its counts and, when they are usable, its questions. Raises
    // InOutError when the file cannot be opened or read; counts that are not usable are no
    // error here (countsValid()), the rest of the file is then left unread.
    explicit QuestionFile(const std::string &path);
    ~QuestionFile();
    QuestionFile(const QuestionFile &) = delete;
    QuestionFile &operator=(const QuestionFile &) = delete;

    // Whether the six counts are whole integers of 0 or more whose sum fits 32 bits.
    bool countsValid() const { return m_countsValid; }
    // The counts as read; a count that is not a whole integer reads as 0.
    const SectionCounts &sectionCounts() const { return m_counts; }
    // The number of questions the counts announce; 0 when they are not usable.
    std::int32_t totalCount() const { return m_countsValid ? m_total : 0; }
    // The sum of the six counts when each is a whole integer of 0 or more, also when that sum
    // is past 32 bits (no file that can be read holds that many: the questions it does hold are
    // then counted, for a message that gives both numbers); -1 otherwise.
    std::int64_t promisedCount() const { return m_promised; }
    // The questions whose lines the file really holds (a text line at least); at most
    // totalCount(). Those after them read as an empty text with answer number 0.
    std::int32_t questionsInFile() const { return static_cast<std::int32_t>(m_answer.size()); }
    // Whether anything but blanks, tabs and line ends follows the last question's answer line.
    bool textAfterLastQuestion() const { return m_textAfter; }

    // A question's plain text, descrambled now; empty past the questions in the file.
    std::string Text(std::int32_t ordinal) const;
    // The answer number of a question; 0 past the questions in the file.
    std::int32_t Answer(std::int32_t ordinal) const
    {
        return InFile(ordinal) ? m_answer[static_cast<std::size_t>(ordinal)] : 0;
    }
    // A question's lines as stored, still scrambled; empty past the questions in the file.
    std::string_view StoredText(std::int32_t ordinal) const;
    std::string_view StoredAnswer(std::int32_t ordinal) const;
    // Calls f(ordinal, stored text line, stored answer line) for the questions in the file, in
    // file order; quicker than asking for each one.
    template<class F> void ForEachQuestion(F &&f) const;

private:
    bool InFile(std::int32_t ordinal) const
    {
        return ordinal >= 0 && static_cast<std::size_t>(ordinal) < m_answer.size();
    }
    // The line starting at `start`: its bytes up to the line end or the end of the text, and
    // where the next line starts.
    std::string_view LineAt(std::size_t start, std::size_t *next = nullptr) const;

    // Takes in what has been read so far (all of it when final); true when nothing more of the
    // file is needed.
    bool Advance(bool final);
    // Parses the counts from what has been read so far; false when more text is needed.
    bool ParseCounts(bool final);
    // Finds the line ends in the bytes read so far and turns them into questions.
    void ScanLines(bool final);
    // Where the text line of a question in the file starts.
    std::size_t TextStart(std::int32_t ordinal) const;
    bool AllQuestionsRead() const { return m_answer.size() == static_cast<std::size_t>(m_total); }
    // Looks at the text after the last question; true once it has seen all that it needs.
    bool ScanRest(bool final);

    // The readable text of the file, in one block with a little room behind it for the line
    // search, which reads whole blocks of 64 bytes.
    struct Block {
        char *data = nullptr;
        std::size_t capacity = 0;
        std::size_t size = 0; // bytes of readable text
        Block() = default;
        ~Block();
        Block(const Block &) = delete;
        Block &operator=(const Block &) = delete;
        void Reserve(std::size_t bytes);
    };
    Block m_text;

    SectionCounts m_counts{};
    bool m_countsValid = false;
    std::int64_t m_promised = -1;
    std::int32_t m_total = 0;
    bool m_textAfter = false;

    // Reading state.
    std::size_t m_lineStart = 0;  // start of the line being read
    std::size_t m_searchFrom = 0; // where the search for the next line end goes on
    bool m_inAnswer = false;      // the line being read is an answer line
    std::int32_t m_answerShift = 1;
    std::size_t m_restPos = 0; // how far the text after the last question has been looked at
    bool m_countsRead = false;
    std::size_t m_countsTriedAt = 0;
    std::uint64_t m_fileSize = 0;

    // Where the text lines of every kIndexStep-th question start: a question is found from
    // there in a few lines, and the index costs next to nothing to build and keep.
    static constexpr int kIndexShift = 4;
    static constexpr std::int32_t kIndexStep = 1 << kIndexShift;
    LargeArray<std::size_t> m_textIndex;
    // The answer numbers of the questions the file holds, by ordinal.
    LargeArray<std::int32_t> m_answer;
};

template<class F> void QuestionFile::ForEachQuestion(F &&f) const
{
    std::size_t next = m_answer.size() ? m_textIndex[0] : 0;
    for (std::int32_t q = 0; q < questionsInFile(); ++q) {
        const std::string_view text = LineAt(next, &next);
        const std::string_view answer = LineAt(next, &next);
        f(q, text, answer);
    }
}

} // namespace tavelin
