/*
 * Sets up class folders on disk, spoils one thing at a time, and compares what the set-up check
 * reports with what the program itself would do. Room makes a folder in which everything is right;
 * a test then changes a file, a mode or a line of tavelin.ini, and Room::Check writes that file
 * and runs the check-config command on it. Some tests call CheckSetup or CheckSetupFindings
 * directly, to replace a system query or to see the findings as data. Others ask the program's own
 * OpenRegularFile and CheckResultsLog, so that the check cannot drift from the behaviour it
 * foretells.
 */
#include "bankfixture.h"
#include "cp1251.h"
#include "ioerror.h"
#include "languagescope.h"
#include "openfile.h"
#include "resultrecord.h"
#include "setupcheck.h"
#include "tempdir.h"
#include "toolrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace tavelin::tools {
namespace {

using testsupport::BankFixture;
using testsupport::TempDir;

// The smallest GIF: header, a 1x1 screen with a two-colour table, one image, the trailer.
const std::string kGif("GIF89a\1\0\1\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\1\0\1\0\0\2\2D\1\0;", 35);
// Just enough for the check, which tells a BMP by its first two bytes; the zeros behind them make
// no picture that could be drawn.
const std::string kBmp = "BM" + std::string(60, '\0');

// A room as a teacher sets it up: a bank of 4 questions a section, an answer list of 7 entries
// with a Cyrillic name, an empty results log, an animation and a background picture.
struct Room {
    TempDir dir;
    // The full path of tavelin.ini. The constructor does not create that file, so a test must
    // write it, by Check or by hand, before running anything on it.
    std::string ini;

