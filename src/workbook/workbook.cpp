/*
 * Turns the bytes of an .ods or .xlsx file into the names of its sheets and the rows of one chosen
 * sheet, each cell as the text it shows. The bytes go into an Archive, which unpacks single parts
 * under a size cap; an Xml steps through a part token by token and keeps the nesting depth; the
 * reader for the format found puts the cells into a Sheet, which counts them against the limits.
 * The .xlsx path has an order to keep: relationships, then the workbook part, then shared strings
 * and styles, and the sheet last, because its cells refer to them by index. Text and numbers are
 * made ready for display while reading, so the result holds plain strings only. Input that is
 * damaged, encrypted or too large ends in a WorkbookError that begins with the workbook's name.
 */
#include "workbook.h"

#include "inputfile.h"
#include "ioerror.h"
#include "sizelimits.h"
#include "translation.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

namespace tavelin::workbook {

using i18n::Format;
using i18n::Tr;

namespace {

// The limits are in bytes; the messages divide by this to quote them in MiB.
constexpr std::uint64_t kMiB = 1u << 20;

// --- The archive ---

// The ZIP archive a workbook is, read from memory through libzip.
class Archive {
public:
    // Opens the archive over the caller's bytes without copying them: the 0 tells libzip that it
    // does not own the buffer. The bytes must therefore outlive this object.
    Archive(std::string_view bytes, const std::string &name) : m_name(name)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (source)
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        // A successful open hands the source over to the archive; after a failed one it still
        // belongs to this code and must be freed here, or it leaks.
        if (source && !m_zip)
            zip_source_free(source);
        zip_error_fini(&error);
        if (!m_zip) {
            throw WorkbookError(Format(Tr("%1: not a spreadsheet workbook (.ods or .xlsx): it is "
                                          "no ZIP archive, or a damaged one"),
                                       m_name));
        }
    }
    // Discarding closes the archive without writing anything back. The constructor throws when the
    // open fails, so a destroyed object had a valid handle.
    ~Archive() { zip_discard(m_zip); }
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    bool Has(const std::string &part) const { return zip_name_locate(m_zip, part.c_str(), 0) >= 0; }

    // The part unpacked, read with the cap of sizelimits.h whatever its entry declares.
    QByteArray Read(const std::string &part) const
    {
        // A negative index means that no entry has this name. Callers ask Has first for parts that
        // may be absent; for the others the absence is an error.
        const zip_int64_t index = zip_name_locate(m_zip, part.c_str(), 0);
        if (index < 0) {
            throw WorkbookError(
                Format(Tr("%1: the workbook has no part %2 (it is damaged, or no spreadsheet)"),
                       m_name, part));
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        // Encryption is looked up before opening, so that the message can tell the user what to
        // do. A failing stat is passed over here, because opening the entry next reports the
        // trouble anyway.
        if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
            (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            throw Encrypted();
        zip_file_t *file = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
        if (!file) {
            // Opening can also fail for want of a password, which gets the same advice as above;
            // any other code counts as damage.
            const int code = zip_error_code_zip(zip_get_error(m_zip));
            if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD)
                throw Encrypted();
            throw Damaged(part);
        }
        // Closes the entry on every way out, including the throws in the loop below.
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> closer(file, zip_fclose);
        QByteArray bytes;
        char chunk[1 << 16];
        for (;;) {
            const zip_int64_t got = zip_fread(file, chunk, sizeof chunk);
            if (got < 0)
                throw Damaged(part);
            if (got == 0)
                break;
            // Checked before the chunk is appended, so the buffer never holds more than the cap. A
            // part of exactly the cap still passes.
            if (static_cast<std::uint64_t>(bytes.size()) + static_cast<std::uint64_t>(got) >
                limits::kWorkbookPartBytes) {
                throw WorkbookError(Format(Tr("%1: its part %2 is larger than %3 MiB unpacked"),
                                           m_name, part, limits::kWorkbookPartBytes / kMiB));
            }
            // Grown by doubling: Qt's own growth on append is step by step, and a part of
            // 256 MiB took seconds.
            const qsizetype needed = bytes.size() + static_cast<qsizetype>(got);
            // With 64 KiB held in a full buffer and 64 KiB more to come, 128 KiB are reserved,
            // then 256 KiB, so the number of reallocations grows only with the logarithm of the
            // size.
            if (needed > bytes.capacity())
                bytes.reserve(std::max(needed, 2 * bytes.capacity()));
            bytes.append(chunk, static_cast<qsizetype>(got));
        }
        return bytes;
    }

private:
    WorkbookError Encrypted() const
    {
        return WorkbookError(
            Format(Tr("%1: the workbook is encrypted; save it again without a password"), m_name));
    }
    WorkbookError Damaged(const std::string &part) const
    {
        return WorkbookError(Format(
            Tr("%1: the part %2 cannot be unpacked; the workbook is damaged"), m_name, part));
    }

    std::string m_name;
    zip_t *m_zip = nullptr;
};

// --- XML ---

// A part's XML read element by element, refusing what a workbook never holds and a hostile file
// might: a document type declaration (the door to entities beyond the five of XML), an entity
// reference, nesting beyond the limit.
class Xml {
public:
    // The reader keeps its own share of the byte array, so a temporary may be passed. The name is
    // held by reference and must outlive this object.
    Xml(const QByteArray &bytes, const std::string &name, std::string part)
        : m_reader(bytes), m_name(name), m_part(std::move(part))
    {}

    // The next token; StartElement, EndElement, Characters or EndDocument.
    QXmlStreamReader::TokenType Next()
    {
        // Keeps the rule that the loops of this code rest on: after a StartElement the depth
        // includes that element, after its EndElement it no longer does. A caller that notes depth
        // 3 at a start and reads while the depth is at least 3 stops right after the matching end
        // tag.
        for (;;) {
            const auto token = m_reader.readNext();
            switch (token) {
            case QXmlStreamReader::Invalid:
                throw WorkbookError(
                    Format(Tr("%1: the part %2 is damaged: no well-formed XML (line %3)"), m_name,
                           m_part, static_cast<long long>(m_reader.lineNumber())));
            // Refused at the declaration itself, before any entity it defines could be expanded
            // into the text.
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
                throw WorkbookError(
                    Format(Tr("%1: the part %2 declares a document type or entities, which no "
                              "spreadsheet writes; it is not read"),
                           m_name, m_part));
            case QXmlStreamReader::StartElement:
                if (++m_depth > limits::kWorkbookXmlDepth) {
                    throw WorkbookError(Format(Tr("%1: the part %2 nests its elements more than "
                                                  "%3 deep"),
                                               m_name, m_part, limits::kWorkbookXmlDepth));
                }
                return token;
            case QXmlStreamReader::EndElement:
                --m_depth;
                return token;
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EndDocument:
                return token;
            // Because comments are dropped here, text with a comment in its middle reaches callers
            // as two Characters tokens. They must append to what they have, not replace it.
            default:
                break; // the declaration, comments, processing instructions
            }
        }
    }

