// The workbook reader on workbooks LibreOffice saved (tests/data, made from bank.fods) and on
// small parts written here for what those do not show.
#include "workbook.h"
#include "zipmaker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tavelin::workbook {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using testing::MakeZip;

// An empty name gives the directory itself with a slash at the end, which a test below uses as a
// path that cannot be read as a file.
std::string Fixture(const std::string &name)
{
    return std::string(TAVELIN_WORKBOOK_FIXTURES) + "/" + name;
}

// --- Workbooks LibreOffice saved ---

class SavedWorkbook : public ::testing::TestWithParam<const char *> {};

// Runs for the .ods and the .xlsx with one set of expected rows, so the two formats have to give
// the same result down to spaces and line breaks.
TEST_P(SavedWorkbook, FirstSheetHoldsTheBankAsShown)
{
    const Workbook book = ReadWorkbookFile(Fixture(GetParam()));
    // The names of both sheets are listed although only one sheet is read.
    EXPECT_EQ(book.SheetNames, (std::vector<std::string>{"Вопросы", "Разное"}));
    EXPECT_EQ(book.Sheet, 0u);
    // Empty rows between filled ones stay as rows without cells, so a row's index still gives its
    // place in the sheet. The line break inside a cell and the run of three spaces are kept as
    // well.
    const Rows expected = {
        {"# Физика, 7 класс\nраздел 1: механика"},
        {"1", "2", "Что измеряют в «ньютонах» — \"силу\" или массу?"},
        {"1", "3", "Сколько будет 2,5 + 1; ответ 3,5?"},
        {},
        {},
        {"2", "1", "Ёлка, ель   и сосна: что общего?"},
        {"6", "12", "Last question, with \"quotes\""},
    };
    EXPECT_EQ(book.Rows, expected);
}

TEST_P(SavedWorkbook, SecondSheetShowsDatesNumbersAndEmptyCells)
{
    ReadOptions options;
    // Sheets count from 0 here, so 1 is the second.
    options.Sheet = 1;
    const Workbook book = ReadWorkbookFile(Fixture(GetParam()), options);
    EXPECT_EQ(book.Sheet, 1u);
    // The empty cell between two filled ones is kept as an empty string, which holds the third
    // cell in its column. Rows differ in length, as nothing is padded at the end.
    const Rows expected = {
        {"Дата", "16.12.2026"},
        {"Дробь", "2.5", "42"},
        {"первая строка\nвторая  строка", "", "после пустой"},
    };
    EXPECT_EQ(book.Rows, expected);
}

TEST_P(SavedWorkbook, NoThirdSheet)
{
    ReadOptions options;
    // The option counts from 0 and the message from 1, so 2 is reported as "no sheet 3".
    options.Sheet = 2;
    try {
        ReadWorkbookFile(Fixture(GetParam()), options);
        FAIL() << "a third sheet was read";
    } catch (const WorkbookError &error) {
        EXPECT_NE(std::string(error.what()).find("no sheet 3; it has 2"), std::string::npos)
            << error.what();
    }
}

// Each TEST_P above runs once for each of these files. A new file here must hold the same two
// sheets.
INSTANTIATE_TEST_SUITE_P(LibreOffice, SavedWorkbook, ::testing::Values("bank.ods", "bank.xlsx"));

TEST(SavedWorkbook, DecimalMarkOfNumbersTheReaderFormats)
{
    ReadOptions options;
    options.Sheet = 1;
    options.DecimalMark = ',';
    // An .xlsx keeps the value, which is shown with the mark asked for; an .ods keeps the text
    // the spreadsheet showed.
    EXPECT_EQ(ReadWorkbookFile(Fixture("bank.xlsx"), options).Rows.at(1).at(1), "2,5");
    // The option has no effect on text the file already carries, so the same cell keeps its point.
    EXPECT_EQ(ReadWorkbookFile(Fixture("bank.ods"), options).Rows.at(1).at(1), "2.5");
}

