#include "classregister.h"

#include "classbands.h"
#include "cp1251.h"
#include "fileio.h"
#include "replacingfile.h"
#include "resultssummary.h"
#include "tablewriter.h"
#include "toolerror.h"
#include "translation.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>
#include <tuple>

namespace tavelin::tools {
namespace {

using i18n::Format;
using i18n::Tr;

// The name's words, and the surname (the first of them) apart from the rest.
struct NameParts {
    std::string surname; // NameKey
    std::string rest;    // NameKey, the words after the surname with one blank between them
};

NameParts PartsOf(std::string_view cp1251)
{
    NameParts parts;
    std::size_t at = 0;
    bool first = true;
    while (true) {
        at = cp1251.find_first_not_of(" \t\xA0", at);
        if (at == std::string_view::npos)
            break;
        std::size_t end = cp1251.find_first_of(" \t\xA0", at);
        if (end == std::string_view::npos)
            end = cp1251.size();
        const std::string word = NameKey(cp1251.substr(at, end - at));
        if (first) {
            parts.surname = word;
            first = false;
        } else {
            if (!parts.rest.empty())
                parts.rest += ' ';
            parts.rest += word;
        }
        at = end;
    }
    return parts;
}

bool ClassLess(const std::string &a, const std::string &b)
{
    return NaturalLess(a, b) || (!NaturalLess(b, a) && a < b);
}

// When a test was taken, as far as its record tells.
struct Moment {
    std::optional<CalendarDate> day;
    std::optional<int> time;
};

bool Later(const Moment &candidate, const Moment &held)
{
    // The log's order decides where the date or time of either cannot be read: its records are
    // appended as the tests end.
    if (!candidate.day || !held.day || !candidate.time || !held.time)
        return true;
    return std::tuple(*candidate.day, *candidate.time) >= std::tuple(*held.day, *held.time);
}

// The register's columns, in the reader's language.
std::array<std::string, 8> Headings()
{
    // TRANSLATORS: the headings of the class register's columns: the class the pupil typed, the
    // pupil's name, the date of the test, the score, the best possible score, the score as a
    // share of it in percent, the mark (2 to 5), how many tests the pupil took.
    return {Tr("Class"),         Tr("Name"),     Tr("Date"), Tr("Score"),
            Tr("Best possible"), Tr("Share, %"), Tr("Mark"), Tr("Tests")};
}

// A private folder for the workbook's parts, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::error_code error;
        std::string pattern =
            (std::filesystem::temp_directory_path(error) / "tavelin-register-XXXXXX").string();
        if (error)
            pattern = "/tmp/tavelin-register-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw ToolError(Format(Tr("cannot make a temporary folder for the workbook: %1"),
                                   SystemReason(errno)));
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};

// The workbook being written; closed (and freed) on every way out.
class Workbook {
public:
    Workbook(const std::string &file, const std::string &scratch)
    {
        lxw_workbook_options options{};
        options.tmpdir = const_cast<char *>(scratch.c_str());
        m_book = workbook_new_opt(file.c_str(), &options);
    }
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    lxw_workbook *get() const { return m_book; }
    // Writes the file; the error of the writing.
    lxw_error Close()
    {
        const lxw_error error = workbook_close(m_book);
        m_book = nullptr;
        return error;
    }

private:
    lxw_workbook *m_book = nullptr;
};

[[noreturn]] void WorkbookFailure(const std::string &path, lxw_error error)
{
    // TRANSLATORS: %1 is the workbook's file, %2 why it could not be written (in English, from
    // the library that writes workbooks).
    throw ToolError(
        Format(Tr("%1: the workbook could not be written: %2"), path, lxw_strerror(error)));
}

} // namespace

std::optional<std::int64_t> RegisterRow::SharePercent() const
{
    if (Best <= 0)
        return std::nullopt;
    return (Score * std::int64_t{200} + Best) / (2 * Best);
}

std::vector<RegisterClass> RegisterClasses(const std::vector<ResultRecord> &records)
{
    std::map<std::string, std::string> shown; // per key, as first typed
    for (const ResultRecord &record : records)
        shown.try_emplace(ClassKey(record.ThirdField), record.ThirdField);
    std::vector<RegisterClass> classes;
    for (const auto &[key, typed] : shown)
        classes.push_back({typed, key});
    std::sort(classes.begin(), classes.end(), [](const RegisterClass &a, const RegisterClass &b) {
        return ClassLess(a.Key, b.Key);
    });
    return classes;
}

std::vector<RegisterRow> ClassRegister(const std::vector<ResultRecord> &records,
                                       const MarkThresholds &thresholds,
                                       const std::optional<std::string> &classKey)
{
    struct Pupil {
        std::string classKey;
        NameParts name;
        const ResultRecord *latest = nullptr;
        Moment when;
        std::size_t tests = 0;
    };
    std::map<std::string, std::string> classShown; // per key, as first typed
    std::map<std::tuple<std::string, std::string, std::string>, Pupil> pupils;
    for (const ResultRecord &record : records) {
        std::string key = ClassKey(record.ThirdField);
        if (classKey && key != *classKey)
            continue;
        classShown.try_emplace(key, record.ThirdField);
        NameParts name = PartsOf(record.Name);
        Pupil &pupil = pupils[{key, name.surname, name.rest}];
        const Moment when{ParseRecordDate(record.Date), ParseRecordTime(record.Time)};
        if (!pupil.latest || Later(when, pupil.when)) {
            pupil.latest = &record;
            pupil.when = when;
        }
        if (pupil.tests++ == 0) {
            pupil.classKey = std::move(key);
            pupil.name = std::move(name);
        }
    }
    std::vector<const Pupil *> order;
    order.reserve(pupils.size());
    for (const auto &[key, pupil] : pupils)
        order.push_back(&pupil);
    std::stable_sort(order.begin(), order.end(), [](const Pupil *a, const Pupil *b) {
        if (a->classKey != b->classKey)
            return ClassLess(a->classKey, b->classKey);
        if (a->name.surname != b->name.surname)
            return NaturalLess(a->name.surname, b->name.surname);
        return NaturalLess(a->name.rest, b->name.rest);
    });
    std::vector<RegisterRow> rows;
    rows.reserve(order.size());
    for (const Pupil *pupil : order) {
        const ResultRecord &record = *pupil->latest;
        RegisterRow row;
        row.Class = classShown.at(pupil->classKey);
        row.Name = record.Name;
        row.Date = record.Date;
        row.Day = pupil->when.day;
        row.Score = record.Score;
        const int level = ClassBands::LevelOf(record.ClassBand);
        row.Best = level ? ClassBands::BestPossibleScore(level, record.QuestionCount) : 0;
        row.Mark = MarkOf(record, thresholds);
        row.Tests = pupil->tests;
        rows.push_back(std::move(row));
    }
    return rows;
}

