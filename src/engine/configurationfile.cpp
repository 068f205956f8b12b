#include "configurationfile.h"

#include "cp1251.h"
#include "ioerror.h"
#include "sizelimits.h"
#include "textreader.h"

namespace tavelin {

void ReadConfigurationFile(const std::string &path, Configuration &configuration)
{
    TextReader ini(path, limits::kConfigurationFileBytes);
    ini.ReadLine(configuration.QuestionFile);
    ini.ReadLine(configuration.AnswerListFile);
    ini.ReadLine(configuration.ResultFile);
    std::int32_t count = 0;
    const bool valid = ini.ReadInteger(count);
    ini.SkipLine();
    configuration.QuestionCount = count;
    if (!valid)
        throw InOutError(IoCode::InvalidNumericInput, ini.path());
    ini.ReadLine(configuration.AnimationFile);
    ini.ReadLine(configuration.PictureFile);
}

std::string FileSystemPath(std::string_view cp1251Path)
{
    return Cp1251ToUtf8(cp1251Path);
}

} // namespace tavelin
