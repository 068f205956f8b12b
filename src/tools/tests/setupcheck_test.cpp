#include "bankfixture.h"
#include "cp1251.h"
#include "ioerror.h"
#include "resultrecord.h"
#include "setupcheck.h"
#include "tempdir.h"
#include "toolrun.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace tavelin::tools {
namespace {

using testsupport::BankFixture;
using testsupport::TempDir;

// The smallest GIF: header, a 1x1 screen with a two-colour table, one image, the trailer.
const std::string kGif("GIF89a\1\0\1\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\1\0\1\0\0\2\2D\1\0;", 35);
const std::string kBmp = "BM" + std::string(60, '\0');

// A room as a teacher sets it up: a bank of 4 questions a section, an answer list of 7 entries
// with a Cyrillic name, an empty results log, an animation and a background picture.
struct Room {
    TempDir dir;
    std::string ini;

    Room()
    {
        dir.Write("bank.txt", BankFixture::Numbered({4, 4, 4, 4, 4, 4}).QuestionFile());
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
        dir.Write("tavelin.ini", iniBytes);
        return ToolRun::Bank({"check-config", ini});
    }
};

TEST(SetupCheck, AGoodRoomPasses)
{
    Room room;
    const ToolRun run = room.Check(Room::Ini());
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    const std::string where = room.ini + ", line ";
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

// The mistakes teachers make in the configuration file, each with the exact bytes and what the
// check says about it. Every one ends with exit code 1.
TEST(SetupCheck, TeacherMistakesInTheConfiguration)
{
    const std::string good = Room::Ini();
    std::string lfOnly = good;
    for (std::size_t at; (at = lfOnly.find("\r\n")) != std::string::npos;)
        lfOnly.erase(at, 1);
    const std::string utf8 = "bank.txt\r\nОтветы.txt\r\nlog.txt\r\n4\r\nanim.gif\r\nfon.bmp\r\n";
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
        Room room;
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
        EXPECT_EQ(run.out.find("No problems found:"), std::string::npos) << row.mistake;
    }
}

TEST(SetupCheck, FilesThatCannotBeUsed)
{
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
    const bool root = ::geteuid() == 0;
    struct Row {
        const char *what;
        std::function<std::string(Room &)> make; // the log's name, as line 3 gives it
        bool takesRecords;
    };
    const auto withMode = [](mode_t mode) {
        return [mode](Room &room) {
            ::chmod(room.dir.File("log.txt").c_str(), mode);
            return std::string("log.txt");
        };
    };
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

        const std::string path = log.starts_with('/') ? log : room.dir.File(log);
        bool programTakes = true;
        try {
            CheckResultsLog(path);
        } catch (const InOutError &) {
            programTakes = false;
        }
        const ToolRun launcher = ToolRun::Bank({"check-log", path});

        EXPECT_EQ(programTakes, row.takesRecords) << row.what;
        EXPECT_EQ(roomCheckPasses, programTakes) << row.what << "\n" << run.out;
        EXPECT_EQ(launcher.code == 0, programTakes) << row.what << "\n" << launcher.out;
    }
}

TEST(SetupCheck, AMissingConfigurationFileStopsTheCheck)
{
    TempDir dir;
    const ToolRun run = ToolRun::Bank({"check-config", dir.File("tavelin.ini")});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("the program says \"File not found\" at start and loads no bank"),
              std::string::npos)
        << run.err;
}

TEST(SetupCheck, PictureKindsByTheirFirstBytes)
{
    std::string emf(44, '\0');
    emf[0] = 1;
    emf.replace(40, 4, " EMF");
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
    EXPECT_EQ(PictureKindOfName("a/Фон.BMP"), PictureKind::Bmp);
    EXPECT_EQ(PictureKindOfName("a.gif/fon"), PictureKind::None);
    EXPECT_EQ(PictureKindOfName("fon.jpeg"), PictureKind::None);
}

} // namespace
} // namespace tavelin::tools