    // Passes over the rest of the element just started.
    void SkipElement()
    {
        // Works only straight after the StartElement, while the depth still counts that element.
        // Afterwards the end tag is consumed and the depth is that of the parent.
        const int depth = m_depth;
        while (m_depth >= depth) {
            if (Next() == QXmlStreamReader::EndDocument)
                return;
        }
    }

    // Whether the current element is `local` in the namespace `uri`.
    bool Is(QStringView uri, QStringView local) const
    {
        return m_reader.name() == local && m_reader.namespaceUri() == uri;
    }
    // An attribute's value, empty when it is absent: `local` in the namespace `uri`, or with no
    // prefix at all.
    QString Attribute(QStringView uri, QStringView local) const
    {
        // Attributes belong to the StartElement just read, so callers fetch them before they call
        // Next again. The value is copied, as the view points into the reader's data.
        for (const QXmlStreamAttribute &attribute : m_reader.attributes()) {
            if (attribute.name() == local && attribute.namespaceUri() == uri)
                return attribute.value().toString();
        }
        return {};
    }
    QString Attribute(QStringView local) const
    {
        // Compares the name with its prefix, so "id" does not match "r:id"; attributes of the main
        // .xlsx vocabulary are written without a prefix.
        for (const QXmlStreamAttribute &attribute : m_reader.attributes()) {
            if (attribute.qualifiedName() == local)
                return attribute.value().toString();
        }
        return {};
    }
    // By its local name whatever its namespace ("r:id" in either dialect of the format).
    QString AnyAttribute(QStringView local) const
    {
        // The first match in document order wins. A sheet's "sheetId" does not collide with "id",
        // since whole names are compared.
        for (const QXmlStreamAttribute &attribute : m_reader.attributes()) {
            if (attribute.name() == local)
                return attribute.value().toString();
        }
        return {};
    }
    // A view into the reader, good until the next token; callers append it to a string of their
    // own at once.
    QStringView text() const { return m_reader.text(); }
    int depth() const { return m_depth; }

private:
    QXmlStreamReader m_reader;
    const std::string &m_name;
    std::string m_part;
    // Open elements, counting the one just started; 0 before the root and after its end.
    int m_depth = 0;
};

std::string Utf8(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A count from an attribute: `fallback` when absent or no number, at most `most`.
std::uint64_t Count(QStringView text, std::uint64_t fallback, std::uint64_t most)
{
    // Zero, a negative number and plain rubbish all give the fallback, so a repeat count is at
    // least 1. Callers pass a limit plus one as `most`: a huge count is cut down enough to add and
    // multiply, yet still lies beyond the limit and is refused.
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value == 0)
        return fallback;
    return std::min<std::uint64_t>(value, most);
}

// --- The sheet being filled ---

// The rows of the chosen sheet as they are read, within the limits of rows, columns, cells and
// text, with empty rows and cells kept back until something follows them.
class Sheet {
public:
    // Keeps a reference to the name for its messages, so the string must outlive the sheet.
    explicit Sheet(const std::string &name) : m_name(name) {}

    // Sets a cell, 0-based; an empty text is no cell.
    void Set(std::size_t row, std::size_t column, std::string text)
    {
        // An empty cell does not even create its row; a later cell further on fills the gap with
        // empty strings.
        if (text.empty())
            return;
        // Must come before the resizing: a single reference to a far row or column would otherwise
        // allocate all the space up to it.
        CheckPlace(row, column);
        if (m_rows.size() <= row)
            m_rows.resize(row + 1);
        std::vector<std::string> &cells = m_rows[row];
        if (cells.size() <= column) {
            // The padding counts as cells too. With one cell in the row and column 4 to be set, 5
            // - 1 = 4 cells are charged, three of them empty.
            AddCells(column + 1 - cells.size());
            cells.resize(column + 1);
        }
        // A cell given twice keeps the later text. The new bytes are charged first and the
        // replaced ones given back after, so the limit is tested with both counted for a moment.
        AddText(text.size());
        m_textBytes -= cells[column].size();
        cells[column] = std::move(text);
    }

    // Adds `count` rows of `cells` (their empty cells at the end taken off) after those so far
    // and the `emptyBefore` empty ones since; an empty row only counts towards the next.
    void AddRows(std::vector<std::string> cells, std::uint64_t count, std::uint64_t &emptyBefore)
    {
        // Removes trailing empties so that a row of formatted but blank cells becomes an empty row
        // and takes the cheap way below.
        while (!cells.empty() && cells.back().empty())
            cells.pop_back();
        if (cells.empty()) {
            // Sheets often end in one blank row repeated to the bottom; it costs nothing unless a
            // filled row follows. The sum stops at the limit plus one, which cannot overflow and
            // still makes such a later row fail.
            emptyBefore = std::min<std::uint64_t>(emptyBefore + count, limits::kWorkbookRows + 1);
            return;
        }
        // With 3 rows held, 2 empty ones kept back and a count of 4, the first new row has index 5
        // and the sheet ends with 9 rows.
        const std::uint64_t first = m_rows.size() + emptyBefore;
        if (first + count > limits::kWorkbookRows)
            throw TooManyRows();
        std::uint64_t text = 0;
        for (const std::string &cell : cells)
            text += cell.size();
        // The whole repeat is charged before a single copy is made, so a short entry with a large
        // repeat count fails before it takes the memory. The row check above has already bounded
        // `count`.
        AddCells(cells.size() * count);
        AddText(text * count);
        // Creates the empty rows that were kept back; they hold no cells and are not charged as
        // any.
        m_rows.resize(static_cast<std::size_t>(first));
        // Copies for all but the last row, which takes the vector itself. The count must be at
        // least 1, since that last row is added in any case.
        for (std::uint64_t i = 1; i < count; ++i)
            m_rows.push_back(cells);
        m_rows.push_back(std::move(cells));
        emptyBefore = 0;
    }

