#pragma once

#include "toolerror.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin::tools {

// The picture formats the test window shows, told by a file's first bytes.
enum class PictureKind { None, Bmp, Ico, Gif, Wmf, Emf };

// The format a file's first bytes (at least its first 44, where it has them) belong to.
PictureKind PictureKindOf(std::string_view header);
// The format a file name's extension asks the picture loader for, case aside.
PictureKind PictureKindOfName(std::string_view name);
// What a picture of that kind is ("a GIF picture"), in English as N_ marks it: Tr gives it in
// the reader's language.
const char *PictureKindName(PictureKind kind);

// `tavelin-bank check-config`: checks a room's set-up before the pupils arrive. Reads the
// configuration file at `iniPath` with the program's own reader and checks, line by line, what
// the program does with each value: the bytes of the file itself (UTF-16, a byte order mark, UTF-8
// text, LF-only line ends, a NUL byte in a name, blanks around a name), that each file named is
// there, a regular file and readable, that the results log exists and can be appended to, the bank
// and its answer list as `check` checks them, the question count against every class band, and that
// the animation and the background picture are of a kind the test window shows. It warns, without
// failing, of a file beside the configuration file that gives a pupil the answers (a bank's plain
// source, an answer key, a workbook) when others can read it. Names relative to the current folder
// are taken from the configuration file's folder, the one the program is started in. Returns Fine
// only when a pupil's test would run and be recorded, Problems otherwise; raises ToolError when the
// configuration file itself cannot be read.
// It notes, without failing, a results log on a network file system, with what the file
// server and its clients must do so that the room's PCs can append to it together.
ExitCode CheckSetup(const std::string &iniPath, std::ostream &out);

// The kind of file system a folder lies on, as statfs gives it (f_type); none when unknown.
using FileSystemTypeOf = std::function<std::optional<unsigned long>(const std::string &folder)>;
// As above, with the file systems' kinds told by `typeOf`.
ExitCode CheckSetup(const std::string &iniPath, std::ostream &out, const FileSystemTypeOf &typeOf);

// What the check of a room's set-up found, one finding at a time, for `check-config` to print
// and for the teacher's window to list.
enum class FindingKind {
    Fine,    // as the program needs it, or a note that stops nothing
    Problem, // a pupil's test would not run, or not be recorded
    Warning, // the test runs, but a pupil could read the answers
};

struct SetupFinding {
    // The line of the configuration file (0-based) the finding is about; none for the set-up
    // as a whole.
    std::optional<std::size_t> line;
    FindingKind kind = FindingKind::Fine;
    // What was found and, for a problem, what to do about it: UTF-8, in the reader's language,
    // without the configuration file's name.
    std::string text;
    // The bank's own report, as `check` words it: `text` is its heading, `bankReport` its lines,
    // and `kind` is Problem when it counts any problem.
    bool bank = false;
    std::vector<std::string> bankReport;
};

struct SetupReport {
    std::string iniPath;
    // In the order check-config prints them: line by line, then the set-up as a whole.
    std::vector<SetupFinding> findings;
    // The problems, those of the bank's report each counted, and the warnings.
    std::size_t problems = 0;
    std::size_t warnings = 0;
    // The file's encoding or its question count stop every test, and the check went no further.
    bool stopped = false;
    // The closing line check-config prints (in the reader's language).
    std::string summary;

    ExitCode exitCode() const { return problems == 0 ? ExitCode::Fine : ExitCode::Problems; }
};

// The check of CheckSetup below, as data; raises ToolError when the configuration file itself
// cannot be read.
SetupReport CheckSetupFindings(const std::string &iniPath);
SetupReport CheckSetupFindings(const std::string &iniPath, const FileSystemTypeOf &typeOf);
// The lines check-config prints for one finding of `report`, without their line ends.
std::vector<std::string> PrintedLines(const SetupReport &report, const SetupFinding &finding);
// Prints the report as check-config does, closing line included; returns its exit code.
ExitCode PrintSetupReport(const SetupReport &report, std::ostream &out);

// `tavelin-bank check-log`: whether the results log at `path` takes a record, asked exactly as
// the program asks at "Начать"; nothing is written. Writes one short clause, which the menu's
// launcher puts inside a sentence of its own: the reason, in the reader's language, when it does
// not ("File access denied"). Returns Problems then.
ExitCode CheckLogTakesRecord(const std::string &path, std::ostream &out);

// A network file system, by its statfs type: its name and what a shared results log needs of it,
// in English as N_ marks them: Tr gives them in the reader's language.
struct NetworkFileSystem {
    const char *name;
    const char *needs;
};
// None for a file system of this computer's own disks (or one not known).
std::optional<NetworkFileSystem> NetworkFileSystemOf(unsigned long type);

} // namespace tavelin::tools
