#include "configtool.h"

#include "configurationfile.h"
#include "ioerror.h"
#include "toolerror.h"

#include <array>
#include <string_view>

namespace tavelin::tools {
namespace {

struct Value {
    std::string_view name;
    std::string text; // UTF-8
    bool isPath = true;
};

std::array<Value, 6> Values(const Configuration &read)
{
    return {{
        {"QuestionFile", FileSystemPath(read.QuestionFile)},
        {"AnswerListFile", FileSystemPath(read.AnswerListFile)},
        {"ResultFile", FileSystemPath(read.ResultFile)},
        {"QuestionCount", std::to_string(read.QuestionCount), false},
        {"AnimationFile", FileSystemPath(read.AnimationFile)},
        {"PictureFile", FileSystemPath(read.PictureFile)},
    }};
}

} // namespace

int ShowConfiguration(const std::string &path, const std::optional<std::string> &value,
                      std::ostream &out)
{
    Configuration read;
    try {
        ReadConfigurationValues(path, read);
    } catch (const InOutError &error) {
        if (error.code() == static_cast<int>(IoCode::InvalidNumericInput)) {
            throw ToolError(path +
                            ": the question count is not an integer; Tavelin stops "
                            "reading there with \"" +
                            error.message() + "\" and loads no bank");
        }
        throw ToolError("cannot read " + path + ": " + error.message());
    }
    const auto values = Values(read);
    if (value) {
        for (const Value &shown : values) {
            if (shown.name == *value) {
                out << shown.text << "\n";
                return static_cast<int>(ExitCode::Fine);
            }
        }
        throw ToolError("--value needs " + std::string(kConfigurationValueNames) + ", not \"" +
                            *value + "\"",
                        ErrorKind::Usage);
    }
    for (const Value &shown : values) {
        out << shown.name << std::string(16 - shown.name.size(), ' ');
        if (shown.isPath)
            out << "\"" << shown.text << "\"\n";
        else
            out << shown.text << "\n";
    }
    return static_cast<int>(ExitCode::Fine);
}

} // namespace tavelin::tools