    // Every file that the default Ini text names must exist here, otherwise the good room would
    // report problems and every count in the tests would shift.
    Room()
    {
        dir.Write("bank.txt", BankFixture::Numbered({4, 4, 4, 4, 4, 4}).QuestionFile());
        // The name on disk is UTF-8 while tavelin.ini gives it in Windows-1251, so the check finds
        // this file only if it converts the name first. The entries are Windows-1251, as the
        // program reads them.
        dir.Write("Ответы.txt",
                  BankFixture::AnswerListFile(
                      {*Utf8ToCp1251("один"), *Utf8ToCp1251("два"), "3", "4", "5", "6", "7"}));
        dir.Write("log.txt", "");
        dir.Write("anim.gif", kGif);
        dir.Write("fon.bmp", kBmp);
        ini = dir.File("tavelin.ini");
    }
    // The configuration file, written in Windows-1251 from UTF-8 with CR LF line ends.
    static std::string Ini(const std::string &answers = "Ответы.txt",
                           const std::string &count = "4", const std::string &picture = "fon.bmp")
    {
        return *Utf8ToCp1251("bank.txt\r\n" + answers + "\r\nlog.txt\r\n" + count +
                             "\r\nanim.gif\r\n" + picture + "\r\n");
    }
    ToolRun Check(const std::string &iniBytes) const
    {
        // The bytes go to disk untouched, which lets a test pass a byte order mark, UTF-16 or a
        // NUL. File names inside are relative and are looked up in the folder of tavelin.ini.
        dir.Write("tavelin.ini", iniBytes);
        return ToolRun::Bank({"check-config", ini});
    }
};

TEST(SetupCheck, AGoodRoomPasses)
{
    Room room;
    // Fine results are reported too, one for each line of the file, so a teacher can see what was
    // checked and not just that nothing was wrong.
    const ToolRun run = room.Check(Room::Ini());
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    // Messages name the file by the path given on the command line, so the expected text must be
    // built from this room's path.
    const std::string where = room.ini + ", line ";
    // Each expected text ends with its line break, so a remark added at the end of such a line
    // would fail the test.
    for (const std::string &line : {
             where + "1: question file \"bank.txt\" is there\n",
             where + "2: answer list \"Ответы.txt\" is there\n",
             where + "3: results log \"log.txt\" can be appended to\n",
             where + "4: question count 4\n",
             where + "5: animation \"anim.gif\": a GIF picture\n",
             where + "6: background picture \"fon.bmp\": a BMP picture\n",
             std::string("  A test of 4 questions: every class band can serve it\n"),
             std::string("No problems found: a pupil's test would run and be recorded.\n"),
         })
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
    // Nothing was written to the log.
    EXPECT_EQ(room.dir.Read("log.txt"), "");
}

TEST(SetupCheck, SaysWhetherThePerAnswerLogIsOnAndCanTakeALine)
{
    Room room;
    const std::string where = room.ini + ", line 3: ";
    const std::string log = room.dir.File("tavelin-answers.csv");
    const struct {
        const char *setting;
        // Brings the room into the row's state. It works on the shared room, so it runs after the
        // previous row's state has been removed.
        std::function<void()> make;
        int code;
        std::string says;
    } rows[] = {
        {"off", [] {}, 0,
         "per-answer log is off (no file \"tavelin-answers.csv\" beside the results log; "
         "create it, empty, to switch it on)"},
        {"on", [&] { room.dir.Write("tavelin-answers.csv", ""); }, 0,
         "per-answer log \"" + log +
             "\" is on and can be appended to; every pupil can read it, and in it which answers "
             "were right: after each lesson keep a copy elsewhere and empty it"},
        {"a folder", [&] { std::filesystem::create_directory(log); }, 1,
         "per-answer log \"" + log +
             "\" is on but cannot be appended to (it is a folder); the program says \"File "
             "access denied\" at \"Начать\". Make it a regular file every pupil may read and "
             "write, or remove it to switch the log off"},
    };
    for (const auto &row : rows) {
        // The last row leaves a folder, which a plain remove of a file might not clear if it had
        // content; remove_all takes a file, a folder or nothing at all.
        std::filesystem::remove_all(log);
        row.make();
        const ToolRun run = room.Check(Room::Ini());
        EXPECT_EQ(run.code, row.code) << row.setting << "\n" << run.out;
        EXPECT_NE(run.out.find(where + row.says + "\n"), std::string::npos) << row.setting << "\n"
                                                                            << run.out;
    }
    // Its own file is not taken for a giveaway, whatever it holds (here a plain answer key).
    std::filesystem::remove_all(log);
    // These lines would count as an answer key under another name, and everyone may read them.
    room.dir.Write("tavelin-answers.csv", "1\t2\r\n2\t5\r\n3\t1\r\n");
    ::chmod(log.c_str(), 0666);
    // The line break right after "recorded." is what is tested: with a warning the sentence would
    // go on with "But 1 warning".
    EXPECT_NE(room.Check(Room::Ini()).out.find("recorded.\n"), std::string::npos);
    // The counter-test: the same bytes with the same mode under another name do bring the warning,
    // so the silence above is due to the file's role and not to its content.
    room.dir.Write("key.csv", "1\t2\r\n2\t5\r\n3\t1\r\n");
    ::chmod(room.dir.File("key.csv").c_str(), 0666);
    EXPECT_NE(room.Check(Room::Ini()).out.find("But 1 warning"), std::string::npos);
}

// The mistakes teachers make in the configuration file, each with the exact bytes and what the
// check says about it. Every one ends with exit code 1.
// Bytes as Notepad saves text as "Unicode" (UTF-16 LE) or "Unicode big endian": the mark, then
// two bytes a character. The text here is ASCII.
std::string Utf16Text(const std::string &ascii, bool bigEndian, bool marked = true)
{
    // With marked false the two bytes at the front are left out, and the check has to recognise
    // UTF-16 from the NUL in every pair.
    std::string bytes = marked ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    // The letter b becomes 62 00 in little endian and 00 62 in big endian. The braces matter: they
    // list two characters, while parentheses would mean a count and a fill character.
    for (char c : ascii)
        bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
}

// A name with a NUL byte names no file: the program's opener says "File not found" for it, as
// the check tells the teacher.
TEST(SetupCheck, TheProgramFindsNoFileWhoseNameHoldsANul)
{
    Room room;
    std::string programSays;
    try {
        // The length of 9 keeps the NUL behind the eight letters. The room does have a bank.txt,
        // so an opener that passed the name on as a C string would open that file instead of
        // refusing.
        OpenRegularFile(room.dir.File(std::string("bank.txt\0", 9)), OpenFor::Reading);
    } catch (const InOutError &error) {
        programSays = error.message();
    }
    // If the open succeeded, the text would still be empty and the comparison would fail.
    EXPECT_EQ(programSays, "File not found");
}

// For each mistake the check must say what is wrong and, in many cases, what the program will say
// or do about it, so that a teacher can match the report with what was seen on the screen.
TEST(SetupCheck, TeacherMistakesInTheConfiguration)
{
    const std::string good = Room::Ini();
    // Utf16Text widens single bytes, so its input must be ASCII; hence an answer list with a Latin
    // name.
    const std::string ascii = Room::Ini("answers.txt");
    std::string lfOnly = good;
    // Removes the CR of each pair and leaves the LF. The search starts from the beginning each
    // time and ends when no pair is left.
    for (std::size_t at; (at = lfOnly.find("\r\n")) != std::string::npos;)
        lfOnly.erase(at, 1);
    // Left in UTF-8 on purpose. The first letter of the Cyrillic name is stored as D0 9E, which
    // Windows-1251 shows as "Рћ"; the garbled name in the expected message is made this way,
    // letter by letter.
    const std::string utf8 = "bank.txt\r\nОтветы.txt\r\nlog.txt\r\n4\r\nanim.gif\r\nfon.bmp\r\n";
    // With LF alone the program sees one long line, so the answer list has no line. In the NUL row
    // good.substr(8) drops the 8 letters of bank.txt, and the NUL takes column 9. The rows that
    // swap the log's name take its offset from a second Ini text; that works because everything
    // before the name is the same in both. A count of 5 is too long for two bands alone: their
    // largest test is 4 with this bank.
    const struct {
        const char *mistake;
        std::string bytes;
        std::vector<std::string> says; // after "<ini>, "
    } rows[] = {
        {"a UTF-8 file with a Cyrillic name",
         utf8,
         {"line 2: \"Ответы.txt\" is saved in UTF-8; the program reads Windows-1251 and looks "
          "for \"РћС‚РІРµС‚С‹.txt\".",
          "line 2: answer list \"РћС‚РІРµС‚С‹.txt\" is not there"}},
        {"a byte order mark",
         "\xEF\xBB\xBF" + good,
         {"line 1: the file begins with a UTF-8 byte order mark (bytes EF BB BF)",
          "line 1: question file \"п»їbank.txt\" is not there"}},
        {"LF line ends",
         lfOnly,
         {"line 1: the lines end with LF alone; the program ends a line only at CR or CR LF",
          "the file has no line for the answer list"}},
        {"a trailing blank after a name",
         Room::Ini("Ответы.txt "),
         {"line 2: the name \"Ответы.txt \" ends with a blank, which the program keeps",
          "line 2: answer list \"Ответы.txt \" is not there (No such file or directory)",
          "the program loads no bank (\"Банк вопросов не загружен\" at \"Начать\")"}},
        {"saved as \"Unicode\"",
         Utf16Text(ascii, false),
         {"line 1: the file is saved as UTF-16 LE (\"Unicode\" in Notepad) with a byte order "
          "mark (bytes FF FE); the program reads one byte a character, so every name holds NUL "
          "bytes or the mark and names no file: it says \"File not found\" and loads no bank. "
          "Save the file as Windows-1251 (\"ANSI\")\n1 problem found: no test would run.\n"}},
        {"saved as \"Unicode big endian\"",
         Utf16Text(ascii, true),
         {"line 1: the file is saved as UTF-16 BE (\"Unicode big endian\" in Notepad) with a "
          "byte order mark (bytes FE FF);",
          "\n1 problem found: no test would run.\n"}},
        {"UTF-16 without its mark",
         Utf16Text(ascii, false, false),
         {"line 1: the file is saved as UTF-16 LE (\"Unicode\" in Notepad) without a byte "
          "order mark;",
          "\n1 problem found: no test would run.\n"}},
        {"a NUL byte at the end of the first line",
         std::string("bank.txt\0", 9) + good.substr(8),
         {"line 1: question file \"bank.txt\\0\": the line holds a NUL byte at column 9; a "
          "name with a NUL names no file, and the program says \"File not found\" for it",
          "the program loads no bank"}},
        {"a NUL byte inside the results log's name",
         Room::Ini().replace(Room::Ini().find("log.txt"), 7, std::string("lo\0g.txt", 8)),
         {"line 3: results log \"lo\\0g.txt\": the line holds a NUL byte at column 3;"}},
        {"a missing answer list",
         Room::Ini("answers.txt"),
         {"line 2: answer list \"answers.txt\" is not there"}},
        {"a folder for a file",
         Room::Ini("."),
         {"line 2: answer list \".\" is not a regular file"}},
        {"no results log",
         Room::Ini("Ответы.txt", "4", "fon.bmp")
             .replace(Room::Ini().find("log.txt"), 7, "journal.txt"),
         {"line 3: results log \"journal.txt\" does not exist; the program appends to it and "
          "never creates it. Create it as an empty file"}},
        {"a results log saved again in UTF-8",
         Room::Ini("Ответы.txt", "4", "fon.bmp")
             .replace(Room::Ini().find("log.txt"), 7, "utf8log.txt"),
         {"line 3: results log \"utf8log.txt\" is saved in UTF-8; the program appends its "
          "records in Windows-1251, which would mix the two. Save it back as Windows-1251"}},
        {"a results log saved in UTF-8, then appended to by the program",
         Room::Ini("Ответы.txt", "4", "fon.bmp")
             .replace(Room::Ini().find("log.txt"), 7, "mixedlog.txt"),
         {"line 3: results log \"mixedlog.txt\" mixes encodings: lines 1 to 2 are saved in "
          "UTF-8, the others in Windows-1251"}},
        {"a test too long for two bands",
         Room::Ini("Ответы.txt", "5"),
         {"  A test of 5 questions: too long for class band 8-9 (largest test 4), 10-11 "
          "(largest test 4)"}},
        {"a question count of 0",
         Room::Ini("Ответы.txt", "0"),
         {"line 4: the question count is 0; a test needs 1 question or more"}},
        {"a question count with a word stuck to it",
         Room::Ini("Ответы.txt", "4вопроса"),
         {"line 4: the question count is not a whole number; the program stops reading there "
          "with \"Invalid numeric input\" and loads no bank"}},
        {"a picture the test window does not show",
         Room::Ini("Ответы.txt", "4", "fon.png"),
         {"line 6: background picture \"fon.png\": the test window shows only .bmp, .ico, "
          ".gif, .wmf and .emf pictures, and takes the kind from the extension"}},
        {"a GIF saved under .bmp",
         Room::Ini("Ответы.txt", "4", "anim.bmp"),
         {"line 6: background picture \"anim.bmp\" is named as a BMP picture but its first bytes "
          "are those of a GIF picture; the test window reads it by its extension and fails"}},
    };
    for (const auto &row : rows) {
        // A new room for every row, since each run leaves its own tavelin.ini behind.
        Room room;
        // The files that single rows refer to are put into every room. They change nothing in the
        // other rows, whose configuration does not name them.
        room.dir.Write("anim.bmp", kGif);
        room.dir.Write("utf8log.txt", "Дата  : 01.02.2024\r\n");
        room.dir.Write("mixedlog.txt", "Дата  : 01.02.2024\r\nВремя : 09:15:00\r\n" +
                                           *Utf8ToCp1251("Дата  : 02.02.2024\r\n"));
        room.dir.Write("fon.png", "\x89PNG\r\n\x1a\n");
        const ToolRun run = room.Check(row.bytes);
        EXPECT_EQ(run.code, 1) << row.mistake << "\n" << run.out << run.err;
        for (const std::string &says : row.says) {
            EXPECT_NE(run.out.find(says), std::string::npos)
                << row.mistake << ": " << says << "\nin\n"
                << run.out;
        }
        // The closing line must not contradict the findings above it.
        EXPECT_EQ(run.out.find("No problems found:"), std::string::npos) << row.mistake;
        // A stray byte is spelt out, never sent to the terminal as it is.
        EXPECT_EQ(run.out.find('\0'), std::string::npos) << row.mistake;
    }
}

// The bank's report sits inside the room's; only the room's count closes the report, and it
// holds the bank's problems as well as the room's own.
TEST(SetupCheck, OneCountAtTheEnd)
{
    // The count goes by problems, not by printed lines: a test of 5 questions is too long for two
    // bands and counts as 2, although one sentence names both. The absent picture adds 1, which
    // makes 3.
    const struct {
        const char *room;
        std::string picture;
        std::string count;
        std::string lastLine;
    } rows[] = {
        {"a good room", "fon.bmp", "4",
         "No problems found: a pupil's test would run and be recorded.\n"},
        {"a test too long for two bands", "fon.bmp", "5", "2 problems found.\n"},
        {"too long for two bands, and no picture", "none.bmp", "5", "3 problems found.\n"},
        {"no picture, a good bank", "none.bmp", "4", "1 problem found.\n"},
    };
    for (const auto &row : rows) {
        Room room;
        const ToolRun run = room.Check(Room::Ini("Ответы.txt", row.count, row.picture));
        std::size_t counts = 0;
        // Every closing line, good or bad, contains " found", so a second one left over from the
        // bank's own report would raise the count to 2. Moving on by one character keeps the
        // search from meeting the same place again.
        for (std::size_t at = 0; (at = run.out.find(" found", at)) != std::string::npos; ++at)
            ++counts;
        EXPECT_EQ(counts, 1u) << row.room << "\n" << run.out;
        // Guards the subtraction below: sizes are unsigned, so output shorter than the expected
        // line would give a huge offset and substr would throw.
        ASSERT_GE(run.out.size(), row.lastLine.size()) << row.room;
        EXPECT_EQ(run.out.substr(run.out.size() - row.lastLine.size()), row.lastLine)
            << row.room << "\n"
            << run.out;
    }
}

// A bank's source saved from LibreOffice Calc as the teacher saves it, byte for byte: tab-separated
// UTF-8 text, CSV with semicolons, and "Unicode text" (UTF-16 LE with its mark).
const std::string kCalcTsv = "\"# section\"\t\"answer\"\t\"text\"\n"
                             "1\t3\t\"Сколько будет 2 + 2?\"\n"
                             "2\t1\t\"Столица \"\"России\"\"?\"\n";
// The same table as the tab-separated one. Only the separator differs, so the check has to work it
// out from the content.
const std::string kCalcCsv = "\"# section\";\"answer\";\"text\"\n"
                             "1;3;\"Сколько будет 2 + 2?\"\n"
                             "2;1;\"Столица \"\"России\"\"?\"\n";
// The length of 164 is needed because every second byte of the Latin text is NUL and a plain
// literal would end at the first one. Digits that follow a NUL are written in octal, such as \062
// for 2, because "\02" would be read as a single character.
const std::string kCalcUnicode(
    "\377\376\"\0#\0 "
    "\0s\0e\0c\0t\0i\0o\0n\0\"\0\t\0\"\0a\0n\0s\0w\0e\0r\0\"\0\t\0\"\0t\0e\0x\0t\0\"\0\n\0"
    "1\0\t\0\063\0\t\0\"\0!\4:\4>\4;\4L\4:\4>\4 \0\061\4C\4\064\4\065\4B\4 \0\062\0 \0+\0 "
    "\0\062\0?\0\"\0\n\0"
    "2\0\t\0\061\0\t\0\"\0!\4B\4>\4;\48\4F\4\060\4 \0\"\0\"\0 \4>\4A\4A\48\48\4\"\0\"\0?\0\"\0\n\0",
    164);

// Files a teacher leaves in the class folder beside tavelin.ini: the check warns about those
// that give a pupil the answers and that someone else than the teacher can read, and only those.
TEST(SetupCheck, WarnsOfAnswersInTheClassFolder)
{
    // A warning needs three things at once: an extension that the check looks at, in upper or
    // lower case; content that is a source, a key or a workbook; and a mode that lets others read
    // the file. The last three rows each lack one of them: mode 0600, plain notes with numbered
    // lines, and the extension .bak on bytes that do bring a warning as .tsv.
    const struct {
        const char *file;
        std::string bytes;
        // Set by chmod after writing, so that the result does not depend on the umask of whoever
        // runs the tests. Mode 0604 covers the case where others may read but the group may not.
        mode_t mode;
        const char *warning; // nullptr: no warning
    } rows[] = {
        {"bank.tsv", kCalcTsv, 0644,
         "a bank's plain source, with the right answer of every question"},
        {"bank.csv", kCalcCsv, 0644, "a bank's plain source"},
        {"Банк.txt", kCalcUnicode, 0644, "a bank's plain source"},
        {"Ключ.CSV", "1;3\r\n2;1\r\n3;7\r\n", 0644, "a plain answer key"},
        {"bank.xlsx", std::string("PK\3\4\24\0\10\10\10\0", 10), 0644,
         "a workbook, where a bank's source and its answers are kept"},
        {"bank.ods", std::string("PK\3\4\24\0\0\10\0\0", 10), 0604, "a workbook"},
        // Only the teacher can read it.
        {"bank.tsv", kCalcTsv, 0600, nullptr},
        // Text that is no source or key.
        {"notes.txt", "Урок 5: принести тетради\n1. Дроби\n2. Проценты, задачи\n", 0644, nullptr},
        // A kind of file the check does not open.
        {"bank.tsv.bak", kCalcTsv, 0644, nullptr},
    };
    for (const auto &row : rows) {
        Room room;
        room.dir.Write(row.file, row.bytes);
        ::chmod(room.dir.File(row.file).c_str(), row.mode);
        const ToolRun run = room.Check(Room::Ini());
        // A warning stops no test.
        EXPECT_EQ(run.code, 0) << row.file << "\n" << run.out;
        if (!row.warning) {
            // The word must be absent from the whole output, in a finding as well as in the
            // closing line.
            EXPECT_EQ(run.out.find("warning"), std::string::npos) << row.file << "\n" << run.out;
            continue;
        }
        // The warning is checked in two pieces, because the words between them say who can read
        // the file and depend on its mode.
        const std::string warning =
            room.ini + ": warning: \"" + row.file + "\" in the class folder is " + row.warning;
        EXPECT_NE(run.out.find(warning), std::string::npos) << warning << "\nin\n" << run.out;
        EXPECT_NE(run.out.find("can read it. Move it out of the class folder (the program needs "
                               "only the files tavelin.ini names)\n"),
                  std::string::npos)
            << run.out;
        // A warning does not undo the good result: the same closing line still says that a test
        // would run, then adds the count of warnings.
        EXPECT_NE(run.out.find("\nNo problems found: a pupil's test would run and be recorded. But "
                               "1 warning: a pupil could read the answers.\n"),
                  std::string::npos)
            << run.out;
    }
}

// The program's own files are never taken for a giveaway, whatever their names, and a room with
// problems counts its warnings on the same last line.
TEST(SetupCheck, WarningsBesideProblems)
{
    Room room;
    room.dir.Write("bank.tsv", kCalcTsv);
    room.dir.Write("key.tsv", "1\t3\n2\t1\n");
    for (const char *file : {"bank.tsv", "key.tsv"})
        ::chmod(room.dir.File(file).c_str(), 0644);
    // A results log named like a source is still the log.
    room.dir.Write("log.csv", "");
    // The picture that does not exist is the one problem here; the two readable answer files are
    // the warnings.
    std::string ini = Room::Ini("Ответы.txt", "4", "none.bmp");
    // The name is replaced in Windows-1251 bytes, which is harmless because both names are ASCII.
    ini.replace(ini.find("log.txt"), 7, "log.csv");
    const ToolRun run = room.Check(ini);
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("warning: \"bank.tsv\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("warning: \"key.tsv\""), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("warning: \"log.csv\""), std::string::npos) << run.out;
    const std::string last = "\n1 problem found, and 2 warnings.\n";
    // Taking the smaller size keeps the offset from going below zero; if the output is too short,
    // it is compared whole and the test fails with the text shown.
    EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), last.size())), last)
        << run.out;
}

