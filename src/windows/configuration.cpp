/*
 * Reads the configuration into a local object and then deals its fields out to the program's
 * values and the bank's paths. Hand moves the strings, so the local object is spent afterwards.
 */
#include "configuration.h"

#include <QFile>

#include <utility>

namespace tavelin {
namespace {

void Hand(Configuration &read, ProgramValues &values, BankFiles &bank)
{
    bank.QuestionFile = std::move(read.QuestionFile);
    bank.AnswerListFile = std::move(read.AnswerListFile);
    values.ResultFile = std::move(read.ResultFile);
    values.QuestionCount = read.QuestionCount;
    values.AnimationFile = std::move(read.AnimationFile);
    values.PictureFile = std::move(read.PictureFile);
}

} // namespace

void ReadConfiguration(const std::string &path, ProgramValues &values, BankFiles &bank)
{
    Configuration read;
    try {
        ReadConfigurationFile(path, read);
    } catch (...) {
        // The fields read before the error are handed over first; the bare throw then passes on
        // the same exception.
        Hand(read, values, bank);
        throw;
    }
    Hand(read, values, bank);
}

QString FileSystemPathString(std::string_view cp1251Path)
{
    return QFile::decodeName(QByteArray::fromStdString(FileSystemPath(cp1251Path)));
}

} // namespace tavelin
