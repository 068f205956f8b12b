/*
 * Writes configuration texts to a temporary folder, reads them with ReadConfigurationFile and
 * compares all six fields with the values that went in. A second test does the same for the demo's
 * own file, whose folder comes from the macro TAVELIN_DEMO_DIR.
 */
#include "configurationfile.h"
#include "cp1251.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tavelin {
namespace {

using testsupport::TempDir;

// A configuration file as a teacher's editor saves it: the six values, Windows-1251, CR LF.
// The program never writes one; only the tests do.
std::string IniFile(const Configuration &values)
{
    // The lines carry no keys, so their order alone says which value is which. A line break inside
    // a value would shift all those after it.
    return values.QuestionFile + "\r\n" + values.AnswerListFile + "\r\n" + values.ResultFile +
           "\r\n" + std::to_string(values.QuestionCount) + "\r\n" + values.AnimationFile + "\r\n" +
           values.PictureFile + "\r\n";
}

std::string Cp(std::string_view utf8)
{
    // The result is dereferenced unchecked, so pass only text that Windows-1251 can hold.
    return *Utf8ToCp1251(utf8);
}

void ExpectSame(const Configuration &read, const Configuration &written)
{
    // One check for each field, so that a failure names the field. A new field needs a line here
    // and in IniFile.
    EXPECT_EQ(read.QuestionFile, written.QuestionFile);
    EXPECT_EQ(read.AnswerListFile, written.AnswerListFile);
    EXPECT_EQ(read.ResultFile, written.ResultFile);
    EXPECT_EQ(read.QuestionCount, written.QuestionCount);
    EXPECT_EQ(read.AnimationFile, written.AnimationFile);
    EXPECT_EQ(read.PictureFile, written.PictureFile);
}

TEST(ConfigurationFile, WrittenValuesReadBackTheSame)
{
    // The count is read over the whole signed 32-bit range, negative numbers included; reading
    // sets no narrower limit.
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    const struct {
        const char *name;
        Configuration values;
    } rows[] = {
        {"plain names", {"questions.txt", "answers.txt", "results.txt", 10, "a.gif", "p.bmp"}},
        {"Cyrillic paths",
         {Cp("Банк/Вопросы.txt"), Cp("Ответы №1.txt"), Cp("C:\\Журнал\\итоги «8-9».txt"), 20,
          Cp("Ёжик.gif"), Cp("Фон.bmp")}},
        {"blanks, quotes and commas kept",
         {" q.txt", "a.txt ", "\"log, 2024\".txt", 1, "  ", "p,q;r.bmp"}},
        {"largest count", {"q", "a", "l", kMax, "g", "p"}},
        {"smallest count", {"q", "a", "l", kMin, "g", "p"}},
        {"count of zero", {"q", "a", "l", 0, "g", "p"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh folder for each row, so no row can read the file of the one before.
        TempDir dir;
        Configuration read;
        ReadConfigurationFile(dir.Write("tavelin.ini", IniFile(row.values)), read);
        ExpectSame(read, row.values);
    }
}

TEST(ConfigurationFile, TheDemosConfiguration)
{
    Configuration read;
    ReadConfigurationFile(TAVELIN_DEMO_DIR "/tavelin.ini", read);
    ExpectSame(read,
               {"questions.txt", "answers.txt", "results.txt", 10, "animation.gif", "picture.bmp"});
}

} // namespace
} // namespace tavelin
