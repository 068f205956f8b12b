#include "configuration.h"

#include "cp1251.h"
#include "ioerror.h"
#include "textreader.h"

#include <QFile>

#include <cstdint>

namespace tavelin {

void ReadConfiguration(const std::string &path, ProgramValues &values, BankFiles &bank)
{
    TextReader ini(path);
    ini.ReadLine(bank.QuestionFile);
    ini.ReadLine(bank.AnswerListFile);
    ini.ReadLine(values.ResultFile);
    std::int32_t count = 0;
    const bool valid = ini.ReadInteger(count);
    ini.SkipLine();
    values.QuestionCount = count;
    if (!valid)
        throw InOutError(IoCode::InvalidNumericInput);
    ini.ReadLine(values.AnimationFile);
    ini.ReadLine(values.PictureFile);
}

std::string FileSystemPath(std::string_view cp1251Path)
{
    return Cp1251ToUtf8(cp1251Path);
}

QString FileSystemPathString(std::string_view cp1251Path)
{
    return QFile::decodeName(QByteArray::fromStdString(FileSystemPath(cp1251Path)));
}

} // namespace tavelin