TEST(SavedWorkbook, AFileThatCannotBeReadIsNamed)
{
    // The second path is the fixtures directory. On Linux a directory can often be opened and
    // fails only when read, so the two paths may fail at different steps and still have to name
    // the file.
    for (const std::string &path : {Fixture("no-such-workbook.xlsx"), Fixture("")}) {
        try {
            ReadWorkbookFile(path);
            // ADD_FAILURE lets the loop go on to the second path, where FAIL would leave the test.
            ADD_FAILURE() << path << " was read";
        } catch (const WorkbookError &error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    }
}

// --- Numbers ---

TEST(FormatNumber, AsAGeneralCellShowsIt)
{
    struct Case {
        double value;
        char mark;
        const char *shown;
    };
    // Negative zero loses its sign. Fractions have as many digits as it takes to read back the
    // same double: 0.1 needs one, while 0.1 + 0.2 needs seventeen. An exponent has a sign and at
    // least two digits, and the decimal mark asked for is used before it too, as in -1,5E-07.
    const Case cases[] = {
        {1, '.', "1"},
        {-3, '.', "-3"},
        {-0.0, '.', "0"},
        {46372, ',', "46372"},
        {123456789012345, '.', "123456789012345"},
        {0.1, '.', "0.1"},
        {2.5, ',', "2,5"},
        {1.0 / 3, '.', "0.3333333333333333"},
        {0.1 + 0.2, '.', "0.30000000000000004"},
        {1e20, '.', "1E+20"},
        {-1.5e-7, ',', "-1,5E-07"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatNumber(c.value, c.mark), c.shown) << c.value;
}

// --- Office Open XML, part by part ---

constexpr const char *kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Builds a whole .xlsx around the inner XML of three parts: the rows of the sheet, the items of
// the shared strings, and the contents of the style sheet. An empty argument leaves its part
// present but without items.
std::string XlsxWorkbook(const std::string &sheetXml, const std::string &sharedStrings,
                         const std::string &styles, bool from1904 = false)
{
    const std::string ns = std::string("xmlns=\"") + kMain + "\"";
    // The sheet's target is absolute and has a ".." in it: /xl/worksheets/../sheets/one.xml has to
    // resolve to xl/sheets/one.xml. The other two are relative to xl/, the folder of workbook.xml.
    // The short types, such as "x/worksheet", mean that the reader cannot insist on the full
    // standard URI.
    std::vector<testing::ZipEntry> parts = {
        {"xl/workbook.xml",
         "<workbook " + ns +
             " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             "<workbookPr date1904=\"" +
             (from1904 ? "1" : "0") +
             "\"/><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"/xl/worksheets/../sheets/"
         "one.xml\"/><Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"strings.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/sheets/one.xml",
         "<worksheet " + ns + "><sheetData>" + sheetXml + "</sheetData></worksheet>"},
        {"xl/strings.xml", "<sst " + ns + ">" + sharedStrings + "</sst>"},
        {"xl/styles.xml", "<styleSheet " + ns + ">" + styles + "</styleSheet>"},
    };
    return MakeZip(parts);
}

TEST(XlsxParts, CellsShowAsTheSpreadsheetShowsThem)
{
    // Cells refer to these by position, from 0. In text 1 the runs are joined and the phonetic
    // reading (rPh) is left out. In text 2 _x000D_ stands for a carriage return, and _x005F_ for
    // an underscore, so what follows it is plain text: the result is _x0041_ and not "A".
    const std::string strings =
        "<si><t>plain</t></si>"
        "<si><r><rPr><b/></rPr><t>bold </t></r><r><t xml:space=\"preserve\">and not</t></r>"
        "<rPh><t>READING</t></rPh></si>"
        "<si><t>line_x000D_\nbreak _x005F_x0041_</t></si>";
    // A cell's s attribute is an index into cellXfs, not a format number: s="1" leads to format
    // 164, s="2" to 14, s="6" to 22. Formats 14 and 22 are built in and so have no numFmt. Format
    // 167 has the letters of "day" in quotes, which must not make it a date.
    const std::string styles =
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"dd\\.mm\\.yyyy\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"[$-419]h:mm:ss;@\"/>"
        "<numFmt numFmtId=\"166\" formatCode=\"0.0%\"/>"
        "<numFmt numFmtId=\"167\" formatCode=\"&quot;day &quot;0\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/>"
        "<xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"167\"/><xf numFmtId=\"22\"/>"
        "</cellXfs>";
    struct Case {
        const char *cell; // one cell's XML in A1
        const char *shown;
    };
    // Serial 1 is 01.01.1900, but 61 is 01.03.1900, because the 1900 system counts a 29 February
    // that never was as day 60. The fraction is the part of the day: .75 is 18:00. Style 99 is
    // past the end of the table, and its number is shown plainly.
    const Case cases[] = {
        {"<c t=\"s\"><v>0</v></c>", "plain"},
        {"<c t=\"s\"><v>1</v></c>", "bold and not"},
        {"<c t=\"s\"><v>2</v></c>", "line\r\nbreak _x0041_"},
        {"<c t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r></is></c>", "inline"},
        {"<c t=\"str\"><f>A2&amp;\"\"</f><v>formula text</v></c>", "formula text"},
        {"<c t=\"b\"><v>1</v></c>", "TRUE"},
        {"<c t=\"b\"><v>0</v></c>", "FALSE"},
        {"<c t=\"e\"><v>#DIV/0!</v></c>", "#DIV/0!"},
        {"<c t=\"d\"><v>2026-12-16T00:00:00</v></c>", "16.12.2026"},
        {"<c><v>7</v></c>", "7"},
        {"<c t=\"n\"><v>2.50</v></c>", "2.5"},
        {"<c s=\"1\"><v>46372</v></c>", "16.12.2026"},
        {"<c s=\"2\"><v>1</v></c>", "01.01.1900"},
        {"<c s=\"2\"><v>61</v></c>", "01.03.1900"},
        {"<c s=\"3\"><v>0.5</v></c>", "12:00:00"},
        {"<c s=\"4\"><v>0.125</v></c>", "12.5%"},
        {"<c s=\"5\"><v>3</v></c>", "3"},
        {"<c s=\"6\"><v>46372.75</v></c>", "16.12.2026 18:00"},
        {"<c s=\"99\"><v>4</v></c>", "4"},
        {"<c t=\"s\"/>", ""},
    };
    for (const Case &c : cases) {
        // A new archive for each case, with the same strings and styles, so a case depends on
        // nothing but its own cell.
        const std::string bytes =
            XlsxWorkbook(std::string("<row>") + c.cell + "</row>", strings, styles);
        const Workbook book = ReadWorkbook(bytes, "case.xlsx");
        // The last case has a cell without a value, which leaves no rows at all; at(0) must not be
        // reached then.
        const std::string shown = book.Rows.empty() ? "" : book.Rows[0].at(0);
        EXPECT_EQ(shown, c.shown) << c.cell;
    }
}

TEST(XlsxParts, DatesOfThe1904System)
{
    // The only style is a date, so s="0" means a date in this test, unlike in the one above.
    const std::string styles = "<cellXfs><xf numFmtId=\"14\"/></cellXfs>";
    // Day 0 is 01.01.1904 here. The two systems are 1462 days apart, so 44910 is the day that
    // 46372 is in the 1900 system: 44910 + 1462 = 46372.
    const Workbook book =
        ReadWorkbook(XlsxWorkbook("<row><c s=\"0\"><v>0</v></c><c s=\"0\"><v>44910</v></c></row>",
                                  "", styles, true),
                     "1904.xlsx");
    EXPECT_EQ(book.Rows, (Rows{{"01.01.1904", "16.12.2026"}}));
}

TEST(XlsxParts, CellsGoWhereTheirReferencesSay)
{
    // Rows and cells without a reference follow the one before; gaps are empty cells and rows;
    // an empty cell with a style is no cell.
    const std::string sheet = "<row r=\"2\"><c r=\"C2\"><v>1</v></c><c><v>2</v></c>"
                              "<c r=\"F2\" s=\"0\"/></row>"
                              "<row><c><v>3</v></c></row>"
                              "<row r=\"5\"><c r=\"b5\"><v>4</v></c></row>"
                              "<row r=\"9\"><c r=\"A9\" s=\"0\"/></row>";
    const Workbook book = ReadWorkbook(XlsxWorkbook(sheet, "", ""), "gaps.xlsx");
    EXPECT_EQ(book.Rows, (Rows{{}, {"", "", "1", "2"}, {"3"}, {}, {"", "4"}}));
}

// --- OpenDocument, content.xml written here ---

std::string Ods(const std::string &tables)
{
    // The mimetype entry comes first and is stored without compression, as OpenDocument asks.
    // `tables` holds whole table elements, so a test can write more than one sheet.
    return MakeZip(
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
         {"content.xml", "<office:document-content "
                         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:body>"
                         "<office:spreadsheet>" +
                             tables +
                             "</office:spreadsheet></office:body></office:document-content>"}});
}

TEST(OdsParts, RepeatsParagraphsAndWhatACellShows)
{
    // The rows are the inside of one table element; the loop below adds the element itself.
    struct Case {
        const char *name;
        const char *rows; // of the table's XML
        Rows expected;
    };
    // A text:s without a count is one space, and one with text:c="3" is three. Paragraphs are
    // joined by line breaks, so the empty one between "e" and "f" gives two. A covered cell stays
    // as an empty string, which keeps "i" in the third column. In the last case 1 + 1048575 rows
    // just fill the sheet, and their cells would be far past the cell cap if they were counted.
    const Case cases[] = {
        {"repeated cells and rows",
         "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
         "table:number-columns-repeated=\"2\"><text:p>x</text:p></table:table-cell>"
         "<table:table-cell table:number-columns-repeated=\"1000\"/></table:table-row>",
         {{"x", "x"}, {"x", "x"}}},
        {"empty rows and cells before filled ones stay",
         "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell/></table:table-row>"
         "<table:table-row><table:table-cell table:number-columns-repeated=\"2\"/>"
         "<table:table-cell><text:p>y</text:p></table:table-cell></table:table-row>",
         {{}, {}, {"", "", "y"}}},
        {"spaces, tabs, line breaks, spans and paragraphs",
         "<table:table-row><table:table-cell><text:p>a<text:s/>b<text:s text:c=\"3\"/>c"
         "<text:tab/>d<text:line-break/><text:span>e</text:span></text:p><text:p/>"
         "<text:p>f</text:p></table:table-cell></table:table-row>",
         {{"a b   c\td\ne\n\nf"}}},
        {"a comment is no part of the cell",
         "<table:table-row><table:table-cell><office:annotation><dc:creator>T</dc:creator>"
         "<text:p>note</text:p></office:annotation><text:p>shown</text:p></table:table-cell>"
         "</table:table-row>",
         {{"shown"}}},
        {"a cell with its value only",
         "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"0.25\"/>"
         "<table:table-cell office:value-type=\"date\" office:date-value=\"2026-12-16T10:00:00\"/>"
         "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"/>"
         "<table:table-cell office:value-type=\"string\" office:string-value=\"s\"/>"
         "</table:table-row>",
         {{"0.25", "16.12.2026", "TRUE", "s"}}},
        {"covered cells, header rows and groups",
         "<table:table-column table:number-columns-repeated=\"3\"/><table:table-header-rows>"
         "<table:table-row><table:table-cell table:number-columns-spanned=\"2\"><text:p>h</text:p>"
         "</table:table-cell><table:covered-table-cell/><table:table-cell><text:p>i</text:p>"
         "</table:table-cell></table:table-row></table:table-header-rows><table:table-row-group>"
         "<table:table-row><table:table-cell><text:p>g</text:p></table:table-cell>"
         "</table:table-row></table:table-row-group>",
         {{"h", "", "i"}, {"g"}}},
        {"a spreadsheet's trailing million empty rows cost nothing",
         "<table:table-row><table:table-cell><text:p>1</text:p></table:table-cell>"
         "</table:table-row><table:table-row table:number-rows-repeated=\"1048575\">"
         "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>",
         {{"1"}}},
    };
    for (const Case &c : cases) {
        const Workbook book = ReadWorkbook(
            Ods(std::string("<table:table table:name=\"T\">") + c.rows + "</table:table>"),
            "case.ods");
        // The case's name goes with a mismatch, as the loop goes on through the others.
        EXPECT_EQ(book.Rows, c.expected) << c.name;
    }
}

TEST(OdsParts, OtherSheetsAreNamedButNotRead)
{
    // The sheets differ in their one cell, so the value read tells which of them it came from.
    const std::string tables =
        "<table:table table:name=\"One\"><table:table-row><table:table-cell><text:p>1</text:p>"
        "</table:table-cell></table:table-row></table:table><table:table table:name=\"Two\">"
        "<table:table-row><table:table-cell><text:p>2</text:p></table:table-cell>"
        "</table:table-row></table:table>";
    ReadOptions options;
    options.Sheet = 1;
    const Workbook book = ReadWorkbook(Ods(tables), "two.ods", options);
    // The reader has to go through the whole document for the names, past the sheet it takes the
    // rows from as well as before it.
    EXPECT_EQ(book.SheetNames, (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(book.Rows, (Rows{{"2"}}));
}

} // namespace
} // namespace tavelin::workbook
