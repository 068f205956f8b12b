#include "setupcheck.h"

#include "answerslog.h"
#include "bankchecker.h"
#include "configurationfile.h"
#include "cp1251.h"
#include "fileio.h"
#include "inputfile.h"
#include "ioerror.h"
#include "resultrecord.h"
#include "resultslogreader.h"
#include "sizelimits.h"
#include "textreader.h"
#include "translation.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <dirent.h>
#include <grp.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace tavelin::tools {
namespace {

using i18n::Format;
using i18n::N_;
using i18n::Tr;
using i18n::Trn;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A name for the terminal, in quotes, line ends, tabs and other control bytes spelt out, so
// that a stray byte shows where it is instead of acting on the terminal.
std::string Shown(std::string_view utf8)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown = "\"";
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\0') {
            shown += "\\0";
        } else if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return shown + "\"";
}

std::string Quoted(std::string_view cp1251)
{
    return Shown(FileSystemPath(cp1251));
}

// A configuration file saved as UTF-16 ("Unicode" in Notepad), which the program reads a byte a
// character like any other.
struct Utf16 {
    const char *order;   // "LE" or "BE"
    const char *marked;  // the byte order mark's bytes, or nullptr without one
    const char *notepad; // what Notepad calls it, in the reader's language (N_)
};

// TRANSLATORS: the names of the encodings in Notepad's "Save as" box.
constexpr const char *kNotepadUtf16Le = N_("Unicode");
constexpr const char *kNotepadUtf16Be = N_("Unicode big endian");

std::optional<Utf16> Utf16Of(std::string_view bytes)
{
    if (bytes.starts_with("\xFF\xFE"))
        return Utf16{"LE", "FF FE", kNotepadUtf16Le};
    if (bytes.starts_with("\xFE\xFF"))
        return Utf16{"BE", "FE FF", kNotepadUtf16Be};
    // Without a mark: a name's ASCII letters come with a NUL byte each, on the same side.
    const std::size_t n = std::min<std::size_t>(bytes.size(), 16) & ~std::size_t(1);
    if (n < 4)
        return std::nullopt;
    bool lowFirst = true;
    bool highFirst = true;
    for (std::size_t i = 0; i < n; i += 2) {
        lowFirst = lowFirst && bytes[i] != '\0' && bytes[i + 1] == '\0';
        highFirst = highFirst && bytes[i] == '\0' && bytes[i + 1] != '\0';
    }
    if (lowFirst)
        return Utf16{"LE", nullptr, kNotepadUtf16Le};
    if (highFirst)
        return Utf16{"BE", nullptr, kNotepadUtf16Be};
    return std::nullopt;
}

// The lines as an editor shows them, ended by CR LF, LF or CR.
std::vector<std::string_view> EditorLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + (bytes.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    return lines;
}

std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower;
}