    // Checks that a row being built may take `count` cells more, its text then `bytes` in all.
    void CheckRowGrowth(std::size_t cellsInRow, std::uint64_t count, std::uint64_t bytes) const
    {
        // Only tests and charges nothing: AddRows charges the finished row, and doing both would
        // count it twice. `count` includes the empty cells kept back, `bytes` is the text of the
        // whole row so far.
        if (cellsInRow + count > limits::kWorkbookColumns)
            throw TooManyColumns();
        if (m_cells + cellsInRow + count > limits::kWorkbookCells)
            throw TooManyCells();
        if (m_textBytes + bytes > limits::kWorkbookTextBytes)
            throw TooMuchText();
    }

    // Public, unlike the other errors, because the text collectors throw it while a cell is still
    // being put together.
    WorkbookError TooMuchText() const
    {
        return WorkbookError(Format(Tr("%1: the sheet holds more than %2 MiB of text"), m_name,
                                    limits::kWorkbookTextBytes / kMiB));
    }

    // Gives the rows away without resetting the counters, so it is the last call on a sheet.
    std::vector<std::vector<std::string>> Take()
    {
        while (!m_rows.empty() && m_rows.back().empty())
            m_rows.pop_back();
        return std::move(m_rows);
    }

private:
    void CheckPlace(std::size_t row, std::size_t column) const
    {
        if (row >= limits::kWorkbookRows)
            throw TooManyRows();
        if (column >= limits::kWorkbookColumns)
            throw TooManyColumns();
    }
    void AddCells(std::uint64_t count)
    {
        // Compares with what is left instead of adding first: m_cells never exceeds the limit, so
        // the subtraction cannot wrap, whereas a sum with a large count could.
        if (count > limits::kWorkbookCells - m_cells)
            throw TooManyCells();
        m_cells += count;
    }
    void AddText(std::uint64_t bytes)
    {
        if (bytes > limits::kWorkbookTextBytes - m_textBytes)
            throw TooMuchText();
        m_textBytes += bytes;
    }
    WorkbookError TooManyRows() const
    {
        return WorkbookError(
            Format(Tr("%1: the sheet has more than %2 rows"), m_name, limits::kWorkbookRows));
    }
    WorkbookError TooManyColumns() const
    {
        return WorkbookError(
            Format(Tr("%1: the sheet has more than %2 columns"), m_name, limits::kWorkbookColumns));
    }
    WorkbookError TooManyCells() const
    {
        return WorkbookError(
            Format(Tr("%1: the sheet has more than %2 cells"), m_name, limits::kWorkbookCells));
    }

