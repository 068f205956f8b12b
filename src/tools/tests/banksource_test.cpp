/*
 * Packs teachers' question sources into the stored question file, unpacks that file again and
 * compares both ends. Pack runs a text through BankSource; Unpack puts the resulting bytes in a
 * temporary file and lets BankUnpacker turn them back into source text. TTest and QuestionFile
 * load the same bytes, so the checks do not rest on unpack alone. Sources that must be refused go
 * straight to BankSource::Parse, and its problems are compared by line, column and a part of the
 * message. Larger sets of cases are tables whose rows are named by SCOPED_TRACE.
 */
#include "banksource.h"
#include "bankunpacker.h"
#include "cp1251.h"
#include "questionfile.h"
#include "scriptedrandom.h"
#include "tempdir.h"
#include "ttest.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tavelin::tools {
namespace {

using testsupport::ScriptedRandom;
using testsupport::TempDir;

// Returns the bytes WriteQuestionFile puts out for the source. The parse is checked with EXPECT
// because a fatal ASSERT needs a function returning void; after a refused source the test is
// marked failed and the helper still returns what the bank writes.
std::string Pack(std::string_view source, SourceEncoding encoding = SourceEncoding::Detect)
{
    BankSource bank;
    SourceProblems problems;
    const bool parsed = bank.Parse(source, encoding, problems);
    EXPECT_TRUE(parsed) << (problems.shown.empty() ? "" : problems.shown[0].message);
    std::ostringstream out;
    bank.WriteQuestionFile(out);
    return out.str();
}

// Goes through a temporary file because BankUnpacker takes a path. dir is declared before unpacker
// and so destroyed after it: the folder outlasts the object that reads from it.
std::string Unpack(const std::string &questionFile, SourceEncoding encoding, NoteList &notes)
{
    TempDir dir;
    BankUnpacker unpacker(dir.Write("q.txt", questionFile));
    std::ostringstream out;
    unpacker.Write(out, encoding, notes);
    return out.str();
}

struct SourceLine {
    int section = 0;
    std::int32_t answer = 0;
    std::string text; // UTF-8
};

// The lines of a normalised source, as unpack writes them.
std::vector<SourceLine> SplitNormalised(std::string_view normalised)
{
    // Each line must end in a line feed: without one, end would be npos, end + 1 would wrap to 0
    // and the loop would take nothing off. Quoting is not undone here, so a normalised text
    // written in quotes would keep them.
    std::vector<SourceLine> lines;
    while (!normalised.empty()) {
        const std::size_t end = normalised.find('\n');
        const std::string_view line = normalised.substr(0, end);
        // For "2\t7\tabc", tab1 is 1 and tab2 is 3: the section is the character before tab1, the
        // answer has 3 - 1 - 1 = 1 character, and the text starts at 4.
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = line.find('\t', tab1 + 1);
        lines.push_back({std::stoi(std::string(line.substr(0, tab1))),
                         std::stoi(std::string(line.substr(tab1 + 1, tab2 - tab1 - 1))),
                         std::string(line.substr(tab2 + 1))});
        normalised.remove_prefix(end + 1);
    }
    return lines;
}

// Every character Windows-1251 holds that a question text may use, in UTF-8.
std::string EveryCharacter()
{
    // Leaves out 0x7F, the delete character, and 0x98, which Windows-1251 does not assign; the
    // error rows show both refused. 222 characters remain. The first is a space, not a quote, so
    // unpack has no reason to write the text in quotes.
    std::string plain;
    for (int b = 32; b < 256; ++b) {
        if (b != 0x7F && b != 0x98)
            plain += static_cast<char>(b);
    }
    return Cp1251ToUtf8(plain);
}

std::string Repeat(std::string_view piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct RoundTripRow {
    const char *name;
    std::string source;     // UTF-8 as a teacher writes it
    std::string normalised; // what unpack gives back
};

std::vector<RoundTripRow> RoundTripRows()
{
    // Blanks around a number are dropped and those around a text are kept: " 007 " is read as 7, "
    // blanks stay  " comes back whole. Repeat("Жa", 35000) is 70,000 bytes in Windows-1251, where
    // Ж takes one byte, but 105,000 in UTF-8. 2147483647 is the largest std::int32_t; the error
    // rows refuse the number after it.
    std::vector<RoundTripRow> rows = {
        {"cyrillic", "1\t2\tКакой город — столица России?\n",
         "1\t2\tКакой город — столица России?\n"},
        {"yo and numero", "2\t1\tЁжик, ёлка и № 5\n", "2\t1\tЁжик, ёлка и № 5\n"},
        {"ampersand", "1\t4\tR&D && &amp; &\n", "1\t4\tR&D && &amp; &\n"},
        {"sections sorted, stable within a section",
         "3\t1\tC1\n1\t1\tA1\n2\t2\tB1\n1\t3\tA2\n6\t1\tF1\n3\t2\tC2\n5\t9\tE1\n4\t1\tD1\n",
         "1\t1\tA1\n1\t3\tA2\n2\t2\tB1\n3\t1\tC1\n3\t2\tC2\n4\t1\tD1\n5\t9\tE1\n6\t1\tF1\n"},
        {"comments, blank lines, CR LF, BOM, blanks around numbers",
         "\xEF\xBB\xBF# section\tanswer\ttext\r\n\r\n  \t \r\n 2 \t 007 \t  blanks stay  \r\n"
         "#1\t1\tnot a question\r\n1\t1\tlast line without a line end",
         "1\t1\tlast line without a line end\n2\t7\t  blanks stay  \n"},
        {"lone CR line ends", "1\t1\tone\r2\t2\ttwo\r", "1\t1\tone\n2\t2\ttwo\n"},
        {"an end-of-file mark", "1\t1\tone\r\n\x1A", "1\t1\tone\n"},
        {"empty text and a large answer number", "1\t2147483647\t\n", "1\t2147483647\t\n"},
        {"70,000-byte text", "4\t3\t" + Repeat("Жa", 35000) + "\n",
         "4\t3\t" + Repeat("Жa", 35000) + "\n"},
        {"a spreadsheet's CSV with semicolons: a quoted semicolon, a row of empty cells",
         "# раздел;ответ;вопрос\n1;1;Сколько будет 2 + 2?\n2;3;\"Столица Франции; а Италии?\"\n"
         ";;\n3;2;Да, или нет?;;\n",
         "1\t1\tСколько будет 2 + 2?\n2\t3\tСтолица Франции; а Италии?\n3\t2\tДа, или нет?\n"},
        {"a spreadsheet's CSV with commas: quoted commas, quotes and comments",
         "\"#, комментарий\",,\r\n\"1\",1,\"Да, или нет?\",,\r\n2,2,\"Что такое "
         "\"\"Блокнот\"\"?\"\r\n",
         "1\t1\tДа, или нет?\n2\t2\tЧто такое \"Блокнот\"?\n"},
        {"a quoted comment with a line break", "\"# раздел;\nответ\";;\n1;1;Первый\n",
         "1\t1\tПервый\n"},
        {"a tab source whose texts hold semicolons and commas", "1\t3\tА; б, в\n2\t1\tx;y\n",
         "1\t3\tА; б, в\n2\t1\tx;y\n"},
    };
    // Enough questions for the shifts to wrap around, each holding every character.
    RoundTripRow every{"every character at every shift", "", ""};
    // Question q goes to section q % 6 + 1 with answer q % 9 + 1, so each section gets 20
    // questions and the sections arrive interleaved. Question 6 is in section 1 with answer 7.
    for (int q = 0; q < 120; ++q) {
        const std::string line = std::to_string(q % 6 + 1) + "\t" + std::to_string(q % 9 + 1) +
                                 "\t" + EveryCharacter() + "\n";
        every.source += line;
    }
    // The same questions section by section, in source order within each. Section 1 takes q = 0,
    // 6, 12, whose answers are 1, 7, 4. The texts are all equal, so the answer numbers are what
    // reveals a wrong order.
    for (int s = 1; s <= 6; ++s) {
        for (int q = s - 1; q < 120; q += 6)
            every.normalised += std::to_string(s) + "\t" + std::to_string(q % 9 + 1) + "\t" +
                                EveryCharacter() + "\n";
    }
    rows.push_back(every);
    return rows;
}

// Packing the unpacked text must give the first question file again, byte for byte: the normalised
// source loses nothing that file holds.
TEST(BankSourceRoundTrip, PackLoadUnpackPack)
{
    for (const RoundTripRow &row : RoundTripRows()) {
        SCOPED_TRACE(row.name);
        const std::string questionFile = Pack(row.source);

        // The program's own loader reads what pack wrote.
        const std::vector<SourceLine> expected = SplitNormalised(row.normalised);
        // TTest takes an answer list too, so one with a single answer is written. The checks
        // compare answer numbers and look up no answer text, so rows can name numbers far beyond
        // that list.
        TempDir dir;
        ScriptedRandom random;
        const TTest test(dir.Write("q.txt", questionFile), dir.Write("a.txt", "1\r\nA\r\n"),
                         random);
        // An ASSERT, because the loop below asks for as many questions as are expected and would
        // go past the end if fewer were loaded.
        ASSERT_EQ(test.totalCount(), static_cast<std::int32_t>(expected.size()));
        std::array<std::int32_t, 6> sections{};
        for (std::size_t q = 0; q < expected.size(); ++q) {
            const auto ordinal = static_cast<std::int32_t>(q);
            EXPECT_EQ(test.questionText(ordinal), *Utf8ToCp1251(expected[q].text)) << q;
            EXPECT_EQ(test.questionAnswer(ordinal), expected[q].answer) << q;
            ++sections[static_cast<std::size_t>(expected[q].section - 1)];
        }
        for (int s = 1; s <= 6; ++s)
            EXPECT_EQ(test.sectionCount(s), sections[static_cast<std::size_t>(s - 1)]);

        NoteList notes;
        const std::string unpacked = Unpack(questionFile, SourceEncoding::Utf8, notes);
        EXPECT_EQ(unpacked, row.normalised);
        // GoogleTest evaluates the streamed message only when the check fails, so shown[0] is not
        // read from an empty list.
        EXPECT_TRUE(notes.empty()) << notes.shown[0];
        EXPECT_EQ(Pack(unpacked), questionFile);
    }
}

// Pins the stored bytes, which a round trip cannot do: pack and unpack could change together and
// still agree. At shift 0 a plain byte and its stored byte add up to 0x11F (0x61 + 0xBE); for the
// digit 2 at shift 1 the sum is one more, 0x32 + 0xEE = 0x120. An empty source is a valid bank
// with six zero counts.
TEST(BankSourceRoundTrip, StoredBytesOfTheFirstQuestion)
{
    // "abc" with shift 0 and the answer "2" with shift 1, as the program stores them.
    EXPECT_EQ(Pack("1\t2\tabc\n"), "1 0 0 0 0 0\r\n\xBE\xBD\xBC\r\n\xEE\r\n");
    EXPECT_EQ(Pack(""), "0 0 0 0 0 0\r\n");
}

TEST(BankSourceRoundTrip, Windows1251SourceIsDetectedAndGivenBack)
{
    const std::string utf8 = "# вопросы\r\n2\t1\tЁжик и № 5\r\n1\t3\tЧто такое «ямб»?\r\n";
    const std::string cp1251 = *Utf8ToCp1251(utf8);
    // The test's own premise: if these bytes were also valid UTF-8, detection could settle on
    // UTF-8 and the checks below would prove nothing about it.
    ASSERT_FALSE(IsValidUtf8(cp1251));

    BankSource bank;
    SourceProblems problems;
    ASSERT_TRUE(bank.Parse(cp1251, SourceEncoding::Detect, problems));
    EXPECT_EQ(bank.encoding(), SourceEncoding::Windows1251);
    const std::string questionFile = Pack(cp1251);
    // The source's encoding leaves no trace in the question file, so both spellings of the
    // questions must pack to the same bytes.
    EXPECT_EQ(questionFile, Pack(utf8));

    NoteList notes;
    EXPECT_EQ(Unpack(questionFile, SourceEncoding::Windows1251, notes),
              *Utf8ToCp1251("1\t3\tЧто такое «ямб»?\n2\t1\tЁжик и № 5\n"));
}

// Ж is 0xD0 0x96 in UTF-8. With Windows-1251 named, these must be kept as two characters; both
// bytes are assigned there, so the parse accepts them.
TEST(BankSourceRoundTrip, EncodingOptionOverridesDetection)
{
    // Valid UTF-8 read as Windows-1251 on request: each UTF-8 byte is one character.
    const std::string utf8 = "1\t1\tЖ\n";
    BankSource bank;
    SourceProblems problems;
    ASSERT_TRUE(bank.Parse(utf8, SourceEncoding::Windows1251, problems));
    TempDir dir;
    ScriptedRandom random;
    std::ostringstream out;
    bank.WriteQuestionFile(out);
    const TTest test(dir.Write("q.txt", out.str()), dir.Write("a.txt", "1\r\nA\r\n"), random);
    EXPECT_EQ(test.questionText(0), "\xD0\x96");
}

struct Expected {
    std::size_t line;
    std::size_t column;
    std::string says; // a part of the message
};

// A source Parse must refuse, with the full list of problems in the order they are reported; one
// too few or too many fails the row.
struct ErrorRow {
    const char *name;
    std::string source;
    SourceEncoding encoding;
    std::vector<Expected> problems;
};

std::string Cp1251(std::string_view utf8)
{
    return *Utf8ToCp1251(utf8);
}

// A text in UTF-16, as some spreadsheet programs save "Unicode text".
std::string Utf16(std::u16string_view text, bool bigEndian)
{
    std::string bytes;
    for (char16_t c : text) {
        const char high = static_cast<char>(c >> 8);
        const char low = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// The row that uses this names UTF-8 as the encoding, so the complaint must come before the zero
// bytes are reported as control characters.
const Expected kUtf16{0, 0,
                      "the source looks like UTF-16 without a byte order mark; save it as UTF-8, "
                      "Windows-1251 or UTF-16 with one (\"Unicode text\")"};

// Parse goes on after a mistake, so one source can yield several problems, even on one line:
// "9\t0\ta\tb" is wrong in its section, its answer and its number of columns.
TEST(BankSourceErrors, NameLineAndColumn)
{
    const auto detect = SourceEncoding::Detect;
    // A missing separator is reported one past the end of the line: "1 2 text" has 8 characters,
    // so column 9. A surplus column is reported at the separator before it. Line breaks inside a
    // quoted cell count as lines, so a mistake after the cell keeps its true line number. Sources
    // with zero bytes are given a length, since a plain literal would end at the first zero.
    const ErrorRow rows[] = {
        {"section 7", "7\t1\ttext\n", detect, {{1, 1, "section must be a number from 1 to 6"}}},
        {"section 0", "1\t1\tok\n0\t1\ttext\n", detect, {{2, 1, "not \"0\""}}},
        {"section not a number", "x\t1\ttext\n", detect, {{1, 1, "not \"x\""}}},
        {"section in words", "один\t1\ttext\n", detect, {{1, 1, "not \"один\""}}},
        {"section missing", "\t1\ttext\n", detect, {{1, 1, "the section is missing"}}},
        {"section after blanks", "  9\t1\ttext\n", detect, {{1, 3, "section"}}},
        {"answer 0", "1\t0\ttext\n", detect, {{1, 3, "answer number must be a whole number"}}},
        {"answer negative", "1\t-2\ttext\n", detect, {{1, 3, "not \"-2\""}}},
        {"answer with a sign", "1\t+2\ttext\n", detect, {{1, 3, "not \"+2\""}}},
        {"answer in hexadecimal", "1\t$A\ttext\n", detect, {{1, 3, "not \"$A\""}}},
        {"answer not whole", "1\t1.5\ttext\n", detect, {{1, 3, "not \"1.5\""}}},
        {"answer too large", "1\t2147483648\ttext\n", detect, {{1, 3, "answer number"}}},
        {"answer missing", "1\t\ttext\n", detect, {{1, 3, "the answer number is missing"}}},
        {"answer after Cyrillic", "Ж\tа\ttext\n", detect, {{1, 1, "section"}, {1, 3, "not \"а\""}}},
        {"no tab at all", "1 2 text\n", detect, {{1, 9, "missing tab after the section"}}},
        {"one tab only", "1\t2 text\n", detect, {{1, 9, "missing tab after the answer"}}},
        {"tab in the text",
         "1\t2\tab\tc\n",
         detect,
         {{1, 7, "line 1 has 4 columns; a question has 3 (section, answer number, text)"}}},
        {"control character", "1\t2\tЖЖ\x01\n", detect, {{1, 7, "control character U+0001"}}},
        {"escape character", "1\t2\t\x1B[1m\n", detect, {{1, 5, "control character U+001B"}}},
        {"delete character", "1\t2\tx\x7F\n", detect, {{1, 6, "control character U+007F"}}},
        {"C1 control character", "1\t2\tx\xC2\x85\n", detect, {{1, 6, "control character U+0085"}}},
        {"character outside Windows-1251",
         "1\t2\tПривет ☺!\n",
         detect,
         {{1, 12, "\"☺\" (U+263A) cannot be written in Windows-1251"}}},
        {"letter outside Windows-1251", "1\t2\tÅngström\n", detect, {{1, 5, "U+00C5"}}},
        {"emoji after a 70,000-byte text",
         "1\t2\t" + Repeat("Ж", 70000) + "😀\n",
         detect,
         {{1, 70005, "U+1F600"}}},
        {"invalid UTF-8 when UTF-8 is asked for",
         "1\t2\tab\xFF\n",
         SourceEncoding::Utf8,
         {{1, 7, "not valid UTF-8 (byte 0xFF)"}}},
        {"invalid UTF-8 in the section",
         "\xC0\t2\ttext\n",
         SourceEncoding::Utf8,
         {{1, 1, "not valid UTF-8 (byte 0xC0)"}}},
        {"unassigned byte in a Windows-1251 source",
         "1\t2\t\xC0\x98\n",
         detect,
         {{1, 6, "control character U+0098"}}},
        {"end-of-file mark inside the text",
         "1\t2\ta\x1A\n",
         detect,
         {{1, 6, "control character U+001A"}}},
        {"control character in a Windows-1251 source",
         "1\t2\t\xC0\x1A\n",
         SourceEncoding::Windows1251,
         {{1, 6, "control character U+001A"}}},
        {"line numbers count comments, blank lines and every line end",
         "# c\r\n\r\n1\t1\tok\r2\t1\tok\n\n8\t1\tbad\r\n1\t1\tok\n1\tx\tbad\n",
         detect,
         {{6, 1, "section"}, {8, 3, "answer"}}},
        {"a UTF-8 source with a line in Windows-1251",
         "1\t1\tПервый\n\n1\t2\t" + Cp1251("Второй") + "\n1\t3\tТретий\n",
         detect,
         {{3, 5,
           "not valid UTF-8 (byte 0xC2), though line 1 is UTF-8: the source mixes two "
           "encodings (1 line is not UTF-8)"}}},
        {"Windows-1251 lines before a UTF-8 one",
         "# вопросы\n1\t1\tЖ" + Cp1251("Первый\n2\t2\tВторой\n") + "3\t3\tТретий\n",
         detect,
         {{2, 6,
           "not valid UTF-8 (byte 0xCF), though line 4 is UTF-8: the source mixes two "
           "encodings (2 lines are not UTF-8)"}}},
        {"UTF-16 with half a surrogate pair",
         Utf16(u"\uFEFF1\t1\tok\r\n1\t1\tab\xD800", false),
         detect,
         {{2, 7, "not valid UTF-16 (the first half of a surrogate pair alone)"}}},
        {"UTF-16 with an odd last byte",
         Utf16(u"\uFEFF1\t1\tok\n", false) + "x",
         detect,
         {{2, 1, "not valid UTF-16 (the file ends in the middle of a character)"}}},
        {"an unclosed quote",
         "1\t1\t\"Блокнот\n",
         detect,
         {{1, 5, "the quote that opens this field is not closed on its line"}}},
        {"text after a closing quote",
         "1\t1\t\"Блокнот\" это?\n",
         detect,
         {{1, 15, "text after the closing quote of a field"}}},
        {"a quoted section out of range", "\"7\"\t1\ttext\n", detect, {{1, 2, "not \"7\""}}},
        {"a text in a fifth column after an empty fourth",
         "1\t1\ttext\t\tmore\n",
         detect,
         {{1, 10, "line 1 has 5 columns; a question has 3"}}},
        {"a tab inside quotes", "1\t1\t\"a\tb\"\n", detect, {{1, 7, "a tab in the question text"}}},
        {"a bad character inside quotes with doubled quotes before it",
         "1\t1\t\"a\"\"b\"\"\x01\"\n",
         detect,
         {{1, 12, "control character U+0001"}}},
        {"UTF-16 without a byte order mark",
         Utf16(u"1\t1\tПервый\r\n2\t1\tВторой\r\n", false),
         SourceEncoding::Utf8,
         {kUtf16}},
        {"zero bytes that are no UTF-16",
         std::string("1\t2\tab\0c\0d\n", 11),
         detect,
         {{1, 7, "control character U+0000"}}},
        {"a cell with a line break: one mistake, and reading goes on after the cell",
         "1;1;\"Сколько будет\n2 + 2?\"\n2;2;Второй\n3;x;bad\n",
         detect,
         {{1, 5, "a cell holds a line break; questions are one line (the cell goes on to line 2"},
          {4, 3, "not \"x\""}}},
        {"a cell with two line breaks, CR LF and more columns after it",
         "1\t1\t\"a\r\nb\r\nc\"\t\"\"\r\n1\t0\tx\r\n",
         detect,
         {{1, 5, "goes on to line 3"}, {4, 3, "answer number"}}},
        {"a quote no later line closes as a cell",
         "1\t1\t\"five\"\" inches\n1\t1\tsix \"inches\"\n",
         detect,
         {{1, 5, "the quote that opens this field is not closed on its line"}}},
        {"a column of notes in a CSV",
         "1;1;Сколько?;лёгкий\n",
         detect,
         {{1, 13, "line 1 has 4 columns; a question has 3 (section, answer number, text)"}}},
        {"a CSV line without its separators",
         "1;1;ok\n2 2 text\n",
         detect,
         {{2, 9, "missing \";\" after the section number"}}},
        {"a workbook (.xlsx or .ods)",
         std::string("PK\x03\x04\x14\0\x06\0", 8) + "mimetypeapplication/vnd.oasis\xB5",
         detect,
         {{0, 0,
           "this is a spreadsheet workbook (.xlsx/.ods), not text; save it as text "
           "(tab-separated or CSV, UTF-8)"}}},
        {"an old .xls workbook",
         "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(40, '\0'),
         detect,
         {{0, 0, "this is a spreadsheet workbook (.xls), not text"}}},
        {"every mistake of a line",
         "9\t0\ta\tb\n",
         detect,
         {{1, 1, "section"}, {1, 3, "answer"}, {1, 6, "has 4 columns"}}},
    };
    for (const ErrorRow &row : rows) {
        SCOPED_TRACE(row.name);
        BankSource bank;
        SourceProblems problems;
        EXPECT_FALSE(bank.Parse(row.source, row.encoding, problems));
        // The sizes must agree before shown[i] is read. These lists are short enough that nothing
        // is left out of shown, so total has to be the same number.
        ASSERT_EQ(problems.shown.size(), row.problems.size());
        EXPECT_EQ(problems.total, row.problems.size());
        for (std::size_t i = 0; i < row.problems.size(); ++i) {
            const SourceProblem &got = problems.shown[i];
            EXPECT_EQ(got.line, row.problems[i].line) << got.message;
            EXPECT_EQ(got.column, row.problems[i].column) << got.message;
            EXPECT_NE(got.message.find(row.problems[i].says), std::string::npos)
                << got.message << "\n  should say: " << row.problems[i].says;
        }
    }
}

// What spreadsheets save: quoted cells with doubled quotes inside, quoted comments, empty columns
// after the text, rows of empty cells, "Unicode text" (UTF-16 with a byte order mark). Each is
// read as the questions a teacher typed.
TEST(BankSourceSpreadsheets, ReadAsTheTeacherTypedThem)
{
    // Different spellings of the same two questions, so one expected file serves for each row.
    // Inside a quoted cell a doubled quote stands for one, and the outer pair is taken off:
    // """Да"", или нет?" is the text "Да", или нет?.
    const struct {
        const char *name;
        std::string source;
    } rows[] = {
        {"every cell in quotes",
         "\"1\"\t\"2\"\t\"Что такое \"\"Блокнот\"\"?\"\n\"2\"\t\"1\"\t\"\"\"Да\"\", или нет?\"\n"},
        {"only the texts with quotes in quotes",
         "1\t2\t\"Что такое \"\"Блокнот\"\"?\"\n2\t1\t\"\"\"Да\"\", или нет?\"\n"},
        {"a quoted comment, trailing empty columns and rows of empty cells",
         "\"# раздел\tответ\tвопрос\"\t\t\r\n1\t2\t\"Что такое \"\"Блокнот\"\"?\"\t\t\r\n"
         "\t\t\t\r\n\"\"\t\"\"\t\"\"\r\n2\t1\t\"\"\"Да\"\", или нет?\"\t \t\r\n"},
        {"UTF-16, little-endian",
         Utf16(u"\uFEFF1\t2\t\"Что такое \"\"Блокнот\"\"?\"\r\n2\t1\t\"\"\"Да\"\", или нет?\"\r\n",
               false)},
        {"UTF-16, big-endian",
         Utf16(u"\uFEFF1\t2\t\"Что такое \"\"Блокнот\"\"?\"\r\n2\t1\t\"\"\"Да\"\", или нет?\"\r\n",
               true)},
    };
    // The first text has its quotes further in and can stand bare. The second begins with one and
    // must be a quoted cell, or its own quote would be read as opening a field.
    const std::string expected =
        Pack("1\t2\tЧто такое \"Блокнот\"?\n2\t1\t\"\"\"Да\"\", или нет?\"\n");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string packed = Pack(row.source);
        EXPECT_EQ(packed, expected);
        NoteList notes;
        EXPECT_EQ(Unpack(packed, SourceEncoding::Utf8, notes),
                  "1\t2\tЧто такое \"Блокнот\"?\n2\t1\t\"\"\"Да\"\", или нет?\"\n");
    }
    // The question the pupil sees has no quotes added or lost.
    TempDir dir;
    const std::string path = dir.Write("q.txt", expected);
    const QuestionFile file(path);
    EXPECT_EQ(Cp1251ToUtf8(file.Text(0)), "Что такое \"Блокнот\"?");
    EXPECT_EQ(Cp1251ToUtf8(file.Text(1)), "\"Да\", или нет?");
}

// A text that begins with a quote is written in quotes, so that packing the unpacked source
// gives the same question file back; a quote further on stays as it is.
TEST(BankSourceSpreadsheets, UnpackQuotesWhatPackWouldUnquote)
{
    // Left bare, the first text would read "Блокнот" - это?, which Parse refuses as text after a
    // closing quote. The quotes in x"y" follow another character and open no field.
    const std::string packed = Pack("1\t1\t\"\"\"Блокнот\"\" - это?\"\n1\t3\tx\"y\"\n");
    NoteList notes;
    const std::string source = Unpack(packed, SourceEncoding::Utf8, notes);
    EXPECT_EQ(source, "1\t1\t\"\"\"Блокнот\"\" - это?\"\n1\t3\tx\"y\"\n");
    EXPECT_EQ(Pack(source), packed);
}

// Under detection, questions in both UTF-8 and Windows-1251 are refused, as the error rows show.
// Here a named encoding settles the matter, or the other lines are no evidence for UTF-8: a
// comment is not counted, and ASCII has the same bytes in both encodings.
TEST(BankSourceRoundTrip, MixedEncodingsAreReadAsToldOrWhenOnlyCommentsDiffer)
{
    struct Row {
        const char *name;
        std::string source;
        SourceEncoding encoding;
        SourceEncoding readAs;
        std::string plain; // the first question's text, Windows-1251
    };
    const std::string mixed = "1\t1\tЁж\n1\t2\t" + Cp1251("Ёж") + "\n";
    const Row rows[] = {
        {"Windows-1251 named", mixed, SourceEncoding::Windows1251, SourceEncoding::Windows1251,
         "\xD0\x81\xD0\xB6"},
        {"a comment in UTF-8 above Windows-1251 questions",
         "# вопросы\n" + Cp1251("1\t1\tЁж\n2\t1\tЖ\n"), SourceEncoding::Detect,
         SourceEncoding::Windows1251, Cp1251("Ёж")},
        {"ASCII questions with one line in Windows-1251", "1\t1\tab\n" + Cp1251("2\t1\tЁж\n"),
         SourceEncoding::Detect, SourceEncoding::Windows1251, "ab"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        BankSource bank;
        SourceProblems problems;
        ASSERT_TRUE(bank.Parse(row.source, row.encoding, problems))
            << (problems.shown.empty() ? "" : problems.shown[0].message);
        EXPECT_EQ(bank.encoding(), row.readAs);
        TempDir dir;
        ScriptedRandom random;
        std::ostringstream out;
        bank.WriteQuestionFile(out);
        const TTest test(dir.Write("q.txt", out.str()), dir.Write("a.txt", "1\r\nA\r\n"), random);
        EXPECT_EQ(test.questionText(0), row.plain);
    }
}

// Each line gives one problem, so mistake n is on line n. shown stops growing at kShown while
// total goes on counting, and the last shown problem being on line kShown proves that the first
// ones are kept, in source order.
TEST(BankSourceErrors, ManyMistakesAreCountedBeyondTheShownOnes)
{
    const std::string source = Repeat("7\t1\ttext\n", 1000);
    BankSource bank;
    SourceProblems problems;
    EXPECT_FALSE(bank.Parse(source, SourceEncoding::Detect, problems));
    EXPECT_EQ(problems.shown.size(), SourceProblems::kShown);
    EXPECT_EQ(problems.total, 1000u);
    EXPECT_EQ(problems.shown.back().line, SourceProblems::kShown);
}

} // namespace
} // namespace tavelin::tools
