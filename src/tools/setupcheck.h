#pragma once

#include "toolerror.h"

#include <ostream>
#include <string>
#include <string_view>

namespace tavelin::tools {

// The picture formats the test window shows, told by a file's first bytes.
enum class PictureKind { None, Bmp, Ico, Gif, Wmf, Emf };

// The format a file's first bytes (at least its first 44, where it has them) belong to.
PictureKind PictureKindOf(std::string_view header);
// The format a file name's extension asks the picture loader for, case aside.
PictureKind PictureKindOfName(std::string_view name);
std::string_view PictureKindName(PictureKind kind);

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
ExitCode CheckSetup(const std::string &iniPath, std::ostream &out);

} // namespace tavelin::tools
