/*
 * Turns a folder name into an absolute path, reads the configuration found there and works out, on
 * request, the full paths of the files it names. A configuration that failed to load makes all of
 * those paths empty.
 */
#include "classfolder.h"

#include "answerslog.h"
#include "fileio.h"
#include "ioerror.h"

#include <filesystem>

namespace tavelin::teacher {

namespace {

std::string Joined(const std::string &folder, const std::string &name)
{
    return folder == "/" ? folder + name : folder + '/' + name;
}

} // namespace

std::string ClassFolder::IniPath() const
{
    return Joined(folder, kConfigurationFile);
}

// An empty name stays empty, so callers can tell that nothing was named. In "/srv/8A" the name
// "log.txt" becomes "/srv/8A/log.txt", while "/tmp/log.txt" is kept as it is.
std::string ClassFolder::Resolved(const std::string &cp1251) const
{
    if (cp1251.empty())
        return {};
    const std::string name = FileSystemPath(cp1251);
    return name.starts_with('/') ? name : Joined(folder, name);
}

std::string ClassFolder::ResultsLogPath() const
{
    return problem ? std::string() : Resolved(configuration.ResultFile);
}

std::string ClassFolder::AnswersLogPath() const
{
    const std::string log = ResultsLogPath();
    return log.empty() ? log : AnswersLogBeside(log);
}

std::string ClassFolder::QuestionFilePath() const
{
    return problem ? std::string() : Resolved(configuration.QuestionFile);
}

std::string ClassFolder::AnswerListPath() const
{
    return problem ? std::string() : Resolved(configuration.AnswerListFile);
}

std::string ClassFolder::DisplayName() const
{
    const std::filesystem::path path(folder);
    const std::string name = path.filename().string();
    return name.empty() ? folder : name;
}

ClassFolder OpenClassFolder(const std::string &folder)
{
    ClassFolder opened;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    if (error)
        absolute = folder;
    std::string text = absolute.lexically_normal().string();
    // Normalizing keeps a final slash, which would leave DisplayName without a last part to show.
    // The size test spares the root "/".
    while (text.size() > 1 && text.ends_with('/'))
        text.pop_back();
    opened.folder = text;
    try {
        ReadConfigurationFile(opened.IniPath(), opened.configuration);
    } catch (const InOutError &e) {
        opened.problem = tools::DescribeError(e);
        // Values read before the failure must not linger beside the problem.
        opened.configuration = {};
    }
    return opened;
}

} // namespace tavelin::teacher
