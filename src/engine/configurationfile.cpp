#include "configurationfile.h"

#include "cp1251.h"
#include "ioerror.h"
#include "sizelimits.h"
#include "textreader.h"

#include <string_view>

namespace tavelin {

namespace {

// What each line names, for the errors that point at one.
constexpr const char *kLineRoles[] = {
    "файл вопросов",  "список ответов", "журнал результатов",
    "число вопросов", "анимация",       "картинка",
};

[[noreturn]] void BadLine(const TextReader &ini, int line, const std::string &problem)
{
    throw InOutError(IoCode::FileNotFound, ini.path(),
                     "Строка " + std::to_string(line) + " файла настроек (" + kLineRoles[line - 1] +
                         ") " + problem);
}

// A path line: present, not empty, without a NUL byte (which no file name can hold: the file
// would be looked for under a name cut short).
void ReadPathLine(TextReader &ini, int line, std::string &value, bool strict)
{
    if (!strict) {
        ini.ReadLine(value);
        return;
    }
    if (ini.AtEnd())
        BadLine(ini, line, "отсутствует: в файле должно быть шесть строк");
    ini.ReadLine(value);
    // A file saved as "Unicode" (UTF-16) or UTF-8 with a byte-order mark: every name in it
    // would be looked for under a garbled name.
    const std::string_view text = value;
    if (line == 1 && (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")))
        BadLine(ini, line,
                "начинается с метки кодировки UTF-16 (в Блокноте: «Юникод»): сохраните файл в "
                "кодировке ANSI, то есть Windows-1251");
    if (line == 1 && text.starts_with("\xEF\xBB\xBF"))
        BadLine(ini, line,
                "начинается с метки кодировки UTF-8: сохраните файл в кодировке ANSI, то есть "
                "Windows-1251");
    if (value.empty())
        BadLine(ini, line, "пуста: в ней должно быть имя файла");
    if (value.find('\0') != std::string::npos)
        BadLine(ini, line, "содержит нулевой байт: файл сохранён не как текст");
}

void Read(const std::string &path, Configuration &configuration, bool strict)
{
    TextReader ini(path, limits::kConfigurationFileBytes);
    ReadPathLine(ini, 1, configuration.QuestionFile, strict);
    ReadPathLine(ini, 2, configuration.AnswerListFile, strict);
    ReadPathLine(ini, 3, configuration.ResultFile, strict);
    std::int32_t count = 0;
    const bool present = !ini.AtEnd();
    const bool valid = ini.ReadInteger(count);
    ini.SkipLine();
    configuration.QuestionCount = count;
    if (!valid)
        throw InOutError(IoCode::InvalidNumericInput, ini.path());
    if (strict && !present)
        throw InOutError(IoCode::InvalidNumericInput, ini.path(),
                         "Строка 4 файла настроек (число вопросов) отсутствует: в файле должно "
                         "быть шесть строк");
    ReadPathLine(ini, 5, configuration.AnimationFile, strict);
    ReadPathLine(ini, 6, configuration.PictureFile, strict);
}

} // namespace

void ReadConfigurationFile(const std::string &path, Configuration &configuration)
{
    Read(path, configuration, true);
}

void ReadConfigurationValues(const std::string &path, Configuration &configuration)
{
    Read(path, configuration, false);
}

std::string FileSystemPath(std::string_view cp1251Path)
{
    return Cp1251ToUtf8(cp1251Path);
}

} // namespace tavelin