// A whole number of ASCII digits, as a spreadsheet writes a number cell.
std::optional<long> WholeNumber(std::string_view cell)
{
    while (!cell.empty() && (cell.front() == ' ' || cell.front() == '"'))
        cell.remove_prefix(1);
    while (!cell.empty() && (cell.back() == ' ' || cell.back() == '"'))
        cell.remove_suffix(1);
    if (cell.empty() || cell.size() > 9)
        return std::nullopt;
    long value = 0;
    for (char c : cell) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool HasText(std::string_view cell)
{
    return cell.find_first_not_of(" \"") != std::string_view::npos;
}

// The files tavelin.ini names, as the teacher calls them, for findings such as "%1 %2 is not
// there".
// TRANSLATORS: the files the configuration file names, which stand first in findings such as
// "%1 %2 is not there"; in Russian each is a masculine noun («файл анимации»), so that one form
// of those sentences fits them all.
constexpr const char *kQuestionFile = N_("question file");
constexpr const char *kAnswerList = N_("answer list");
constexpr const char *kResultsLog = N_("results log");
constexpr const char *kAnimation = N_("animation");
constexpr const char *kBackgroundPicture = N_("background picture");

// The run-time's message of a failed file operation, in the reader's language, without the file
// it names on a line of its own: one clause, for a sentence that names the file already.
std::string Reason(const InOutError &error)
{
    const std::string described = DescribeError(error);
    return described.substr(0, described.find('\n'));
}

std::string PictureKindText(PictureKind kind)
{
    return Tr(PictureKindName(kind));
}

// What a file beside tavelin.ini gives away when a pupil opens it.
enum class Giveaway { None, QuestionSource, AnswerKey, Workbook };

// A file's first bytes as text a spreadsheet or an editor saved, told apart by its rows: a bank's
// plain source ("section<TAB>answer<TAB>text", as `pack` reads it, also with ";" or "," from a
// CSV export) or a plain answer key ("question<TAB>answer"). Told only when such rows are at
// least half of the rows that hold anything, so that a note with a number in it is no key.
Giveaway GiveawayOfText(std::string bytes)
{
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") || Utf16Of(bytes)) {
        // UTF-16 ("Unicode text"): the digits, separators and line ends are its ASCII bytes.
        std::erase(bytes, '\0');
        bytes.erase(0, 2 * (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")));
    }
    std::size_t rows = 0;
    std::size_t sourceRows = 0;
    std::size_t keyRows = 0;
    for (std::string_view line : EditorLines(bytes)) {
        const std::size_t start = line.find_first_not_of(" \"");
        if (start == std::string_view::npos || line[start] == '#')
            continue;
        const char separator = line.find('\t') != std::string_view::npos  ? '\t'
                               : line.find(';') != std::string_view::npos ? ';'
                                                                          : ',';
        std::vector<std::string_view> cells;
        for (std::size_t from = 0;;) {
            const std::size_t end = line.find(separator, from);
            cells.push_back(line.substr(from, end - from));
            if (end == std::string_view::npos)
                break;
            from = end + 1;
        }
        while (!cells.empty() && !HasText(cells.back()))
            cells.pop_back();
        if (cells.empty())
            continue;
        ++rows;
        const std::optional<long> first = WholeNumber(cells[0]);
        if (cells.size() >= 3 && first && *first >= 1 && *first <= 6 && WholeNumber(cells[1]) &&
            HasText(cells[2]))
            ++sourceRows;
        else if (cells.size() == 2 && first && HasText(cells[1]))
            ++keyRows;
    }
    if (sourceRows > 0 && 2 * sourceRows >= rows)
        return Giveaway::QuestionSource;
    if (keyRows > 0 && 2 * (keyRows + sourceRows) >= rows)
        return Giveaway::AnswerKey;
    return Giveaway::None;
}

// File systems whose permission bits say nothing about who may read a file: Windows shares and
// disks, where every file shows one mode the mount chose.
bool KeepsNoReaders(const std::string &folder)
{
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x4d44:     // FAT
    case 0x2011BAB0: // exFAT
    case 0x5346544e: // NTFS
    case 0x65735546: // FUSE, as NTFS is mounted by ntfs-3g
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
        return true;
    default:
        return false;
    }
}

// Who else than the file's owner may read it, in words; empty when no one.
std::string OtherReaders(const struct stat &info, bool keepsNoReaders)
{
    if (keepsNoReaders)
        return Tr("this folder's file system does not say who may read a file, so every pupil "
                  "who opens the folder can read it");
    if (info.st_mode & S_IROTH)
        return Tr("every user of this computer can read it");
    if (info.st_mode & S_IRGRP) {
        // A group of the owner's own name is the owner alone, as a new user's group is.
        const struct group *group = ::getgrgid(info.st_gid);
        const struct passwd *owner = ::getpwuid(info.st_uid);
        const std::string groupName = group ? group->gr_name : std::to_string(info.st_gid);
        if (!owner || groupName != owner->pw_name)
            return Format(Tr("the members of group %1 can read it"), groupName);
    }
    return {};
}

// What a name is, for the file system, before it is opened.
enum class Presence { Missing, NotRegular, Regular };

class SetupChecker {
public:
    SetupChecker(std::string iniPath, FileSystemTypeOf typeOf)
        : m_ini(std::move(iniPath)), m_typeOf(std::move(typeOf))
    {
        const std::size_t slash = m_ini.rfind('/');
        if (slash != std::string::npos)
            m_folder = m_ini.substr(0, slash + 1);
        m_report.iniPath = m_ini;
    }

    SetupReport Run();

private:
    void Problem(std::optional<std::size_t> line, const std::string &text)
    {
        m_findings.push_back({line, FindingKind::Problem, text, false, {}});
        ++m_report.problems;
    }
    void Fine(std::optional<std::size_t> line, const std::string &text)
    {
        m_findings.push_back({line, FindingKind::Fine, text, false, {}});
    }
    // The findings kept so far go into the report line by line, those of the set-up as a whole
    // last.
    void Flush()
    {
        std::stable_sort(m_findings.begin(), m_findings.end(),
                         [](const SetupFinding &a, const SetupFinding &b) {
                             return a.line.value_or(kNoLine) < b.line.value_or(kNoLine);
                         });
        for (SetupFinding &finding : m_findings)
            m_report.findings.push_back(std::move(finding));
        m_findings.clear();
    }
    static constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);
    // The name the program opens, seen from here.
    std::string Resolved(std::string_view cp1251) const
    {
        const std::string name = FileSystemPath(cp1251);
        return name.starts_with('/') ? name : m_folder + name;
    }

    // The configuration file's bytes; raises ToolError when it cannot be read.
    std::string ReadFileBytes() const;
    // False when the file is in an encoding whose values the program cannot take at all.
    bool CheckFileBytes(std::string_view bytes, const std::vector<std::string> &lines);
    // Whether a name holds a NUL byte, which ends a name for the system: the program's opener
    // refuses it as "File not found". Reports it as the problem of `what`.
    // `what`, here and below, is the file's name for the teacher ("question file"), as N_ marks
    // it.
    bool HasNul(std::optional<std::size_t> where, const char *what, std::string_view cp1251);
    // Where each value stands: the count is sought past blank lines, and the lines after it
    // shift with it.
    void FindValueLines(const std::vector<std::string> &lines);
    // The values as the program reads them; false, with the problem, when the question count
    // is not a number, where the program stops reading.
    bool ReadValues(Configuration &read);
    void CheckBlanksAroundNames(const Configuration &read);
    // Whether the question file and the answer list can both be read.
    bool CheckBankFiles(const Configuration &read);
    void CheckQuestionCount(std::int32_t count);
    Presence Look(std::optional<std::size_t> where, const char *what, std::string_view cp1251);
    bool CheckReadable(std::optional<std::size_t> where, const char *what, std::string_view cp1251);
    void CheckResultsLog(std::optional<std::size_t> where, std::string_view cp1251);
    // Whether the per-answer log beside the results log is switched on, and can take a line.
    void CheckAnswersLog(std::optional<std::size_t> where, std::string_view resultsLog);
    // A note (no problem) when the results log lies on a network file system, with its needs.
    void NoteNetworkFileSystem(std::optional<std::size_t> where, std::string_view cp1251);
    void CheckBank(const Configuration &read, bool filesReadable);
    void CheckPicture(std::optional<std::size_t> where, const char *what, std::string_view cp1251,
                      bool gifOnly);
    // Files beside tavelin.ini that would give a pupil the right answers: the bank's plain
    // source, a plain answer key, a workbook.
    void CheckGiveaways(const Configuration &read);
    void Warning(const std::string &text)
    {
        m_findings.push_back({std::nullopt, FindingKind::Warning, text, false, {}});
        ++m_report.warnings;
    }

    std::string m_ini;
    std::string m_folder; // with its final slash; empty for the current folder
    FileSystemTypeOf m_typeOf;
    std::array<std::optional<std::size_t>, 6> m_lineOf{}; // each value's line (0-based)
    SetupReport m_report;
    // Kept until they are flushed, so that the report goes line by line.
    std::vector<SetupFinding> m_findings;
};