TEST(SetupCheck, FilesThatCannotBeUsed)
{
    // For root, opening a file succeeds whatever its mode, so both findings would be absent and
    // the test would fail without a cause in the code.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    Room room;
    ::chmod(room.dir.File("log.txt").c_str(), 0444);
    ::chmod(room.dir.File("bank.txt").c_str(), 0);
    const ToolRun run = room.Check(Room::Ini());
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find(", line 1: question file \"bank.txt\" cannot be read (Permission "
                           "denied)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(", line 3: results log \"log.txt\" cannot be appended to (Permission "
                           "denied)"),
              std::string::npos)
        << run.out;
}

// The room check, "Начать" (CheckResultsLog, which the program asks before a test) and the menu
// launcher's check-log agree on every kind of log; as an ordinary user the permission rows bind.
TEST(SetupCheck, AgreesWithTheProgramOnTheResultsLog)
{
    // Root may read and write a file of any mode, so for root the two restricted rows take
    // records; the expected values follow the user who runs the test.
    const bool root = ::geteuid() == 0;
    struct Row {
        const char *what;
        std::function<std::string(Room &)> make; // the log's name, as line 3 gives it
        bool takesRecords;
    };
    // Returns a function for the table. The mode is captured by value because the inner function
    // runs long after this call has ended.
    const auto withMode = [](mode_t mode) {
        return [mode](Room &room) {
            ::chmod(room.dir.File("log.txt").c_str(), mode);
            return std::string("log.txt");
        };
    };
    // Mode 0222 is refused although appending alone would work, so the program needs to read the
    // log as well. Opening a FIFO can wait for the other end, so the refusal must come without an
    // ordinary open. Writing to /dev/full fails as on a full disk, and it is turned down as a
    // device before that.
    const Row rows[] = {
        {"a normal log", withMode(0644), true},
        // As a pupil meets a log of mode 0622 that the teacher owns.
        {"mode 0222: written, not read", withMode(0222), root},
        {"mode 0444: read, not written", withMode(0444), root},
        {"a folder",
         [](Room &room) {
             ::mkdir(room.dir.File("logs").c_str(), 0755);
             return std::string("logs");
         },
         false},
        {"a FIFO",
         [](Room &room) {
             ::mkfifo(room.dir.File("fifo").c_str(), 0666);
             return std::string("fifo");
         },
         false},
        {"a device", [](Room &) { return std::string("/dev/full"); }, false},
        {"missing", [](Room &) { return std::string("none.txt"); }, false},
    };
    for (const Row &row : rows) {
        Room room;
        const std::string log = row.make(room);
        std::string ini = Room::Ini();
        ini.replace(ini.find("log.txt"), 7, log);
        const ToolRun run = room.Check(ini);
        const bool roomCheckPasses = run.code == 0;

        // A name that begins with a slash stands for itself; any other belongs to the room's
        // folder, the same rule that the room check must follow.
        const std::string path = log.starts_with('/') ? log : room.dir.File(log);
        // CheckResultsLog has no result to look at: a normal return means that the log is
        // accepted, and InOutError means that it is refused.
        bool programTakes = true;
        try {
            CheckResultsLog(path);
        } catch (const InOutError &) {
            programTakes = false;
        }
        const ToolRun launcher = ToolRun::Bank({"check-log", path});
        std::ostringstream clause;
        const ExitCode logCheck = CheckLogTakesRecord(path, clause);

        // The program is held to the table, and the others are then held to the program, so a
        // failure shows which of them has drifted.
        EXPECT_EQ(programTakes, row.takesRecords) << row.what;
        EXPECT_EQ(roomCheckPasses, programTakes) << row.what << "\n" << run.out;
        EXPECT_EQ(launcher.code == 0, programTakes) << row.what << "\n" << launcher.out;
        EXPECT_EQ(logCheck == ExitCode::Fine, programTakes) << row.what << "\n" << clause.str();
        // One line, which the launcher puts inside a sentence of its own.
        EXPECT_EQ(clause.str().find('\n'), clause.str().size() - 1) << row.what;
    }
}