    // Owned by the caller of the reader.
    const std::string &m_name;
    std::vector<std::vector<std::string>> m_rows;
    // Counts padding cells inside rows as well as filled ones, since both take memory.
    std::uint64_t m_cells = 0;
    // UTF-8 bytes of the texts held, repeats included.
    std::uint64_t m_textBytes = 0;
};

// `sheet` is 0-based like the option it comes from; the message counts from 1, so index 2 in a
// workbook of two reads as sheet 3.
WorkbookError NoSuchSheet(const std::string &name, std::size_t sheet, std::size_t sheets)
{
    if (sheets == 0)
        return WorkbookError(Format(Tr("%1: the workbook has no sheet"), name));
    return WorkbookError(
        Format(Tr("%1: the workbook has no sheet %2; it has %3"), name, sheet + 1, sheets));
}

// --- OpenDocument ---

constexpr QStringView kOfficeNs = u"urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr QStringView kTableNs = u"urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr QStringView kTextNs = u"urn:oasis:names:tc:opendocument:xmlns:text:1.0";

// The text of the element just started, to its end: what a paragraph shows. Notes and
// annotations inside it are no part of what the cell shows.
void CollectParagraph(Xml &xml, QString &out, const Sheet &sheet)
{
    // Adds to `out`, which may already hold earlier paragraphs of the cell. Spans and links need
    // no case of their own: the loop walks into them and takes their characters as they come.
    const int depth = xml.depth();
    while (xml.depth() >= depth) {
        const auto token = xml.Next();
        if (token == QXmlStreamReader::EndDocument)
            return;
        if (token == QXmlStreamReader::Characters) {
            out += xml.text();
        } else if (token == QXmlStreamReader::StartElement) {
            if (xml.Is(kTextNs, u"s")) {
                // A run of spaces is one element with a count: c="3" stands for three, no c for
                // one. The count is cut to the text limit plus one, so the sum below stays small
                // and a huge one is refused before the string is built.
                const auto spaces =
                    Count(xml.Attribute(kTextNs, u"c"), 1, limits::kWorkbookTextBytes + 1);
                if (static_cast<std::uint64_t>(out.size()) + spaces > limits::kWorkbookTextBytes)
                    throw sheet.TooMuchText();
                out += QString(static_cast<qsizetype>(spaces), u' ');
            } else if (xml.Is(kTextNs, u"tab")) {
                out += u'\t';
            } else if (xml.Is(kTextNs, u"line-break")) {
                out += u'\n';
            } else if (xml.Is(kOfficeNs, u"annotation") || xml.Is(kTextNs, u"note") ||
                       xml.Is(kTextNs, u"ruby-text")) {
                // Takes the whole element away, so the text inside it never reaches the Characters
                // branch.
                xml.SkipElement();
                continue;
            }
            if (static_cast<std::uint64_t>(out.size()) > limits::kWorkbookTextBytes)
                throw sheet.TooMuchText();
        }
    }
}

// The date of an office:date-value ("2026-12-16" or with a time after "T") as dd.mm.yyyy.
std::string ShownDate(QStringView value)
{
    // Ten characters are the date alone: "2026-12-16T09:30:00" gives "16.12.2026" and the time is
    // dropped. A value that is no valid date is shown as it stands.
    const QDate date = QDate::fromString(value.left(10).toString(), Qt::ISODate);
    return date.isValid() ? Utf8(date.toString(u"dd.MM.yyyy")) : Utf8(value);
}

// A cell that carries its value only, as some programs write: shown from the value.
std::string ShownOdsValue(const Xml &xml, char decimalMark)
{
    // Reads attributes only, so it must run while the cell's start tag is the current token. A
    // cell without a type, or with one not listed here, gives an empty text.
    const QString type = xml.Attribute(kOfficeNs, u"value-type");
    if (type == u"string")
        return Utf8(xml.Attribute(kOfficeNs, u"string-value"));
    if (type == u"date")
        return ShownDate(xml.Attribute(kOfficeNs, u"date-value"));
    if (type == u"boolean")
        return xml.Attribute(kOfficeNs, u"boolean-value") == u"true" ? "TRUE" : "FALSE";
    // Percentages are stored as fractions: 0.25 becomes "25%". A currency is shown as its bare
    // number.
    if (type == u"float" || type == u"percentage" || type == u"currency") {
        bool ok = false;
        const double value = xml.Attribute(kOfficeNs, u"value").toDouble(&ok);
        if (ok)
            return FormatNumber(type == u"percentage" ? value * 100 : value, decimalMark) +
                   (type == u"percentage" ? "%" : "");
    }
    return {};
}

// The cell just started: the paragraphs it shows, joined by line breaks.
std::string ReadOdsCell(Xml &xml, const Sheet &sheet, char decimalMark)
{
    // Taken before the loop, which moves past the start tag and its attributes, though it is used
    // only when there is no paragraph.
    const std::string fromValue = ShownOdsValue(xml, decimalMark);
    QString text;
    bool paragraphs = false;
    const int depth = xml.depth();
    while (xml.depth() >= depth) {
        const auto token = xml.Next();
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        // Only direct children count as lines of the cell. Anything else is skipped whole, so
        // paragraphs inside an annotation or a shape do not get into the text.
        if (xml.depth() == depth + 1 && (xml.Is(kTextNs, u"p") || xml.Is(kTextNs, u"h"))) {
            // A flag and not a test for empty text, because an empty first paragraph must still be
            // followed by a break: "" and "b" give "\nb".
            if (paragraphs)
                text += u'\n';
            paragraphs = true;
            CollectParagraph(xml, text, sheet);
        } else {
            xml.SkipElement();
        }
    }
    // A paragraph, even an empty one, takes precedence over the value, as it is what the cell
    // shows.
    return paragraphs ? Utf8(text) : fromValue;
}

// The row just started, into `sheet` as `count` rows.
void ReadOdsRow(Xml &xml, Sheet &sheet, std::uint64_t count, std::uint64_t &emptyRows,
                char decimalMark)
{
    std::vector<std::string> cells;
    // Empty cells since the last filled one. They join the row only when another filled cell
    // follows, so a blank run at the end of a row is simply dropped.
    std::uint64_t emptyCells = 0;
    std::uint64_t bytes = 0;
    const int depth = xml.depth();
    while (xml.depth() >= depth) {
        const auto token = xml.Next();
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        // Cells covered by a merged neighbour still take up a column; leaving them out would shift
        // the rest of the row to the left.
        if (!xml.Is(kTableNs, u"table-cell") && !xml.Is(kTableNs, u"covered-table-cell")) {
            xml.SkipElement();
            continue;
        }
        const std::uint64_t repeat = Count(xml.Attribute(kTableNs, u"number-columns-repeated"), 1,
                                           limits::kWorkbookColumns + 1);
        std::string text = ReadOdsCell(xml, sheet, decimalMark);
        if (text.empty()) {
            // Stops at one more than the column limit, so long blank runs neither overflow nor
            // pass the check once a filled cell comes after them.
            emptyCells = std::min<std::uint64_t>(emptyCells + repeat, limits::kWorkbookColumns + 1);
            continue;
        }
        bytes += text.size() * repeat;
        // Must precede the resize and the copies. With "x" in the row, 2 empties kept back and "y"
        // repeated 3 times, it asks for 1 + 5 cells and 1 + 3 = 4 bytes.
        sheet.CheckRowGrowth(cells.size(), emptyCells + repeat, bytes);
        cells.resize(cells.size() + static_cast<std::size_t>(emptyCells));
        emptyCells = 0;
        for (std::uint64_t i = 1; i < repeat; ++i)
            cells.push_back(text);
        cells.push_back(std::move(text));
    }
    // The count of the row is applied only here, so a repeated row is parsed once.
    sheet.AddRows(std::move(cells), count, emptyRows);
}

Workbook ReadOds(const Archive &archive, const std::string &name, const ReadOptions &options)
{
    Workbook book;
    Sheet sheet(name);
    Xml xml(archive.Read("content.xml"), name, "content.xml");
    // Zero means outside; as the root already has depth 1, no table can have it.
    int tableDepth = 0; // of the chosen sheet's table while inside it
    // Empty rows waiting for a filled one. Those still waiting when the table ends are never
    // added.
    std::uint64_t emptyRows = 0;
    for (;;) {
        const auto token = xml.Next();
        if (token == QXmlStreamReader::EndDocument)
            break;
        // The end tag has already lowered the depth, so the chosen table is over once the depth is
        // below its own. Reading goes on, because the names of the later sheets are wanted too.
        if (token == QXmlStreamReader::EndElement && xml.depth() < tableDepth) {
            tableDepth = 0;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.Is(kTableNs, u"table") && tableDepth == 0) {
            book.SheetNames.push_back(Utf8(xml.Attribute(kTableNs, u"name")));
            // Sheets are numbered in document order. The others are skipped whole, which also
            // keeps a table nested in one of them from counting as a sheet.
            if (book.SheetNames.size() - 1 == options.Sheet)
                tableDepth = xml.depth();
            else
                xml.SkipElement();
        } else if (tableDepth != 0 && xml.Is(kTableNs, u"table-row")) {
            const std::uint64_t count = Count(xml.Attribute(kTableNs, u"number-rows-repeated"), 1,
                                              limits::kWorkbookRows + 1);
            ReadOdsRow(xml, sheet, count, emptyRows, options.DecimalMark);
        } else if (tableDepth != 0 && !xml.Is(kTableNs, u"table-header-rows") &&
                   !xml.Is(kTableNs, u"table-row-group") && !xml.Is(kTableNs, u"table-rows")) {
            // Column descriptions, shapes, named ranges: nothing a cell shows.
            xml.SkipElement();
        }
    }
    // Known only after the whole part has been read, when every sheet has been counted.
    if (options.Sheet >= book.SheetNames.size())
        throw NoSuchSheet(name, options.Sheet, book.SheetNames.size());
    book.Sheet = options.Sheet;
    book.Rows = sheet.Take();
    return book;
}

// --- Office Open XML ---

constexpr QStringView kMainNs = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// The format exists in a transitional and a strict dialect that use the same element names in
// different namespaces.
constexpr QStringView kStrictMainNs = u"http://purl.oclc.org/ooxml/spreadsheetml/main";

bool IsMain(const Xml &xml, QStringView local)
{
    return xml.Is(kMainNs, local) || xml.Is(kStrictMainNs, local);
}

// Office Open XML writes a character XML cannot hold as "_x000D_"; "_x005F_" escapes the "_".
QString Unescape(const QString &text)
{
    // Most texts have no escape and are returned without building a second string.
    if (!text.contains(u"_x"))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape is seven characters long, so the last one, at i + 6, must still lie inside the
        // text. A shorter or malformed one is copied character by character.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const ushort unit = QStringView(text).mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(unit);
                // With the loop's own step this passes all seven characters, so an "_" just
                // produced cannot begin another escape: "_x005F_x000D_" gives the literal
                // "_x000D_".
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The text of a shared string or an inline one (the element just started): its t, or the t of
// each of its runs; the phonetic reading (rPh) is no part of what is shown.
std::string ReadRichText(Xml &xml, const Sheet &sheet)
{
    QString text;
    // Set only between the tags of a t, so the white space that indents the other elements stays
    // out of the text.
    bool inT = false;
    int tDepth = 0;
    const int depth = xml.depth();
    while (xml.depth() >= depth) {
        const auto token = xml.Next();
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::StartElement) {
            if (IsMain(xml, u"rPh")) {
                xml.SkipElement();
            } else if (IsMain(xml, u"t") && !inT) {
                inT = true;
                tDepth = xml.depth();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // The depth has already dropped when the end tag arrives, so being below tDepth means
            // that the t itself has closed and not a child of it.
            if (inT && xml.depth() < tDepth)
                inT = false;
        } else if (token == QXmlStreamReader::Characters && inT) {
            text += xml.text();
            // Counts UTF-16 units, of which a text never has more than UTF-8 bytes, so this cannot
            // refuse a text that the byte limit would let pass.
            if (static_cast<std::uint64_t>(text.size()) > limits::kWorkbookTextBytes)
                throw sheet.TooMuchText();
        }
    }
    // Unescaped after joining, since the reader may deliver one text in several pieces and cut an
    // escape in two.
    return Utf8(Unescape(text));
}

// The text of the element just started (a <v>).
QString ReadValue(Xml &xml)
{
    // Returned untrimmed: the caller trims for numbers and indexes but keeps the spaces of a text
    // result.
    QString text;
    const int depth = xml.depth();
    while (xml.depth() >= depth) {
        const auto token = xml.Next();
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::Characters)
            text += xml.text();
        else if (token == QXmlStreamReader::StartElement)
            xml.SkipElement();
    }
    return text;
}

// How a cell's number is shown, as its number format tells.
struct Shown {
    // The default, Number with no decimals, is also what an unknown or missing style gives.
    enum Kind { Number, Date, Time, DateTime, Percent } kind = Number;
    int decimals = 0; // of a percentage
};

// Reduces the code to its meaningful characters and then looks for telling letters.
// `[Red]"d"0.00%;0` leaves "0.00%": the colour, the quoted d and the second section are gone, and
// the result is Percent with 2 decimals.
Shown ClassifyFormatCode(QStringView code)
{
    // Literal text, colours and conditions say nothing of the kind.
    QString letters;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != u'"';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // Each of these three takes the character after it as its argument (a literal, a
            // width, a filler), which must not be read as a format letter.
            ++i;
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u']') {
            // Held at zero, so that a stray closing bracket cannot hide the rest of the code.
            bracket = std::max(0, bracket - 1);
        } else if (c == u';') {
            break; // the first section is the one for positive numbers
        } else if (bracket == 0) {
            letters += c.toLower();
        }
    }
    if (letters == u"general" || letters.isEmpty())
        return {};
    const bool date = letters.contains(u'y') || letters.contains(u'd');
    const bool time = letters.contains(u'h') || letters.contains(u's');
    if (date && time)
        return {Shown::DateTime};
    // An m is a month or a minute. It counts as a month unless h or s stands beside it: "mmm" is a
    // date, "mm:ss" a time.
    if (date || (letters.contains(u'm') && !time))
        return {Shown::Date};
    if (time)
        return {Shown::Time};
    if (letters.contains(u'%')) {
        const qsizetype point = letters.indexOf(u'.');
        int decimals = 0;
        // Without a point the loop starts at the end and leaves 0 decimals.
        for (qsizetype i = point < 0 ? letters.size() : point + 1; i < letters.size(); ++i) {
            if (letters[i] != u'0' && letters[i] != u'#')
                break;
            ++decimals;
        }
        // Bounds the digits that ShownNumber has to fit into its fixed buffer.
        decimals = std::min(decimals, 15);
        return {Shown::Percent, decimals};
    }
    return {};
}