bool SetupChecker::CheckFileBytes(std::string_view bytes, const std::vector<std::string> &lines)
{
    if (const std::optional<Utf16> utf16 = Utf16Of(bytes)) {
        if (utf16->marked) {
            Problem(0, Format(Tr("the file is saved as UTF-16 %1 (\"%2\" in Notepad) with a byte "
                                 "order mark (bytes %3); the program reads one byte a character, "
                                 "so every name holds NUL bytes or the mark and names no file: it "
                                 "says \"File not found\" and loads no bank. Save the file as "
                                 "Windows-1251 (\"ANSI\")"),
                              utf16->order, Tr(utf16->notepad), utf16->marked));
        } else {
            Problem(0, Format(Tr("the file is saved as UTF-16 %1 (\"%2\" in Notepad) without a "
                                 "byte order mark; the program reads one byte a character, so "
                                 "every name holds NUL bytes and names no file: it says \"File "
                                 "not found\" and loads no bank. Save the file as Windows-1251 "
                                 "(\"ANSI\")"),
                              utf16->order, Tr(utf16->notepad)));
        }
        return false;
    }
    if (bytes.starts_with(kUtf8Bom)) {
        Problem(0, Tr("the file begins with a UTF-8 byte order mark (bytes EF BB BF); the "
                      "program takes it as the start of the question file's name. Save the "
                      "file as Windows-1251 (\"ANSI\"), without a byte order mark"));
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find('\n') != std::string::npos) {
            Problem(i, Tr("the lines end with LF alone; the program ends a line only at CR "
                          "or CR LF, so to it the lines from here on are one. Save the file "
                          "with CR LF (Windows) line ends"));
            break;
        }
    }
    const std::string_view text = bytes.substr(0, bytes.find('\x1a'));
    if (HasEightBit(text) && IsValidUtf8(text)) {
        const std::vector<std::string_view> shown = EditorLines(text);
        for (std::size_t i = 0; i < shown.size() && i < 8; ++i) {
            std::string_view line = shown[i];
            if (i == 0 && line.starts_with(kUtf8Bom))
                line.remove_prefix(kUtf8Bom.size());
            if (!HasEightBit(line))
                continue;
            Problem(i, Format(Tr("\"%1\" is saved in UTF-8; the program reads Windows-1251 and "
                                 "looks for %2. Save the file as Windows-1251 (\"ANSI\")"),
                              line, Quoted(line)));
        }
    }
    return true;
}

bool SetupChecker::HasNul(std::optional<std::size_t> where, const char *what,
                          std::string_view cp1251)
{
    const std::size_t at = cp1251.find('\0');
    if (at == std::string_view::npos)
        return false;
    Problem(where, Format(Tr("%1 %2: the line holds a NUL byte at column %3; a name with a NUL "
                             "names no file, and the program says \"File not found\" for it. "
                             "Delete the byte in an editor that shows it, or write the line "
                             "again"),
                          Tr(what), Quoted(cp1251), at + 1));
    return true;
}