// A results log in a folder on the school's file server: a note with what the server and the
// PCs' mounts must do, never a problem; nothing for a local disk.
TEST(SetupCheck, NotesAResultsLogOnANetworkFileSystem)
{
    struct Row {
        const char *what;
        // Empty when the system could not tell the type; the check then stays silent instead of
        // guessing.
        std::optional<unsigned long> type; // statfs f_type of the log's folder
        const char *named;                 // in the note; nullptr for no note
        const char *advice;
    };
    // Three different numbers lead to the same "(SMB)", since the advice is for the kind of server
    // and not for the protocol's version. The advice column holds just a key phrase of the note.
    const Row rows[] = {
        {"ext4", 0xEF53, nullptr, nullptr},
        {"tmpfs", 0x01021994, nullptr, nullptr},
        {"unknown", std::nullopt, nullptr, nullptr},
        {"NFS", 0x6969, "(NFS)", "nolock"},
        {"SMB", 0x517B, "(SMB)", "cache=strict"},
        {"CIFS", 0xFF534D42, "(SMB)", "byte-range locks"},
        {"SMB2", 0xFE534D42, "(SMB)", "cache=strict"},
        {"FUSE", 0x65735546, "(FUSE, such as GlusterFS or SSHFS)", "pass byte-range locks on"},
        {"CephFS", 0x00C36400, "(CephFS)", "pass byte-range locks on"},
    };
    for (const Row &row : rows) {
        Room room;
        room.dir.Write("tavelin.ini", Room::Ini());
        std::vector<std::string> asked;
        std::ostringstream out;
        // The third argument takes the place of the system query, so network file systems can be
        // tested on a local disk. It also records which folder was asked about.
        const ExitCode code = CheckSetup(room.ini, out, [&](const std::string &folder) {
            asked.push_back(folder);
            return row.type;
        });
        // The note must leave the result alone: a log on a server is still a room without
        // problems.
        EXPECT_EQ(code, ExitCode::Fine) << row.what << "\n" << out.str();
        EXPECT_NE(out.str().find("No problems found"), std::string::npos) << row.what;
        // One question for the whole run, about the folder that holds the log. The assertion also
        // protects the access to the first element below.
        ASSERT_EQ(asked.size(), 1u) << row.what;
        EXPECT_EQ(asked[0], room.dir.File("")) << row.what;
        const std::string note =
            room.ini + ", line 3: note: results log \"log.txt\" lies on a network file system ";
        const std::size_t at = out.str().find(note);
        if (!row.named) {
            EXPECT_EQ(out.str().find("network file system"), std::string::npos) << row.what;
            continue;
        }
        // Without a stop here, substr would be called with npos and throw instead of showing the
        // output.
        ASSERT_NE(at, std::string::npos) << row.what << "\n" << out.str();
        // Cuts out the note's own line, so that the name of the file system and the advice must
        // both stand in it and cannot be picked up from elsewhere in the report.
        const std::string line = out.str().substr(at, out.str().find('\n', at) - at);
        EXPECT_NE(line.find(row.named), std::string::npos) << line;
        EXPECT_NE(line.find(row.advice), std::string::npos) << line;
    }
}