// For format numbers that the styles part uses without defining them. An id not listed here is
// shown as a plain number; id 10 shows 0.125 as "12.50%".
Shown ClassifyBuiltIn(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return {Shown::Date};
    if (id == 22)
        return {Shown::DateTime};
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return {Shown::Time};
    if (id == 9)
        return {Shown::Percent, 0};
    if (id == 10)
        return {Shown::Percent, 2};
    return {};
}

// What each cell style (the s of a cell) shows its number as.
std::vector<Shown> ReadStyles(const Archive &archive, const std::string &name,
                              const std::string &part)
{
    std::vector<Shown> styles;
    // A workbook may do without styles; every cell then falls back to a plain number.
    if (part.empty() || !archive.Has(part))
        return styles;
    Xml xml(archive.Read(part), name, part);
    QHash<int, Shown> formats;
    // The same xf element also occurs in other lists of this part, and a cell's s is an index into
    // cellXfs alone. Counting the others would shift every style.
    bool inCellXfs = false;
    int cellXfsDepth = 0;
    for (;;) {
        const auto token = xml.Next();
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::EndElement && inCellXfs && xml.depth() < cellXfsDepth)
            inCellXfs = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (IsMain(xml, u"numFmt")) {
            // Must be stored before the xf that names it is read; the part lists its number
            // formats ahead of cellXfs.
            formats.insert(xml.Attribute(u"numFmtId").toInt(),
                           ClassifyFormatCode(xml.Attribute(u"formatCode")));
        } else if (IsMain(xml, u"cellXfs")) {
            inCellXfs = true;
            cellXfsDepth = xml.depth();
        } else if (inCellXfs && IsMain(xml, u"xf")) {
            const int id = xml.Attribute(u"numFmtId").toInt();
            // The file's own definition takes precedence over the built-in meaning. Each xf adds
            // exactly one entry, whatever its format, so that the position in the vector is the
            // index cells use.
            styles.push_back(formats.contains(id) ? formats.value(id) : ClassifyBuiltIn(id));
            xml.SkipElement();
        }
    }
    return styles;
}

