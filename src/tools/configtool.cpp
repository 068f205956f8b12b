/*
 * Reads the configuration file, turns the result into a fixed table of names and texts, and prints
 * either one matching text or the whole table. Nothing reaches the stream until reading has
 * succeeded. A requested name is checked only after that, so an unreadable file is reported before
 * a wrong name.
 */
#include "configtool.h"

#include "configurationfile.h"
#include "fileio.h"
#include "ioerror.h"
#include "toolerror.h"
#include "translation.h"

#include <array>
#include <string_view>

namespace tavelin::tools {

using i18n::Format;
using i18n::Tr;

namespace {

struct Value {
    // Views a string literal in Values, so it stays valid without a copy; the text is owned.
    std::string_view name;
    std::string text; // UTF-8
    // Decides the quotes in the full listing; only the question count turns it off.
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
        // This failure gets a sentence of its own and quotes error.message() untranslated; the
        // others go through RunTimeMessage, which translates.
        if (error.code() == static_cast<int>(IoCode::InvalidNumericInput)) {
            // TRANSLATORS: %2 is the program's own message, which it shows in English.
            throw ToolError(Format(Tr("%1: the question count is not an integer; Tavelin stops "
                                      "reading there with \"%2\" and loads no bank"),
                                   path, error.message()));
        }
        throw ToolError(Format(Tr("cannot read %1: %2"), path, RunTimeMessage(error)));
    }
    const auto values = Values(read);
    if (value) {
        for (const Value &shown : values) {
            // The match is exact, including case, and the text is printed without quotes even for
            // a path.
            if (shown.name == *value) {
                out << shown.text << "\n";
                return static_cast<int>(ExitCode::Fine);
            }
        }
        throw ToolError(Format(Tr("--value needs QuestionFile, AnswerListFile, ResultFile, "
                                  "QuestionCount, AnimationFile or PictureFile, not \"%1\""),
                               *value),
                        ErrorKind::Usage);
    }
    for (const Value &shown : values) {
        // Pads each name to column 16: "AnswerListFile" has 14 characters and gets two spaces. A
        // name must not exceed 16, because the unsigned subtraction would wrap to a huge count.
        out << shown.name << std::string(16 - shown.name.size(), ' ');
        if (shown.isPath)
            out << "\"" << shown.text << "\"\n";
        else
            out << shown.text << "\n";
    }
    return static_cast<int>(ExitCode::Fine);
}

} // namespace tavelin::tools