// The room's check in Russian: findings that name tavelin.ini and its lines, the bank's report
// inside, a warning, and one count at the end with its nouns in the forms of their numbers.
TEST(SetupCheck, ReportsInRussian)
{
    Room room;
    room.dir.Write("key.csv", "1\t2\r\n2\t5\r\n3\t1\r\n");
    ::chmod(room.dir.File("key.csv").c_str(), 0644);
    // Three problems are prepared: a log that does not exist, and a test of 5 questions that is
    // too long for two bands. The answer key adds one warning.
    std::string ini = Room::Ini("Ответы.txt", "5");
    ini.replace(ini.find("log.txt"), 7, "journal.txt");
    room.dir.Write("tavelin.ini", ini);
    // Declared after the files are in place; both direct calls below run while it is alive.
    const i18n::LanguageScope russian("ru");
    std::ostringstream out;
    EXPECT_EQ(CheckSetup(room.ini, out), ExitCode::Problems);
    const std::string where = room.ini + ", строка ";
    // The lines that begin with a break and two blanks belong to the bank's report, which is set
    // inside the room's. Paths and quoted file names stay as they are in every language.
    for (const std::string &line : {
             where + "1: файл вопросов \"bank.txt\" на месте\n",
             where + "3: журнал результатов \"journal.txt\" не существует; программа только "
                     "дописывает в него и сама его не создаёт. Создайте его пустым файлом\n",
             where + "4: число вопросов: 5\n",
             where + "5: файл анимации \"anim.gif\": рисунок GIF\n",
             std::string("\n  Класс 8-9: самый длинный тест — 4 вопроса\n"),
             std::string("\n  Тест из 5 вопросов слишком длинный для класса 8-9 (не больше 4 "
                         "вопросов), 10-11 "
                         "(не больше 4 вопросов)\n"),
             room.ini + ": предупреждение: \"key.csv\" в папке класса — это ключ ответов в виде "
                        "простого текста, и его может прочитать любой пользователь этого "
                        "компьютера. Уберите его из папки класса (программе нужны только файлы, "
                        "указанные в tavelin.ini)\n",
         })
        EXPECT_NE(out.str().find(line), std::string::npos) << line << "\nin\n" << out.str();
    // The noun has to fit its number: 3 takes "проблемы" and 1 takes "предупреждение".
    const std::string last = "\nНайдено: 3 проблемы и 1 предупреждение.\n";
    EXPECT_EQ(out.str().substr(out.str().size() - std::min(out.str().size(), last.size())), last)
        << out.str();

    // The launcher's clause, whose reason is the program's message in Russian.
    ::mkdir(room.dir.File("logs").c_str(), 0755);
    std::ostringstream clause;
    // The clause holds the reason alone, with no path and no line number, because the launcher
    // supplies the rest of the sentence.
    EXPECT_EQ(CheckLogTakesRecord(room.dir.File("logs"), clause), ExitCode::Problems);
    EXPECT_EQ(clause.str(), "Нет доступа к файлу\n");
}

