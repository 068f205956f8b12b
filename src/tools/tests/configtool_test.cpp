/*
 * Runs the config command of tavelin-bank on small ini files and checks its exit code, standard
 * output and standard error. One test writes a file in Windows-1251 and expects its settings back
 * in UTF-8, first as a table and then one by one with --value. The other expects refusals, which
 * exit with 2, say why and leave standard output empty.
 */
#include "cp1251.h"
#include "tempdir.h"
#include "toolrun.h"

#include <gtest/gtest.h>

namespace tavelin::tools {
namespace {

using testsupport::TempDir;

TEST(ConfigTool, ShowsWhatTheProgramReads)
{
    TempDir dir;
    // Line 4 empty: the count is sought on line 5, and the two paths after it shift.
    const std::string ini =
        dir.Write("tavelin.ini", *Utf8ToCp1251("Банк/Вопросы.txt\r\n answers.txt \r\n"
                                               "Журнал.txt\r\n\r\n12 вопросов\r\nanim.gif\r\n"
                                               "Фон.bmp\r\nmore\r\n"));
    ToolRun run = ToolRun::Bank({"config", ini});
    EXPECT_EQ(run.code, 0) << run.err;
    // Blanks around a path are kept, and the quotes make them visible. The count is the number its
    // line begins with, 12 of "12 вопросов", and the line after the picture is ignored.
    EXPECT_EQ(run.out, "QuestionFile    \"Банк/Вопросы.txt\"\n"
                       "AnswerListFile  \" answers.txt \"\n"
                       "ResultFile      \"Журнал.txt\"\n"
                       "QuestionCount   12\n"
                       "AnimationFile   \"anim.gif\"\n"
                       "PictureFile     \"Фон.bmp\"\n");
    EXPECT_TRUE(run.err.empty());

    const std::pair<const char *, const char *> values[] = {
        {"QuestionFile", "Банк/Вопросы.txt\n"}, {"AnswerListFile", " answers.txt \n"},
        {"ResultFile", "Журнал.txt\n"},         {"QuestionCount", "12\n"},
        {"AnimationFile", "anim.gif\n"},        {"PictureFile", "Фон.bmp\n"},
    };
    // With --value the setting comes alone, without its name or quotes but still with its blanks.
    for (const auto &[name, shown] : values) {
        run = ToolRun::Bank({"config", ini, "--value", name});
        EXPECT_EQ(run.code, 0) << name;
        EXPECT_EQ(run.out, shown);
    }
}

TEST(ConfigTool, Refusals)
{
    TempDir dir;
    // A well-formed file, so that the rows using it are refused for their options and not for its
    // content.
    const std::string ini = dir.Write("tavelin.ini", "q\r\na\r\nl\r\n10\r\ng\r\np\r\n");
    // Letters right after the digits, as in "12abc", make the count unreadable, whereas "12
    // вопросов" above was accepted.
    const struct {
        std::vector<std::string> args;
        std::string says;
    } rows[] = {
        {{"config", dir.File("none.ini")},
         "cannot read " + dir.File("none.ini") + ": File not found"},
        {{"config", dir.Write("bad.ini", "q\r\na\r\nl\r\n12abc\r\n")},
         "the question count is not an integer; Tavelin stops reading there with \"Invalid "
         "numeric input\""},
        {{"config", ini, "--value", "Score"}, "--value needs QuestionFile,"},
        {{"config", ini, ini}, "usage: tavelin-bank config [INIFILE] [--value NAME]"},
        {{"config", ini, "--count", "3"}, "the option --count does not go with config"},
        {{"check", "q", "a", "--value", "QuestionCount"}, "the option --value does not go with"},
    };
    for (const auto &row : rows) {
        const ToolRun run = ToolRun::Bank(row.args);
        EXPECT_EQ(run.code, 2) << row.says;
        EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

} // namespace
} // namespace tavelin::tools