Presence SetupChecker::Look(std::optional<std::size_t> where, const char *what,
                            std::string_view cp1251)
{
    struct stat info {};
    if (::stat(Resolved(cp1251).c_str(), &info) != 0) {
        Problem(where, Format(Tr("%1 %2 is not there (%3)"), Tr(what), Quoted(cp1251),
                              SystemReason(errno)));
        return Presence::Missing;
    }
    if (!S_ISREG(info.st_mode)) {
        Problem(where, Format(Tr("%1 %2 is not a regular file"), Tr(what), Quoted(cp1251)));
        return Presence::NotRegular;
    }
    return Presence::Regular;
}

bool SetupChecker::CheckReadable(std::optional<std::size_t> where, const char *what,
                                 std::string_view cp1251)
{
    if (cp1251.empty()) {
        Problem(where, where ? Format(Tr("the line is empty: no %1 is named"), Tr(what))
                             : Format(Tr("the file has no line for the %1"), Tr(what)));
        return false;
    }
    if (HasNul(where, what, cp1251) || Look(where, what, cp1251) != Presence::Regular)
        return false;
    try {
        OpenRegularFile(Resolved(cp1251), OpenFor::Reading);
    } catch (const FileError &error) {
        Problem(where, Format(Tr("%1 %2 cannot be read (%3)"), Tr(what), Quoted(cp1251),
                              FailureReason(error)));
        return false;
    }
    return true;
}

void SetupChecker::CheckResultsLog(std::optional<std::size_t> where, std::string_view cp1251)
{
    if (cp1251.empty()) {
        Problem(where, where ? Tr("the line is empty: no results log is named, so no result is "
                                  "recorded")
                             : Tr("the file has no line for it: no results log is named, so no "
                                  "result is recorded"));
        return;
    }
    struct stat info {};
    if (::stat(Resolved(cp1251).c_str(), &info) != 0 && errno == ENOENT) {
        Problem(where, Format(Tr("results log %1 does not exist; the program appends to it and "
                                 "never creates it. Create it as an empty file"),
                              Quoted(cp1251)));
        return;
    }
    if (Look(where, kResultsLog, cp1251) != Presence::Regular)
        return;
    // Asked exactly as the program asks at "Начать"; nothing is written.
    try {
        tavelin::CheckResultsLog(Resolved(cp1251));
    } catch (const FileError &error) {
        // TRANSLATORS: %3 is the message of the pupil's program, which stays in English;
        // «Начать» is its button.
        Problem(where, Format(Tr("results log %1 cannot be appended to (%2); the program must "
                                 "read the log's last bytes as well as write it, and says \"%3\" "
                                 "at \"Начать\""),
                              Quoted(cp1251), FailureReason(error), error.message()));
        return;
    }
    // A log an editor saved again in UTF-8 would get Windows-1251 records among UTF-8 ones.
    std::string bytes;
    try {
        bytes = ReadWholeFile(Resolved(cp1251), limits::kInspectedFileBytes);
    } catch (const ToolError &) {
        // Whether it can be read is for the export to say; the program only appends.
    }
    // Judged line by line, as tavelin-results reads it: a log saved in UTF-8 and appended to
    // since holds both.
    const LogEncodings encodings = JudgeLogEncodings(bytes);
    if (encodings.mixed()) {
        Problem(where, Format(Tr("results log %1 mixes encodings: lines %2 are saved in UTF-8, the "
                                 "others in Windows-1251, as the program appends them. "
                                 "tavelin-results reads each line in its own encoding; save the "
                                 "log as Windows-1251 before the next test"),
                              Quoted(cp1251), encodings.LinesText()));
        return;
    }
    if (encodings.anyUtf8()) {
        Problem(where, Format(Tr("results log %1 is saved in UTF-8; the program appends its "
                                 "records in Windows-1251, which would mix the two. Save it back "
                                 "as Windows-1251"),
                              Quoted(cp1251)));
        return;
    }
    Fine(where, Format(Tr("results log %1 can be appended to"), Quoted(cp1251)));
    NoteNetworkFileSystem(where, cp1251);
}

void SetupChecker::NoteNetworkFileSystem(std::optional<std::size_t> where, std::string_view cp1251)
{
    const std::string path = Resolved(cp1251);
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::optional<unsigned long> type = m_typeOf(folder);
    if (!type)
        return;
    if (const std::optional<NetworkFileSystem> share = NetworkFileSystemOf(*type))
        Fine(where, Format(Tr("note: results log %1 lies on a network file system (%2). The "
                              "room's PCs append to it together, each under a lock of the file, "
                              "and read where it ends from the file server: %3"),
                           Quoted(cp1251), Tr(share->name), Tr(share->needs)));
}