void WriteRegisterCsv(const std::vector<RegisterRow> &rows, std::ostream &out)
{
    TableWriter table(out, TableFormat::Csv, ByteOrderMark::Write, FormulaGuard::On,
                      DecimalMark::Point);
    for (const std::string &heading : Headings())
        table.AddUtf8(heading);
    table.EndRow();
    for (const RegisterRow &row : rows) {
        table.AddText(row.Class);
        table.AddText(row.Name);
        table.AddText(row.Date);
        table.AddNumber(row.Score);
        const auto share = row.SharePercent();
        table.AddNumber(share ? std::to_string(row.Best) : std::string());
        table.AddNumber(share ? std::to_string(*share) : std::string());
        table.AddNumber(row.Mark ? std::to_string(*row.Mark) : std::string());
        table.AddNumber(static_cast<std::int64_t>(row.Tests));
        table.EndRow();
    }
    table.Flush();
}

void WriteRegisterWorkbook(const std::vector<RegisterRow> &rows, const std::string &path)
{
    // The library writes a workbook only to a file it names itself: it is made in a private
    // folder, then put in the target's place as every output of the tools is.
    ScratchFolder scratch;
    const std::string made = scratch.path() + "/register.xlsx";
    {
        Workbook book(made, scratch.path());
        if (!book.get())
            WorkbookFailure(path, LXW_ERROR_MEMORY_MALLOC_FAILED);
        lxw_worksheet *sheet = workbook_add_worksheet(book.get(), nullptr);
        lxw_format *bold = workbook_add_format(book.get());
        format_set_bold(bold);
        lxw_format *date = workbook_add_format(book.get());
        format_set_num_format(date, "dd.mm.yyyy");
        lxw_format *percent = workbook_add_format(book.get());
        format_set_num_format(percent, "0%");
        if (!sheet || !bold || !date || !percent)
            WorkbookFailure(path, LXW_ERROR_MEMORY_MALLOC_FAILED);

        // Wide enough for a class, a full name and a date; the numbers' columns for their
        // headings.
        static constexpr std::array<double, 8> kWidths = {8, 36, 12, 11, 17, 10, 9, 8};
        for (lxw_col_t column = 0; column < kWidths.size(); ++column)
            worksheet_set_column(sheet, column, column, kWidths[column], nullptr);
        lxw_error error = LXW_NO_ERROR;
        auto keep = [&error](lxw_error result) {
            if (error == LXW_NO_ERROR)
                error = result;
        };
        const auto headings = Headings();
        for (lxw_col_t column = 0; column < headings.size(); ++column)
            keep(worksheet_write_string(sheet, 0, column, headings[column].c_str(), bold));
        worksheet_freeze_panes(sheet, 1, 0);
        lxw_row_t line = 1;
        for (const RegisterRow &row : rows) {
            // Texts are written as strings whatever they start with: no cell becomes a formula.
            keep(worksheet_write_string(sheet, line, 0, Cp1251ToUtf8(row.Class).c_str(), nullptr));
            keep(worksheet_write_string(sheet, line, 1, Cp1251ToUtf8(row.Name).c_str(), nullptr));
            if (row.Day) {
                lxw_datetime day{row.Day->Year,
                                 static_cast<std::uint8_t>(row.Day->Month),
                                 static_cast<std::uint8_t>(row.Day->Day),
                                 0,
                                 0,
                                 0.0};
                keep(worksheet_write_datetime(sheet, line, 2, &day, date));
            } else {
                keep(worksheet_write_string(sheet, line, 2, Cp1251ToUtf8(row.Date).c_str(),
                                            nullptr));
            }
            keep(worksheet_write_number(sheet, line, 3, row.Score, nullptr));
            if (row.Best > 0) {
                keep(
                    worksheet_write_number(sheet, line, 4, static_cast<double>(row.Best), nullptr));
                keep(worksheet_write_number(
                    sheet, line, 5, static_cast<double>(row.Score) / static_cast<double>(row.Best),
                    percent));
            }
            if (row.Mark)
                keep(worksheet_write_number(sheet, line, 6, *row.Mark, nullptr));
            keep(worksheet_write_number(sheet, line, 7, static_cast<double>(row.Tests), nullptr));
            ++line;
        }
        if (error != LXW_NO_ERROR)
            WorkbookFailure(path, error);
        if (const lxw_error closed = book.Close(); closed != LXW_NO_ERROR)
            WorkbookFailure(path, closed);
    }
    const std::string bytes = ReadWholeFile(made, limits::kRegisterWorkbookBytes);
    ReplacingFile file(path);
    file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.Commit();
}

} // namespace tavelin::tools