// A serial day number as the date it stands for; nullopt before the first day.
std::optional<QDate> SerialDate(double serial, bool from1904)
{
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    if (!(serial >= 0) || serial > 2958465) // 31.12.9999
        return std::nullopt;
    // The whole part is the day, the fraction the time, which ShownTime handles.
    const auto day = static_cast<qint64>(std::floor(serial));
    if (from1904)
        return QDate(1904, 1, 1).addDays(day);
    // The 1900 system counts a 29 February 1900 that never was, as the first spreadsheets did.
    if (day == 60)
        return std::nullopt;
    // Days after the invented one are one too high, so they count from a base a day earlier: 59 is
    // 28.02.1900 and 61 is 01.03.1900.
    return day < 60 ? QDate(1899, 12, 31).addDays(day) : QDate(1899, 12, 30).addDays(day);
}

std::string ShownTime(double serial, bool seconds)
{
    // Rounds to whole seconds before splitting, so that a fraction a hair below a second does not
    // show the one before. The final remainder turns a fraction that rounds up to a full day into
    // 00:00:00 instead of 24:00:00.
    const auto total =
        static_cast<long long>(std::llround((serial - std::floor(serial)) * 86400.0)) % 86400;
    char text[16];
    if (seconds)
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld", total / 3600, total / 60 % 60);
    return text;
}

// Each kind that cannot show its value breaks out of the switch to the plain number at the end, so
// a cell with a number is never lost for an unsuitable format.
std::string ShownNumber(const QString &value, const Shown &shown, bool from1904, char decimalMark)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A value that is no number is shown as written.
    if (!ok)
        return Utf8(value);
    switch (shown.kind) {
    case Shown::Date:
    case Shown::DateTime: {
        const auto date = SerialDate(number, from1904);
        // Serial 60 of the 1900 system, for one, has no date and appears as "60".
        if (!date)
            break;
        std::string text = Utf8(date->toString(u"dd.MM.yyyy"));
        if (shown.kind == Shown::DateTime)
            text += " " + ShownTime(number, false);
        return text;
    }
    case Shown::Time:
        // Only the fraction is shown, so 1.5 gives "12:00:00". The upper bound is the day after
        // the last date, which lets in the times of that last day.
        if (number >= 0 && number < 2958466)
            return ShownTime(number, true);
        break;
    case Shown::Percent: {
        // to_chars, not printf: the decimal point of the C locale whatever the program's.
        char text[400];
        // The largest double has 309 digits; with a sign, a point and at most 15 decimals that is
        // 326 characters, well within the buffer.
        const auto end = std::to_chars(text, text + sizeof text - 1, number * 100,
                                       std::chars_format::fixed, shown.decimals);
        std::string out(text, end.ec == std::errc() ? end.ptr : text);
        if (out.empty())
            return FormatNumber(number, decimalMark);
        // Exchanged only after the conversion, which always writes a point.
        std::replace(out.begin(), out.end(), '.', decimalMark);
        return out + "%";
    }
    case Shown::Number:
        break;
    }
    return FormatNumber(number, decimalMark);
}

// A cell reference such as "B7": its 0-based column and row, or nullopt for no such cell.
std::optional<std::pair<std::size_t, std::size_t>> ParseReference(QStringView reference)
{
    // Reads the letters as a number in base 26 whose digits run from A = 1 to Z = 26, so "AA" is
    // 26 + 1 = 27 and has index 26. "B7" gives column 1 and row 6.
    std::size_t column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        const char16_t c = reference[i].toUpper().unicode();
        // isLetter also accepts letters outside A to Z, so the range is tested here. Testing the
        // column before it is multiplied keeps a long run of letters from overflowing.
        if (c < u'A' || c > u'Z' || column > limits::kWorkbookColumns)
            return std::nullopt;
        column = column * 26 + (c - u'A' + 1);
    }
    std::size_t row = 0;
    const qsizetype digits = i;
    for (; i < reference.size() && reference[i] >= u'0' && reference[i] <= u'9'; ++i) {
        if (row > limits::kWorkbookRows)
            return std::nullopt;
        row = row * 10 + (reference[i].unicode() - u'0');
    }
    // The whole text must be used up and both halves present: "B", "7", "B7x" and "$B$7" are all
    // refused, and so is row 0.
    if (column == 0 || column > limits::kWorkbookColumns || i != reference.size() || i == digits ||
        row == 0 || row > limits::kWorkbookRows)
        return std::nullopt;
    return std::pair(column - 1, row - 1);
}

// What the cells of one sheet need from the rest of the workbook. Name and part are references and
// must outlive it; the two vectors must be filled before the first cell is read, since cells name
// their entries by position.
struct XlsxContext {
    const std::string &name;
    const std::string &part;
    std::vector<std::string> sharedStrings;
    std::vector<Shown> styles;
    bool from1904 = false;
    char decimalMark = '.';
};

// Quotes at most 40 characters of the reference, so that a very long attribute does not fill the
// message.
WorkbookError BadReference(const XlsxContext &context, QStringView reference)
{
    return WorkbookError(Format(Tr("%1: the cell reference \"%2\" in %3 lies outside any sheet "
                                   "(columns A to XFD, rows 1 to %4)"),
                                context.name, Utf8(reference.left(40)), context.part,
                                limits::kWorkbookRows));
}