void SetupChecker::CheckAnswersLog(std::optional<std::size_t> where, std::string_view resultsLog)
{
    if (resultsLog.empty())
        return;
    const std::string path = AnswersLogBeside(Resolved(resultsLog));
    if (!AnswersLogSwitchedOn(path)) {
        Fine(where, Format(Tr("per-answer log is off (no file \"%1\" beside the results log; "
                              "create it, empty, to switch it on)"),
                           kAnswersLogFile));
        return;
    }
    // Asked exactly as the program asks at "Начать"; nothing is written.
    try {
        tavelin::CheckAnswersLog(path);
    } catch (const FileError &error) {
        // TRANSLATORS: %3 is the message of the pupil's program, which stays in English;
        // «Начать» is its button.
        Problem(where, Format(Tr("per-answer log \"%1\" is on but cannot be appended to (%2); "
                                 "the program says \"%3\" at \"Начать\". Make it a regular "
                                 "file every pupil may read and write, or remove it to switch "
                                 "the log off"),
                              path, FailureReason(error), error.message()));
        return;
    }
    // The program must read it to append (its end mark), so every pupil may read it too, and
    // with it which answers were right: said every time, not counted as a warning, since the
    // log cannot be on otherwise.
    Fine(where, Format(Tr("per-answer log \"%1\" is on and can be appended to; every pupil can "
                          "read it, and in it which answers were right: after each lesson keep a "
                          "copy elsewhere and empty it"),
                       path));
}

void SetupChecker::CheckBank(const Configuration &read, bool filesReadable)
{
    if (!filesReadable) {
        // TRANSLATORS: the pupil's program's own words, as it shows them.
        Problem(std::nullopt,
                Tr("the program loads no bank (\"Банк вопросов не загружен\" at \"Начать\")"));
        return;
    }
    const std::string questions = Resolved(read.QuestionFile);
    const std::string answers = Resolved(read.AnswerListFile);
    // The bank's own count would stand beside the room's, which holds it: the report ends with
    // one count, for the whole room.
    std::ostringstream report;
    std::size_t bankProblems = 0;
    try {
        const BankReport bank = BankChecker::Check(questions, answers);
        std::optional<std::int32_t> count;
        if (read.QuestionCount >= 1)
            count = read.QuestionCount;
        bankProblems = BankChecker::PrintFindings(bank, count, report);
    } catch (const ToolError &error) {
        // TRANSLATORS: %1 says what is wrong with the bank; then the pupil's program's own words.
        Problem(std::nullopt, Format(Tr("%1; the program loads no bank (\"Банк вопросов не "
                                        "загружен\" at \"Начать\")"),
                                     error.what()));
        return;
    }
    Flush();
    SetupFinding finding{
        std::nullopt,
        bankProblems > 0 ? FindingKind::Problem : FindingKind::Fine,
        Format(Tr("The bank, %1 with %2, as \"check\" sees it:"), questions, answers),
        true,
        {}};
    std::istringstream text(report.str());
    for (std::string line; std::getline(text, line);)
        finding.bankReport.push_back(line);
    m_report.findings.push_back(std::move(finding));
    m_report.problems += bankProblems;
}

void SetupChecker::CheckPicture(std::optional<std::size_t> where, const char *what,
                                std::string_view cp1251, bool gifOnly)
{
    if (!CheckReadable(where, what, cp1251))
        return;
    const std::string name = FileSystemPath(cp1251);
    std::string header;
    try {
        header = InputFile(Resolved(cp1251)).Read(64);
    } catch (const InOutError &error) {
        Problem(where,
                Format(Tr("%1 %2 cannot be read (%3)"), Tr(what), Quoted(cp1251), Reason(error)));
        return;
    }
    const PictureKind byName = PictureKindOfName(name);
    const PictureKind byBytes = PictureKindOf(header);
    // The file's name for the teacher, its name, and what it is: "animation "anim.gif": a GIF
    // picture".
    const auto is = [&](PictureKind kind) {
        return Format("%1 %2: %3", Tr(what), Quoted(cp1251), PictureKindText(kind));
    };
    if (gifOnly) {
        if (byBytes == PictureKind::Gif)
            Fine(where, is(byBytes));
        else
            Problem(where, Format(Tr("%1 %2 is not a GIF picture; the test window plays only GIF "
                                     "animations (it begins with \"GIF87a\" or \"GIF89a\")"),
                                  Tr(what), Quoted(cp1251)));
        return;
    }
    if (byName == PictureKind::None) {
        Problem(where, Format(Tr("%1 %2: the test window shows only .bmp, .ico, .gif, .wmf and "
                                 ".emf pictures, and takes the kind from the extension"),
                              Tr(what), Quoted(cp1251)));
        return;
    }
    if (byBytes == PictureKind::None) {
        Problem(where, Format(Tr("%1 %2 is named as %3 but its first bytes are of no picture kind "
                                 "the test window shows; the test window reads it by its "
                                 "extension and fails"),
                              Tr(what), Quoted(cp1251), PictureKindText(byName)));
        return;
    }
    if (byBytes != byName) {
        Problem(where, Format(Tr("%1 %2 is named as %3 but its first bytes are those of %4; the "
                                 "test window reads it by its extension and fails"),
                              Tr(what), Quoted(cp1251), PictureKindText(byName),
                              PictureKindText(byBytes)));
        return;
    }
    Fine(where, is(byName));
}

