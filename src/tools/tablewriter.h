#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace tavelin::tools {

// CSV with commas; the same with tabs; CSV with semicolons, which spreadsheets in a locale whose
// decimal separator is the comma (Russian among them) split into columns.
enum class TableFormat { Csv, Tsv, CsvSemicolon };
enum class ByteOrderMark { Write, Omit };
// Whether a text that a spreadsheet would take for a formula is defused with a leading "'".
enum class FormulaGuard { On, Off };
// How a number's fraction is set off: a spreadsheet in a decimal-comma locale (Russian among
// them) takes "8.5" for text, one in a decimal-point locale takes "8,5" for text.
enum class DecimalMark { Point, Comma };

// Writes rows of a table in UTF-8 for spreadsheet programs: CSV by RFC 4180 (comma-separated,
// fields quoted as needed with inner quotes doubled, CR LF after every row), or the same with
// tabs. Texts come in as Windows-1251.
class TableWriter {
public:
    TableWriter(std::ostream &out, TableFormat format, ByteOrderMark bom, FormulaGuard guard,
                DecimalMark mark = DecimalMark::Point);
    ~TableWriter();
    TableWriter(const TableWriter &) = delete;
    TableWriter &operator=(const TableWriter &) = delete;

    // A text field, Windows-1251.
    void AddText(std::string_view cp1251);
    // A text field already in UTF-8 (the tool's own headings).
    void AddUtf8(std::string_view utf8);
    // A number field; `text` is its decimal form with a point, written with the table's decimal
    // mark (quoted only where that mark is the separator too).
    void AddNumber(std::string_view text);
    void AddNumber(std::int64_t value) { AddNumber(std::to_string(value)); }
    void EndRow();
    // Hands everything written so far to the stream.
    void Flush();

private:
    void StartField();
    void AppendField(std::string_view utf8);

    std::ostream &m_out;
    char m_separator = ',';
    FormulaGuard m_guard = FormulaGuard::On;
    DecimalMark m_mark = DecimalMark::Point;
    bool m_firstField = true;
    std::string m_buffer;
    std::string m_field;
};

} // namespace tavelin::tools