// The cell just started, as it shows.
std::string ReadXlsxCell(Xml &xml, const XlsxContext &context, const Sheet &sheet)
{
    const QString type = xml.Attribute(u"t");
    // A missing or unreadable s becomes 0, the first style.
    const qulonglong style = xml.Attribute(u"s").toULongLong();
    QString value;
    std::string inlineText;
    const int depth = xml.depth();
    while (xml.depth() >= depth) {
        const auto token = xml.Next();
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (IsMain(xml, u"v"))
            value = ReadValue(xml);
        else if (IsMain(xml, u"is"))
            inlineText = ReadRichText(xml, sheet);
        else
            xml.SkipElement(); // the formula: its value is in v
    }
    if (type == u"inlineStr")
        return inlineText;
    // The value is an index into the shared strings. An empty one is a blank cell and is sorted
    // out before the test for a number, which it would fail.
    if (type == u"s") {
        bool ok = false;
        const qulonglong index = value.trimmed().toULongLong(&ok);
        if (value.isEmpty())
            return {};
        if (!ok || index >= context.sharedStrings.size()) {
            throw WorkbookError(Format(Tr("%1: a cell of %2 refers to text %3 that the workbook "
                                          "does not hold; it is damaged"),
                                       context.name, context.part, Utf8(value.left(40))));
        }
        // Copied and not moved, because other cells may refer to the same string.
        return context.sharedStrings[index];
    }
    // The text result of a formula, or an error such as "#DIV/0!", which stands in v itself.
    if (type == u"str" || type == u"e")
        return Utf8(Unescape(value));
    if (type == u"b")
        return value.isEmpty() ? std::string() : value.trimmed() == u"1" ? "TRUE" : "FALSE";
    if (type == u"d")
        return value.isEmpty() ? std::string() : ShownDate(value);
    if (value.isEmpty())
        return {};
    // What remains is a number. A style index beyond the list gives the default and so a plain
    // number.
    const Shown shown = style < context.styles.size() ? context.styles[style] : Shown{};
    return ShownNumber(value.trimmed(), shown, context.from1904, context.decimalMark);
}

void ReadXlsxSheet(Xml &xml, const XlsxContext &context, Sheet &sheet)
{
    std::size_t row = 0; // the next row, 0-based
    // Before sheetData the elements are entered and not skipped, as one of them is the root that
    // contains it. It stays true afterwards, so whatever follows the data is skipped.
    bool inData = false;
    for (;;) {
        const auto token = xml.Next();
        if (token == QXmlStreamReader::EndDocument)
            return;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (IsMain(xml, u"sheetData")) {
            inData = true;
            continue;
        }
        if (!inData)
            continue; // the worksheet itself; what else comes before sheetData has no cells
        if (!IsMain(xml, u"row")) {
            xml.SkipElement();
            continue;
        }
        // The number is optional: a row without one comes after the row before it. After r="5" the
        // next row is index 5, the sixth.
        const QString r = xml.Attribute(u"r");
        if (!r.isEmpty()) {
            bool ok = false;
            const qulonglong number = r.toULongLong(&ok);
            if (!ok || number == 0 || number > limits::kWorkbookRows)
                throw BadReference(context, r);
            row = static_cast<std::size_t>(number - 1);
        }
        // Likewise a cell without a reference stands to the right of the previous one, or in the
        // first column.
        std::size_t column = 0;
        const int depth = xml.depth();
        while (xml.depth() >= depth) {
            const auto inner = xml.Next();
            if (inner == QXmlStreamReader::EndDocument)
                return;
            if (inner != QXmlStreamReader::StartElement)
                continue;
            if (!IsMain(xml, u"c")) {
                xml.SkipElement();
                continue;
            }
            const QString reference = xml.Attribute(u"r");
            // A full reference decides the place of its own cell, even if its row differs from the
            // one around it; `row` itself is left alone.
            std::size_t cellRow = row;
            if (!reference.isEmpty()) {
                const auto place = ParseReference(reference);
                if (!place)
                    throw BadReference(context, reference);
                column = place->first;
                cellRow = place->second;
            }
            // ParseReference has already checked explicit places, so this catches a column reached
            // by counting on.
            if (column >= limits::kWorkbookColumns)
                throw BadReference(context, reference);
            // The cell is read even if it turns out empty, which moves the reader past its end
            // tag; Set then ignores the empty text.
            sheet.Set(cellRow, column, ReadXlsxCell(xml, context, sheet));
            ++column;
        }
        ++row;
    }
}