void SetupChecker::CheckGiveaways(const Configuration &read)
{
    const std::string folder = m_folder.empty() ? "." : m_folder;
    // The program's own files are there on purpose; they are the same files by any name.
    std::vector<std::pair<dev_t, ino_t>> used;
    for (const std::string &name :
         {m_ini, Resolved(read.QuestionFile), Resolved(read.AnswerListFile),
          Resolved(read.ResultFile), AnswersLogBeside(Resolved(read.ResultFile)),
          Resolved(read.AnimationFile), Resolved(read.PictureFile)}) {
        struct stat info {};
        if (::stat(name.c_str(), &info) == 0)
            used.emplace_back(info.st_dev, info.st_ino);
    }
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const struct dirent *entry = ::readdir(dir.get()))
        names.emplace_back(entry->d_name);
    std::sort(names.begin(), names.end());
    const bool keepsNoReaders = KeepsNoReaders(folder);
    for (const std::string &name : names) {
        const std::size_t dot = name.rfind('.');
        const std::string extension =
            dot == std::string::npos || dot == 0 ? "" : LowerAscii(name.substr(dot + 1));
        const bool workbook = extension == "ods" || extension == "xlsx";
        if (!workbook && extension != "tsv" && extension != "csv" && extension != "txt")
            continue;
        const std::string path = m_folder + name;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            std::find(used.begin(), used.end(), std::pair(info.st_dev, info.st_ino)) != used.end())
            continue;
        const std::string readers = OtherReaders(info, keepsNoReaders);
        if (readers.empty())
            continue;
        Giveaway giveaway = workbook ? Giveaway::Workbook : Giveaway::None;
        if (!workbook) {
            try {
                giveaway = GiveawayOfText(InputFile(path).Read(64 * 1024));
            } catch (const Error &) {
                continue; // what cannot be read here tells nothing
            }
        }
        const char *what =
            giveaway == Giveaway::QuestionSource
                ? N_("a bank's plain source, with the right answer of every question")
            : giveaway == Giveaway::AnswerKey ? N_("a plain answer key")
            : giveaway == Giveaway::Workbook
                ? N_("a workbook, where a bank's source and its answers are kept")
                : nullptr;
        if (!what)
            continue;
        // TRANSLATORS: %2 is what the file is ("a plain answer key"), %3 who can read it
        // ("every user of this computer can read it").
        Warning(Format(Tr("%1 in the class folder is %2, and %3. Move it out of the class folder "
                          "(the program needs only the files tavelin.ini names)"),
                       Shown(name), Tr(what), readers));
    }
}

std::string SetupChecker::ReadFileBytes() const
{
    // Opened first as the program opens it, so that the message foretold is the program's own:
    // "File not found", or "File access denied" for a folder, a device or a FIFO.
    try {
        OpenRegularFile(m_ini, OpenFor::Reading, limits::kConfigurationFileBytes);
    } catch (const FileError &error) {
        // TRANSLATORS: %3 is the message of the pupil's program, which stays in English.
        if (error.kind() == FileKind::Folder) {
            throw ToolError(Format(Tr("cannot read %1: %2; the program says \"%3\" at start and "
                                      "loads no bank. To check a class folder, name its "
                                      "tavelin.ini"),
                                   m_ini, FailureReason(error), error.message()));
        }
        throw ToolError(Format(Tr("cannot read %1: %2; the program says \"%3\" at start and "
                                  "loads no bank"),
                               m_ini, FailureReason(error), error.message()));
    } catch (const FileTooLargeError &) {
        // Worded below, as the tools word a file too large.
    }
    try {
        return ReadWholeFile(m_ini, limits::kConfigurationFileBytes);
    } catch (const ToolError &error) {
        throw ToolError(Format(Tr("%1; the program says \"File not found\" at start and loads "
                                  "no bank"),
                               error.what()));
    }
}

void SetupChecker::FindValueLines(const std::vector<std::string> &lines)
{
    for (std::size_t i = 0; i < 3 && i < lines.size(); ++i)
        m_lineOf[i] = i;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        const bool hasText = std::any_of(lines[i].begin(), lines[i].end(),
                                         [](char c) { return static_cast<unsigned char>(c) > 32; });
        if (hasText) {
            m_lineOf[3] = i;
            if (i + 1 < lines.size())
                m_lineOf[4] = i + 1;
            if (i + 2 < lines.size())
                m_lineOf[5] = i + 2;
            break;
        }
    }
}

bool SetupChecker::ReadValues(Configuration &read)
{
    try {
        ReadConfigurationValues(m_ini, read);
    } catch (const InOutError &error) {
        if (error.code() != static_cast<int>(IoCode::InvalidNumericInput))
            throw ToolError(Format(Tr("cannot read %1: %2"), m_ini, Reason(error)));
        // TRANSLATORS: %1 is the message of the pupil's program, which stays in English.
        Problem(m_lineOf[3], Format(Tr("the question count is not a whole number; the program "
                                       "stops reading there with \"%1\" and loads no bank"),
                                    error.message()));
        return false;
    }
    return true;
}