// Code 2 and the error stream are for a check that could not take place; findings about a room,
// however bad, go to standard output with code 1.
TEST(SetupCheck, AMissingConfigurationFileStopsTheCheck)
{
    // A bare folder instead of a Room: the point is that there is no tavelin.ini to read.
    TempDir dir;
    const ToolRun run = ToolRun::Bank({"check-config", dir.File("tavelin.ini")});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("the program says \"File not found\" at start and loads no bank"),
              std::string::npos)
        << run.err;
}

// The program's opener refuses anything that is no regular file as "File access denied"; the
// check foretells that, not "File not found".
TEST(SetupCheck, AConfigurationFileThatIsNoFile)
{
    TempDir dir;
    ::mkdir(dir.File("7a").c_str(), 0755);
    ::mkfifo(dir.File("fifo.ini").c_str(), 0644);
    // Besides the reason, the folder row expects a hint, since naming the class folder instead of
    // the file in it is an easy slip.
    const struct {
        std::string path;
        std::string says;
    } rows[] = {
        {dir.File("7a"), "it is a folder; the program says \"File access denied\" at start and "
                         "loads no bank. To check a class folder, name its tavelin.ini"},
        {"/dev/null", "it is a device, not a file; the program says \"File access denied\""},
        {dir.File("fifo.ini"), "it is a FIFO (named pipe), not a file; the program says \"File "
                               "access denied\""},
    };
    for (const auto &row : rows) {
        // What the program's opener says, which the check foretells.
        std::string programSays;
        try {
            // The FIFO has no writer, and an ordinary open for reading would wait for one; the
            // test finishes because the opener refuses without waiting.
            OpenRegularFile(row.path, OpenFor::Reading);
        } catch (const InOutError &error) {
            programSays = error.message();
        }
        EXPECT_EQ(programSays, "File access denied") << row.path;
        const ToolRun run = ToolRun::Bank({"check-config", row.path});
        EXPECT_EQ(run.code, 2) << row.path;
        // Path and reason are searched for as one piece, so the message must give the reason right
        // after the file it is about.
        EXPECT_NE(run.err.find("cannot read " + row.path + ": " + row.says), std::string::npos)
            << run.err;
    }
}

