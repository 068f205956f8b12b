#include "tablewriter.h"

#include "cp1251.h"

namespace tavelin::tools {
namespace {

constexpr std::size_t kFlushAt = 1 << 20;

// Whether a spreadsheet program would run the cell as a formula: it starts with "=", "+", "-" or
// "@", also after blanks, no-break spaces or control characters (a NUL, a tab, a line end, any
// C0 or C1 code and DEL), which the programs skip or drop there.
bool StartsLikeFormula(std::string_view utf8)
{
    constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
    for (;;) {
        const auto first = utf8.empty() ? 0x100u : static_cast<unsigned char>(utf8.front());
        const auto second = utf8.size() < 2 ? 0u : static_cast<unsigned char>(utf8[1]);
        if (first <= 0x20 || first == 0x7F)
            utf8.remove_prefix(1);
        else if (first == 0xC2 && second >= 0x80 && second <= 0x9F) // U+0080 to U+009F
            utf8.remove_prefix(2);
        else if (utf8.starts_with(kNoBreakSpace))
            utf8.remove_prefix(kNoBreakSpace.size());
        else
            break;
    }
    return !utf8.empty() && std::string_view("=+-@").find(utf8.front()) != std::string_view::npos;
}

} // namespace

TableWriter::TableWriter(std::ostream &out, TableFormat format, ByteOrderMark bom,
                         FormulaGuard guard, DecimalMark mark)
    : m_out(out), m_separator(format == TableFormat::Csv   ? ','
                              : format == TableFormat::Tsv ? '\t'
                                                           : ';'),
      m_guard(guard), m_mark(mark)
{
    if (bom == ByteOrderMark::Write)
        m_buffer = "\xEF\xBB\xBF";
}

TableWriter::~TableWriter()
{
    Flush();
}

void TableWriter::StartField()
{
    if (!m_firstField)
        m_buffer += m_separator;
    m_firstField = false;
}

void TableWriter::AddText(std::string_view cp1251)
{
    m_field.clear();
    for (char c : cp1251)
        AppendUtf8(m_field, Cp1251ToUnicode(static_cast<unsigned char>(c)));
    AppendField(m_field);
}

void TableWriter::AddUtf8(std::string_view utf8)
{
    AppendField(utf8);
}

void TableWriter::AppendField(std::string_view utf8)
{
    StartField();
    // Spreadsheet programs run a cell that starts like a formula; a pupil could type one.
    const bool defuse = m_guard == FormulaGuard::On && StartsLikeFormula(utf8);
    const bool quote =
        utf8.find_first_of(std::string{m_separator, '"', '\r', '\n'}) != std::string_view::npos ||
        utf8.starts_with(' ') || utf8.ends_with(' ');
    if (!quote) {
        if (defuse)
            m_buffer += '\'';
        m_buffer += utf8;
        return;
    }
    m_buffer += '"';
    if (defuse)
        m_buffer += '\'';
    for (char c : utf8) {
        if (c == '"')
            m_buffer += '"';
        m_buffer += c;
    }
    m_buffer += '"';
}

void TableWriter::AddNumber(std::string_view text)
{
    StartField();
    const std::size_t point = text.find('.');
    if (m_mark == DecimalMark::Point || point == std::string_view::npos) {
        m_buffer += text;
        return;
    }
    const bool quote = m_separator == ',';
    if (quote)
        m_buffer += '"';
    m_buffer.append(text.substr(0, point)).append(",").append(text.substr(point + 1));
    if (quote)
        m_buffer += '"';
}

void TableWriter::EndRow()
{
    m_buffer += "\r\n";
    m_firstField = true;
    if (m_buffer.size() >= kFlushAt)
        Flush();
}

void TableWriter::Flush()
{
    m_out.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
    m_buffer.clear();
}

} // namespace tavelin::tools