void SetupChecker::CheckBlanksAroundNames(const Configuration &read)
{
    const std::string paths[] = {read.QuestionFile,  read.AnswerListFile, read.ResultFile, "",
                                 read.AnimationFile, read.PictureFile};
    for (std::size_t v = 0; v < 6; ++v) {
        if (v == 3 || paths[v].empty())
            continue;
        const unsigned char first = static_cast<unsigned char>(paths[v].front());
        const unsigned char last = static_cast<unsigned char>(paths[v].back());
        if (last == ' ' || last == '\t') {
            Problem(m_lineOf[v], Format(Tr("the name %1 ends with a blank, which the program "
                                           "keeps as part of the name"),
                                        Quoted(paths[v])));
        }
        if (first == ' ' || first == '\t') {
            Problem(m_lineOf[v], Format(Tr("the name %1 begins with a blank, which the program "
                                           "keeps as part of the name"),
                                        Quoted(paths[v])));
        }
    }
}

bool SetupChecker::CheckBankFiles(const Configuration &read)
{
    const bool questionsReadable = CheckReadable(m_lineOf[0], kQuestionFile, read.QuestionFile);
    if (questionsReadable)
        Fine(m_lineOf[0],
             Format(Tr("%1 %2 is there"), Tr(kQuestionFile), Quoted(read.QuestionFile)));
    const bool listReadable = CheckReadable(m_lineOf[1], kAnswerList, read.AnswerListFile);
    if (listReadable)
        Fine(m_lineOf[1],
             Format(Tr("%1 %2 is there"), Tr(kAnswerList), Quoted(read.AnswerListFile)));
    return questionsReadable && listReadable;
}

void SetupChecker::CheckQuestionCount(std::int32_t count)
{
    if (count < 1) {
        Problem(m_lineOf[3],
                Format(Tr("the question count is %1; a test needs 1 question or more"), count));
    } else {
        Fine(m_lineOf[3], Format(Tr("question count %1"), count));
    }
}

SetupReport SetupChecker::Run()
{
    const std::string bytes = ReadFileBytes();
    const std::vector<std::string> lines = ProgramLines(bytes);
    const auto noTest = [&] {
        Flush();
        m_report.stopped = true;
        m_report.summary = Trn("%n problem found: no test would run.",
                               "%n problems found: no test would run.", m_report.problems);
        return std::move(m_report);
    };
    if (!CheckFileBytes(bytes, lines))
        return noTest();
    FindValueLines(lines);

    Configuration read;
    if (!ReadValues(read))
        return noTest();
    CheckBlanksAroundNames(read);
    const bool bankReadable = CheckBankFiles(read);
    if (!HasNul(m_lineOf[2], kResultsLog, read.ResultFile)) {
        CheckResultsLog(m_lineOf[2], read.ResultFile);
        CheckAnswersLog(m_lineOf[2], read.ResultFile);
    }
    CheckQuestionCount(read.QuestionCount);
    CheckPicture(m_lineOf[4], kAnimation, read.AnimationFile, true);
    CheckPicture(m_lineOf[5], kBackgroundPicture, read.PictureFile, false);
    CheckBank(read, bankReadable);
    CheckGiveaways(read);
    Flush();

    // A warning stops no test, so it leaves the exit status alone; the last line still tells it.
    const std::size_t problems = m_report.problems;
    const std::size_t warnings = m_report.warnings;
    if (problems == 0) {
        m_report.summary = Tr("No problems found: a pupil's test would run and be recorded.");
        if (warnings > 0) {
            m_report.summary +=
                " " + Trn("But %n warning: a pupil could read the answers.",
                          "But %n warnings: a pupil could read the answers.", warnings);
        }
    } else if (warnings == 0) {
        m_report.summary = Trn("%n problem found.", "%n problems found.", problems);
    } else {
        // TRANSLATORS: %1 counts the problems ("2 problems"), %2 the warnings ("1 warning").
        m_report.summary =
            Format(Tr("%1 found, and %2."), Trn("%n problem", "%n problems", problems),
                   Trn("%n warning", "%n warnings", warnings));
    }
    return std::move(m_report);
}

std::uint32_t Le32(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

} // namespace

PictureKind PictureKindOf(std::string_view header)
{
    if (header.starts_with("GIF87a") || header.starts_with("GIF89a"))
        return PictureKind::Gif;
    if (header.starts_with("BM"))
        return PictureKind::Bmp;
    if (header.starts_with(std::string_view("\0\0\1\0", 4)))
        return PictureKind::Ico;
    if (header.starts_with("\xD7\xCD\xC6\x9A") ||
        header.starts_with(std::string_view("\1\0\x09\0", 4)) ||
        header.starts_with(std::string_view("\2\0\x09\0", 4)))
        return PictureKind::Wmf;
    if (header.size() >= 44 && Le32(header, 0) == 1 && header.substr(40, 4) == " EMF")
        return PictureKind::Emf;
    return PictureKind::None;
}

