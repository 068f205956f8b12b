#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavelin {

// The configuration file, read from the current working directory.
inline constexpr const char *kConfigurationFile = "tavelin.ini";

// The six values of the configuration file, in the order of its lines. Paths are kept as the
// file holds them, Windows-1251 bytes; FileSystemPath turns them into names to open.
struct Configuration {
    std::string QuestionFile;
    std::string AnswerListFile;
    std::string ResultFile;
    std::int32_t QuestionCount = 0;
    std::string AnimationFile;
    std::string PictureFile;
};

// Reads the six lines of the configuration file: the question file, the answer list, the
// results log, the question count, the animation and the background picture. Path lines are
// taken whole; the count is found by skipping bytes 0 to 32, so it may stand on a later line,
// and the rest of its line is skipped. Raises InOutError when the file cannot be opened or the
// count is not an integer, and also, naming the file and the line, for a missing or empty line,
// a NUL byte in a name, or a file saved with a UTF-16 or UTF-8 byte-order mark: each would
// otherwise end as "File not found" for a name nobody wrote. The values read before the error
// stay set in `configuration`.
void ReadConfigurationFile(const std::string &path, Configuration &configuration);

// The same values read as they stand, a missing line as empty and a missing count as 0, for a
// check that looks at each line itself and says more than the program can. Raises InOutError
// only when the file cannot be opened or the count is not an integer.
void ReadConfigurationValues(const std::string &path, Configuration &configuration);

// A Windows-1251 path as the file system names it (UTF-8 here); ASCII stays as it is.
std::string FileSystemPath(std::string_view cp1251Path);

} // namespace tavelin
