// A bank packed from a workbook is the bank packed from the tab-separated export of the same
// sheet, byte for byte: on the kept workbooks, and on ones LibreOffice makes now where it is
// installed.
#include "banksource.h"
#include "banktool.h"
#include "tempdir.h"
#include "workbooktools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavelin::workbook {
namespace {

// The macro comes from the build and has to expand to something std::string can be made from; the
// slash is added here.
std::string Fixture(const std::string &name)
{
    return std::string(TAVELIN_WORKBOOK_FIXTURES) + "/" + name;
}

// The outcome of one pack run. The bytes are filled in only when the code is 0, so a failed run
// has empty bytes and its reason in err.
struct Packed {
    int code = -1;
    std::string bytes;
    std::string err;
};

// Runs the pack command inside this process, writes the bank to `name` in `dir`, and reads it
// back. Two runs may share a name, as long as the caller checks the code before it uses the bytes.
Packed Pack(const std::string &source, const testsupport::TempDir &dir, const std::string &name)
{
    // Runs before the tool does. The check test below calls RunBankTool directly on workbook
    // sources, and it relies on an earlier Pack having made this call.
    UseWorkbooksInTools();
    std::ostringstream out;
    std::ostringstream err;
    Packed packed;
    packed.code = tools::RunBankTool({"pack", source, "-o", dir.File(name)}, out, err);
    packed.err = err.str();
    if (packed.code == 0)
        packed.bytes = dir.Read(name);
    return packed;
}

// The text source is packed first, as the reference for each workbook. A failed ASSERT here
// returns from this helper only, not from the test that called it.
void ExpectSameBank(const std::string &tsv, const std::vector<std::string> &workbooks)
{
    const testsupport::TempDir dir;
    const Packed fromText = Pack(tsv, dir, "text.dat");
    ASSERT_EQ(fromText.code, 0) << fromText.err;
    // Without this, two empty outputs would count as the same bank.
    ASSERT_FALSE(fromText.bytes.empty());
    for (const std::string &workbook : workbooks) {
        const Packed fromWorkbook = Pack(workbook, dir, "workbook.dat");
        ASSERT_EQ(fromWorkbook.code, 0) << workbook << ": " << fromWorkbook.err;
        EXPECT_EQ(fromWorkbook.bytes, fromText.bytes) << workbook;
    }
}

TEST(BankFromWorkbook, KeptWorkbooksPackAsTheirTextExport)
{
    ExpectSameBank(Fixture("bank.tsv"), {Fixture("bank.ods"), Fixture("bank.xlsx")});
}

TEST(BankFromWorkbook, CheckComparesAWorkbookSourceWithItsBank)
{
    const testsupport::TempDir dir;
    ASSERT_EQ(Pack(Fixture("bank.tsv"), dir, "bank.dat").code, 0);
    // The first sheet of the kept workbooks uses answer numbers up to 12, so twelve lines, "answer
    // 1" to "answer 12", cover them.
    std::string answers;
    for (int i = 1; i <= 12; ++i)
        answers += "answer " + std::to_string(i) + "\n";
    std::ostringstream ignored;
    ASSERT_EQ(tools::RunBankTool(
                  {"answers", dir.Write("answers.txt", answers), "-o", dir.File("answers.dat")},
                  ignored, ignored),
              0)
        << ignored.str();
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(tools::RunBankTool({"check", dir.File("bank.dat"), dir.File("answers.dat"),
                                  "--source", Fixture("bank.xlsx")},
                                 out, err),
              0)
        << out.str() << err.str();
    // Both streams are joined, so the test does not depend on which of them the tool writes the
    // difference to.
    EXPECT_EQ((out.str() + err.str()).find("does not give"), std::string::npos) << out.str();

    // A workbook whose first sheet is some other bank is told apart.
    const std::string other = dir.Write("other.tsv", "1\t1\tanother question\n");
    ASSERT_EQ(Pack(other, dir, "other.dat").code, 0);
    // Fresh streams, so that nothing left from the first check can satisfy the search below.
    std::ostringstream out2;
    std::ostringstream err2;
    // The exit code is not looked at here; the test rests on the message alone.
    tools::RunBankTool(
        {"check", dir.File("other.dat"), dir.File("answers.dat"), "--source", Fixture("bank.ods")},
        out2, err2);
    EXPECT_NE((out2.str() + err2.str()).find("does not give"), std::string::npos)
        << out2.str() << err2.str();
}

TEST(BankFromWorkbook, AWorkbookThatCannotBeReadIsAClearError)
{
    const testsupport::TempDir dir;
    // The first four bytes are the signature of a ZIP local file header, so the file starts as an
    // .xlsx does and then breaks off into junk.
    const std::string broken = dir.Write("broken.xlsx", std::string("PK\x03\x04", 4) + "junk");
    const Packed packed = Pack(broken, dir, "out.dat");
    EXPECT_NE(packed.code, 0);
    EXPECT_NE(packed.err.find(broken + ": not a spreadsheet workbook"), std::string::npos)
        << packed.err;
    // A refused source must leave no bank behind that a later step could pick up.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.dat")));
}

// The rows of a sheet go through the reading of a text source's fields; a problem names the row
// and the cell's column.
TEST(BankFromWorkbook, MistakesNameTheRowAndTheCell)
{
    struct Case {
        std::vector<std::vector<std::string>> rows;
        std::size_t line;
        std::size_t column;
        const char *message;
    };
    // A column may name a cell the row does not have: {"1"} has one cell, yet the missing answer
    // is reported at column 2. The star is three bytes of UTF-8 with no place in Windows-1251, and
    // the column is still the cell's, 3, not a position in the text.
    const Case cases[] = {
        {{{"1", "1", "fine"}, {"1", "", "no answer"}}, 2, 2, "the answer number is missing"},
        {{{"1"}}, 1, 2, "the answer number is missing"},
        {{{"7", "1", "x"}}, 1, 1, "from 1 to 6, not \"7\""},
        {{{"1", "1", "two\nlines"}}, 1, 3, "a cell holds a line break"},
        {{{"1", "1", "text", "", "a note"}}, 1, 5, "has 5 columns"},
        {{{"1", "1", "a \xe2\x98\x85 star"}}, 1, 3, "Windows-1251"},
    };
    for (const Case &c : cases) {
        tools::BankSource bank;
        tools::SourceProblems problems;
        EXPECT_FALSE(bank.ParseRows(c.rows, problems)) << c.message;
        // Stops the test when there is no problem, since the next lines index shown[0]. Each case
        // holds one mistake, so a second report would be a fault of the reader.
        ASSERT_EQ(problems.total, 1u) << c.message;
        EXPECT_EQ(problems.shown[0].line, c.line) << c.message;
        EXPECT_EQ(problems.shown[0].column, c.column) << c.message;
        EXPECT_NE(problems.shown[0].message.find(c.message), std::string::npos)
            << problems.shown[0].message;
    }
}

TEST(BankFromWorkbook, CommentsBlankRowsAndEmptyCellsAfterTheTextAreSkipped)
{
    tools::BankSource bank;
    tools::SourceProblems problems;
    // The line break in the first row is no error because the row is a comment. The last row has
    // five cells but passes, as the two after the text are empty.
    EXPECT_TRUE(bank.ParseRows({{"# a\nlong comment", "x"}, {}, {"", " "}, {"2", "3", "q", "", ""}},
                               problems));
    EXPECT_EQ(bank.questionCount(), 1u);
    // Sections count from 1 and the array from 0, so the question of section 2 is at index 1.
    EXPECT_EQ(bank.sectionCounts()[1], 1);
}

// LibreOffice itself makes the workbooks and the export from bank.fods, now.
TEST(BankFromWorkbook, WorkbooksLibreOfficeMakesPackAsItsTextExport)
{
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const testsupport::TempDir dir;
    // A profile of its own keeps the run apart from the user's settings and from a LibreOffice
    // already open on the usual profile.
    const std::string profile = "-env:UserInstallation=file://" + dir.File("profile");
    // soffice writes its output to the current directory, hence the cd. The %s is filled with each
    // format in the loop below.
    const std::string convert = "cd '" + dir.path() + "' && HOME='" + dir.path() + "' soffice " +
                                profile + " --headless --convert-to %s '" + Fixture("bank.fods") +
                                "' >/dev/null 2>&1";
    // The csv format carries its own single quotes, because its spaces and parentheses would
    // otherwise be taken apart by the shell.
    for (const char *format : {"ods", "xlsx", "'csv:Text - txt - csv (StarCalc):9,34,76,1'"}) {
        char command[4096];
        std::snprintf(command, sizeof command, convert.c_str(), format);
        ASSERT_EQ(std::system(command), 0) << command;
    }
    ExpectSameBank(dir.File("bank.csv"), {dir.File("bank.ods"), dir.File("bank.xlsx")});
}

} // namespace
} // namespace tavelin::workbook