// A relationship's target as a part's name: relative to the folder of `base`, or from the root.
std::string ResolveTarget(const std::string &base, QStringView target)
{
    // Against the base "xl/workbook.xml", "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml" and "/xl/styles.xml" becomes "xl/styles.xml". Archive entries
    // have no leading slash.
    std::string path = Utf8(target);
    std::vector<std::string> parts;
    if (path.starts_with('/')) {
        path.erase(0, 1);
    } else {
        // For a base without a slash rfind gives npos, and adding 1 wraps it to 0: the folder is
        // empty.
        std::string folder = base.substr(0, base.rfind('/') + 1);
        path = folder + path;
    }
    std::size_t pos = 0;
    while (pos <= path.size()) {
        // Without a further slash the piece runs to the end; pos then becomes the size plus one,
        // which ends the loop.
        const std::size_t end = std::min(path.find('/', pos), path.size());
        const std::string piece = path.substr(pos, end - pos);
        if (piece == "..") {
            // A ".." above the root is ignored, so the result stays a name inside the archive.
            if (!parts.empty())
                parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        pos = end + 1;
    }
    std::string resolved;
    for (const std::string &piece : parts)
        resolved += (resolved.empty() ? "" : "/") + piece;
    return resolved;
}

Workbook ReadXlsx(const Archive &archive, const std::string &name, const ReadOptions &options)
{
    // These two names are fixed; every other part is found through the relationships.
    const std::string workbookPart = "xl/workbook.xml";
    const std::string relationsPart = "xl/_rels/workbook.xml.rels";

    // The parts the workbook names, by relationship.
    QHash<QString, std::string> targets;
    std::string sharedStringsPart;
    std::string stylesPart;
    {
        Xml xml(archive.Read(relationsPart), name, relationsPart);
        for (;;) {
            const auto token = xml.Next();
            if (token == QXmlStreamReader::EndDocument)
                break;
            // This also passes over the root element, which has no target.
            if (token != QXmlStreamReader::StartElement || xml.Attribute(u"Target").isEmpty())
                continue;
            // An external target is an address outside the archive and must not be taken for a
            // part.
            if (xml.Attribute(u"TargetMode") == u"External")
                continue;
            const std::string target = ResolveTarget(workbookPart, xml.Attribute(u"Target"));
            targets.insert(xml.Attribute(u"Id"), target);
            const QString type = xml.Attribute(u"Type");
            // Only the end of the type is compared, because the two dialects put different
            // prefixes before it.
            if (type.endsWith(u"/sharedStrings"))
                sharedStringsPart = target;
            else if (type.endsWith(u"/styles"))
                stylesPart = target;
        }
    }

    Workbook book;
    std::vector<std::string> sheetParts;
    bool from1904 = false;
    {
        Xml xml(archive.Read(workbookPart), name, workbookPart);
        for (;;) {
            const auto token = xml.Next();
            if (token == QXmlStreamReader::EndDocument)
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (IsMain(xml, u"workbookPr")) {
                const QString flag = xml.Attribute(u"date1904");
                // Decides the day that serial 0 stands for, so it must be known before any date
                // cell is shown.
                from1904 = flag == u"1" || flag == u"true";
            } else if (IsMain(xml, u"sheet")) {
                book.SheetNames.push_back(Utf8(xml.Attribute(u"name")));
                // Pushed together with the name, so both lists share one index. An id without a
                // relationship leaves an empty string, which is an error only if that sheet is the
                // chosen one.
                sheetParts.push_back(targets.value(xml.AnyAttribute(u"id")));
            }
        }
    }
    if (options.Sheet >= book.SheetNames.size())
        throw NoSuchSheet(name, options.Sheet, book.SheetNames.size());
    const std::string &sheetPart = sheetParts[options.Sheet];
    if (sheetPart.empty()) {
        throw WorkbookError(
            Format(Tr("%1: the workbook does not say where its sheet \"%2\" is; it is damaged"),
                   name, book.SheetNames[options.Sheet]));
    }

    Sheet sheet(name);
    // Refers to `name` and to an element of sheetParts, which must not change from here on.
    XlsxContext context{name, sheetPart, {}, {}, from1904, options.DecimalMark};
    // A workbook without text cells may lack this part. If a cell does refer to a string then,
    // ReadXlsxCell reports the damage.
    if (!sharedStringsPart.empty() && archive.Has(sharedStringsPart)) {
        Xml xml(archive.Read(sharedStringsPart), name, sharedStringsPart);
        std::uint64_t bytes = 0;
        for (;;) {
            const auto token = xml.Next();
            if (token == QXmlStreamReader::EndDocument)
                break;
            if (token == QXmlStreamReader::StartElement && IsMain(xml, u"si")) {
                // An empty entry is stored as well; dropping it would shift the index of all that
                // follow.
                context.sharedStrings.push_back(ReadRichText(xml, sheet));
                bytes += context.sharedStrings.back().size();
                // Each string is bounded on its own while it is read; this bounds their sum.
                if (bytes > limits::kWorkbookTextBytes)
                    throw sheet.TooMuchText();
            }
        }
    }
    context.styles = ReadStyles(archive, name, stylesPart);

    Xml xml(archive.Read(sheetPart), name, sheetPart);
    ReadXlsxSheet(xml, context, sheet);
    book.Sheet = options.Sheet;
    book.Rows = sheet.Take();
    return book;
}

} // namespace

// Gives the shortest digits that read back as the same double, with whole numbers below 1e15
// written out in full. An infinity or NaN is shown as an error text.
std::string FormatNumber(double value, char decimalMark)
{
    if (!std::isfinite(value))
        return "#NUM!";
    // to_chars, not printf: the decimal point of the C locale whatever the program's.
    char digits[64];
    const bool whole = value == std::floor(value) && std::fabs(value) < 1e15;
    // Written out in full, 100000 does not turn into "1e+05", which would be the shorter form. The
    // test for 0 turns a negative zero into a plain "0". Either form stays far below 64
    // characters, so the result code needs no look.
    const auto result = whole ? std::to_chars(digits, digits + sizeof digits,
                                              value == 0 ? 0.0 : value, std::chars_format::fixed, 0)
                              : std::to_chars(digits, digits + sizeof digits, value);
    std::string text(digits, result.ptr);
    // 1.5e300 becomes "1.5E+300", or "1,5E+300" with a comma as the mark.
    for (char &c : text) {
        if (c == '.')
            c = decimalMark;
        else if (c == 'e')
            c = 'E';
    }
    return text;
}

Workbook ReadWorkbook(std::string_view bytes, const std::string &name, const ReadOptions &options)
{
    // Also needed for callers that hand over bytes directly and have not come through
    // ReadWorkbookFile.
    if (bytes.size() > limits::kWorkbookFileBytes) {
        throw WorkbookError(Format(Tr("%1: the workbook is larger than %2 MiB, the most read"),
                                   name, limits::kWorkbookFileBytes / kMiB));
    }
    // Every workbook begins with an archive entry; anything else is told so before libzip
    // takes an empty file for an empty archive.
    if (!bytes.starts_with(std::string_view("PK\x03\x04", 4))) {
        throw WorkbookError(Format(Tr("%1: not a spreadsheet workbook (.ods or .xlsx): it is "
                                      "no ZIP archive, or a damaged one"),
                                   name));
    }
    // Borrows `bytes` and lives only for this call, so the view need not stay valid after it.
    const Archive archive(bytes, name);
    // The format is told by the parts present and not by the file's name. An archive that holds
    // both is read as OpenDocument.
    if (archive.Has("content.xml"))
        return ReadOds(archive, name, options);
    if (archive.Has("xl/workbook.xml"))
        return ReadXlsx(archive, name, options);
    throw WorkbookError(Format(Tr("%1: the archive is no spreadsheet workbook (.ods or .xlsx): "
                                  "it holds neither content.xml nor xl/workbook.xml"),
                               name));
}

Workbook ReadWorkbookFile(const std::string &path, const ReadOptions &options)
{
    std::string bytes;
    try {
        InputFile file(path);
        bool more = false;
        // Reads no more than the limit; `more` tells that the file goes on, which is refused
        // before any parsing.
        bytes = file.Read(limits::kWorkbookFileBytes, &more);
        if (more) {
            throw WorkbookError(Format(Tr("%1: the workbook is larger than %2 MiB, the most read"),
                                       path, limits::kWorkbookFileBytes / kMiB));
        }
    } catch (const Error &error) {
        // Passes the message on under this module's own type, so callers need to catch only
        // WorkbookError.
        throw WorkbookError(error.what());
    }
    return ReadWorkbook(bytes, path, options);
}

} // namespace tavelin::workbook