PictureKind PictureKindOfName(std::string_view name)
{
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return PictureKind::None;
    std::string extension(name.substr(dot + 1));
    for (char &c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension == "bmp")
        return PictureKind::Bmp;
    if (extension == "ico")
        return PictureKind::Ico;
    if (extension == "gif")
        return PictureKind::Gif;
    if (extension == "wmf")
        return PictureKind::Wmf;
    if (extension == "emf")
        return PictureKind::Emf;
    return PictureKind::None;
}

const char *PictureKindName(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Bmp:
        return N_("a BMP picture");
    case PictureKind::Ico:
        return N_("an icon");
    case PictureKind::Gif:
        return N_("a GIF picture");
    case PictureKind::Wmf:
        return N_("a WMF metafile");
    case PictureKind::Emf:
        return N_("an EMF metafile");
    case PictureKind::None:
        break;
    }
    return N_("no picture");
}

std::vector<std::string> PrintedLines(const SetupReport &report, const SetupFinding &finding)
{
    std::vector<std::string> lines;
    if (finding.bank) {
        lines.push_back(finding.text);
        for (const std::string &line : finding.bankReport)
            lines.push_back("  " + line);
    } else if (finding.line) {
        lines.push_back(
            Format(Tr("%1, line %2: %3"), report.iniPath, *finding.line + 1, finding.text));
    } else if (finding.kind == FindingKind::Warning) {
        lines.push_back(Format(Tr("%1: warning: %2"), report.iniPath, finding.text));
    } else {
        lines.push_back(Format("%1: %2", report.iniPath, finding.text));
    }
    return lines;
}

SetupReport CheckSetupFindings(const std::string &iniPath)
{
    return CheckSetupFindings(iniPath,
                              [](const std::string &folder) -> std::optional<unsigned long> {
                                  struct statfs info {};
                                  if (::statfs(folder.c_str(), &info) != 0)
                                      return std::nullopt;
                                  return static_cast<unsigned long>(info.f_type);
                              });
}

SetupReport CheckSetupFindings(const std::string &iniPath, const FileSystemTypeOf &typeOf)
{
    return SetupChecker(iniPath, typeOf).Run();
}

ExitCode PrintSetupReport(const SetupReport &report, std::ostream &out)
{
    for (const SetupFinding &finding : report.findings)
        for (const std::string &line : PrintedLines(report, finding))
            out << line << "\n";
    out << report.summary << "\n";
    return report.exitCode();
}

ExitCode CheckSetup(const std::string &iniPath, std::ostream &out)
{
    return PrintSetupReport(CheckSetupFindings(iniPath), out);
}

ExitCode CheckSetup(const std::string &iniPath, std::ostream &out, const FileSystemTypeOf &typeOf)
{
    return PrintSetupReport(CheckSetupFindings(iniPath, typeOf), out);
}

ExitCode CheckLogTakesRecord(const std::string &path, std::ostream &out)
{
    try {
        tavelin::CheckResultsLog(path);
    } catch (const InOutError &error) {
        out << Reason(error) << "\n";
        return ExitCode::Problems;
    }
    out << Format(Tr("%1 can take a record"), path) << "\n";
    return ExitCode::Fine;
}

std::optional<NetworkFileSystem> NetworkFileSystemOf(unsigned long type)
{
    // A lock that does not reach the server lets two PCs write at once; a size or a last byte
    // from a client's cache lets one PC cut what another has just written.
    static constexpr const char *kSmb =
        N_("the server must grant byte-range locks (on by default; not to be switched off), and a "
           "Linux PC must mount the share with cache=strict (the default; never cache=loose or "
           "nobrl)");
    static constexpr const char *kNfs =
        N_("the server must run its lock service, and no PC may mount the share with nolock (or "
           "local_lock), which keeps a PC's locks to itself");
    static constexpr const char *kLocking =
        N_("it must pass byte-range locks on to its server (GlusterFS, CephFS and NFS do), or two "
           "PCs may write at once");
    switch (type) {
    case 0x6969: // NFS
        // TRANSLATORS: names of network file systems, the same in every language.
        return NetworkFileSystem{N_("NFS"), kNfs};
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
        return NetworkFileSystem{N_("SMB"), kSmb};
    case 0x65735546: // FUSE: GlusterFS, SSHFS and others (and ntfs-3g on a local disk)
        return NetworkFileSystem{N_("FUSE, such as GlusterFS or SSHFS"), kLocking};
    case 0x00C36400: // CephFS
        return NetworkFileSystem{N_("CephFS"), kLocking};
    case 0x01021997: // 9P
        return NetworkFileSystem{N_("9P"), kLocking};
    case 0x5346414F: // AFS
    case 0x6B414653: // kAFS
        return NetworkFileSystem{N_("AFS"), kLocking};
    case 0x73757245: // Coda
        return NetworkFileSystem{N_("Coda"), kLocking};
    default:
        return std::nullopt;
    }
}

} // namespace tavelin::tools