TEST(SetupCheck, PictureKindsByTheirFirstBytes)
{
    // The smallest header taken for EMF: the byte 1 at the start and " EMF" in bytes 40 to 43. One
    // byte less, as in the row with 43 bytes, and the signature is incomplete, so the answer is
    // None.
    std::string emf(44, '\0');
    emf[0] = 1;
    emf.replace(40, 4, " EMF");
    // Headers that contain NUL bytes are built with an explicit length. Near misses stand beside
    // the hits: GIF90a beside GIF87a, and a cursor that differs from an icon in its third byte
    // alone.
    const struct {
        std::string header;
        PictureKind kind;
    } rows[] = {
        {kGif, PictureKind::Gif},
        {"GIF87a", PictureKind::Gif},
        {"GIF90a", PictureKind::None},
        {kBmp, PictureKind::Bmp},
        {std::string("\0\0\1\0\1\0", 6), PictureKind::Ico},
        {std::string("\0\0\2\0\1\0", 6), PictureKind::None}, // a cursor
        {"\xD7\xCD\xC6\x9A", PictureKind::Wmf},
        {std::string("\1\0\x09\0\0\3", 6), PictureKind::Wmf},
        {emf, PictureKind::Emf},
        {emf.substr(0, 43), PictureKind::None},
        {"\x89PNG\r\n\x1a\n", PictureKind::None},
        {"", PictureKind::None},
    };
    for (const auto &row : rows)
        EXPECT_EQ(PictureKindOf(row.header), row.kind) << row.header;
    // The name decides by its extension whatever the case of the letters; the folder and the
    // Cyrillic part have no influence.
    EXPECT_EQ(PictureKindOfName("a/Фон.BMP"), PictureKind::Bmp);
    // The dot belongs to the folder, so the file has no extension. A search for the last dot in
    // the whole path would get this wrong.
    EXPECT_EQ(PictureKindOfName("a.gif/fon"), PictureKind::None);
    EXPECT_EQ(PictureKindOfName("fon.jpeg"), PictureKind::None);
}

// The findings as data are what check-config prints, line for line, and each is told as the
// problem, warning or fine finding it is: the teacher's window lists them from this data.
TEST(SetupCheck, FindingsAreThePrintedLinesWithTheirKinds)
{
    using Kind = FindingKind;
    // One finding that must be present. The list in a row is a selection, so a report may hold
    // more findings than it names.
    struct Expected {
        std::optional<std::size_t> line; // 0-based
        Kind kind;
        std::string says;
    };
    const struct {
        const char *room;
        std::function<void(Room &)> make;
        std::vector<Expected> findings;
        // True where the check could not go on reading the configuration, as with a question count
        // that is not a number; a count of 0 is a problem but does not stop it.
        bool stopped;
    } rows[] = {
        {"good",
         [](Room &room) { room.dir.Write("tavelin.ini", Room::Ini()); },
         {{1, Kind::Fine, "answer list"},
          {3, Kind::Fine, "question count 4"},
          {std::nullopt, Kind::Fine, "as \"check\" sees it"}},
         false},
        {"answer list missing",
         [](Room &room) { room.dir.Write("tavelin.ini", Room::Ini("answers.txt")); },
         {{1, Kind::Problem, "answer list \"answers.txt\" is not there"},
          {std::nullopt, Kind::Problem, "the program loads no bank"}},
         false},
        {"question count 0",
         [](Room &room) { room.dir.Write("tavelin.ini", Room::Ini("Ответы.txt", "0")); },
         {{3, Kind::Problem, "a test needs 1 question or more"}},
         false},
        {"test too long for the bank",
         [](Room &room) { room.dir.Write("tavelin.ini", Room::Ini("Ответы.txt", "50")); },
         {{3, Kind::Fine, "question count 50"},
          {std::nullopt, Kind::Problem, "as \"check\" sees it"}},
         false},
        {"question count not a number",
         [](Room &room) { room.dir.Write("tavelin.ini", Room::Ini("Ответы.txt", "x")); },
         {{3, Kind::Problem, "not a whole number"}},
         true},
        {"answer key readable by all",
         [](Room &room) {
             room.dir.Write("tavelin.ini", Room::Ini());
             room.dir.Write("key.csv", "1\t2\r\n2\t5\r\n3\t1\r\n");
             ::chmod(room.dir.File("key.csv").c_str(), 0644);
         },
         {{std::nullopt, Kind::Warning, "a plain answer key"}},
         false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.room);
        Room room;
        row.make(room);
        // Taken from the same room as the tool's run below, with nothing changed in between, so
        // any difference lies in how the findings are turned into text.
        const SetupReport report = CheckSetupFindings(room.ini);
        const ToolRun run = ToolRun::Bank({"check-config", room.ini});
        std::string printed;
        for (const SetupFinding &finding : report.findings)
            for (const std::string &line : PrintedLines(report, finding))
                printed += line + "\n";
        // One finding can print several lines, as the bank's report does. Together with the
        // closing summary they must give the tool's output exactly, which leaves no text that
        // exists in print alone.
        EXPECT_EQ(printed + report.summary + "\n", run.out);
        EXPECT_EQ(static_cast<int>(report.exitCode()), run.code);
        EXPECT_EQ(report.stopped, row.stopped);
        for (const Expected &want : row.findings) {
            const auto found = std::find_if(
                report.findings.begin(), report.findings.end(), [&](const SetupFinding &f) {
                    return f.line == want.line && f.text.find(want.says) != std::string::npos;
                });
            // The iterator is dereferenced next, so a finding that is absent must end the test
            // here.
            ASSERT_NE(found, report.findings.end()) << want.says << "\nin\n" << run.out;
            EXPECT_EQ(found->kind, want.kind) << want.says;
        }
        // A problem is counted as a problem finding, or within the bank's report.
        std::size_t problemFindings = 0;
        // The bank's own findings are left out of this sum, because one of them can stand for
        // several problems.
        for (const SetupFinding &finding : report.findings)
            problemFindings += finding.kind == Kind::Problem && !finding.bank;
        // Greater or equal, not equal: a test that is too long for several bands adds a problem
        // for each band, while no finding of the room itself is a problem.
        EXPECT_GE(report.problems, problemFindings);
        // The count and the kinds must agree on the one thing that matters most: there are no
        // problems exactly when neither the room nor the bank has a problem finding.
        EXPECT_EQ(report.problems == 0,
                  problemFindings == 0 &&
                      std::none_of(
                          report.findings.begin(), report.findings.end(),
                          [](const SetupFinding &f) { return f.bank && f.kind == Kind::Problem; }));
    }
}

} // namespace
} // namespace tavelin::tools
