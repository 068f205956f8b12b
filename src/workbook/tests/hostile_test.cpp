// Workbooks made to hurt: each is refused with a clear message, in bounded time and memory.
#include "sizelimits.h"
#include "workbook.h"
#include "zipmaker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <iostream>

namespace tavelin::workbook {
namespace {

using testing::MakeZip;
using testing::ZipEntry;

// Goes into the root element, so the prefixes in the rows a case passes are bound and a refusal is
// not about an unknown prefix.
const std::string kOdsNamespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"";

// The prolog is put before the root element, the place where XML allows a document type. Rows are
// inserted unescaped, so a case can pass XML that is broken on purpose.
std::string OdsContent(const std::string &rows, const std::string &prolog = "")
{
    return prolog + "<office:document-content " + kOdsNamespaces +
           "><office:body><office:spreadsheet><table:table table:name=\"T\">" + rows +
           "</table:table></office:spreadsheet></office:body></office:document-content>";
}

// An archive with content.xml alone, without a mimetype entry. That is enough for the reader: the
// last test here reads such a workbook with success.
std::string Ods(const std::string &rows, const std::string &prolog = "")
{
    return MakeZip({{"content.xml", OdsContent(rows, prolog)}});
}

// Unlike the rows, `strings` is the whole shared strings part, so a case can place a document type
// before its root element.
std::string Xlsx(const std::string &sheetData, const std::string &strings = "")
{
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    std::vector<ZipEntry> parts = {
        {"xl/workbook.xml",
         "<workbook " + ns +
             " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             "<sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "</Relationships>"},
    };
    // With no sheet data the part is left out while the relationship to it stays, which makes a
    // workbook that points to a missing sheet.
    if (!sheetData.empty()) {
        parts.push_back({"xl/worksheets/sheet1.xml", "<worksheet " + ns + "><sheetData>" +
                                                         sheetData + "</sheetData></worksheet>"});
    }
    if (!strings.empty())
        parts.push_back({"xl/sharedStrings.xml", strings});
    return MakeZip(parts);
}

std::string Repeat(const std::string &text, std::size_t times)
{
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// Sets the uncompressed size that the archive's headers declare for its every entry.
std::string DeclareSize(std::string zip, std::uint32_t size)
{
    // Finds each place with the four-byte signature and overwrites the four bytes at `offset` from
    // it, lowest byte first as ZIP stores numbers: 100 becomes 64 00 00 00 in hex.
    const auto patch = [&](const char *signature, std::size_t offset) {
        for (std::size_t at = zip.find(signature, 0, 4); at != std::string::npos;
             at = zip.find(signature, at + 4, 4)) {
            for (int i = 0; i < 4; ++i)
                zip[at + offset + static_cast<std::size_t>(i)] = static_cast<char>(size >> (8 * i));
        }
    };
    // The uncompressed size is 22 bytes into a local file header and 24 bytes into a central
    // directory record. Both are changed, so that the two places agree on the false size.
    patch("PK\x03\x04", 22);
    patch("PK\x01\x02", 24);
    return zip;
}

// The bytes come from a function so that an archive is built only when its test runs; some take
// many megabytes, which a table of ready strings would hold from program start.
struct Hostile {
    const char *name;
    std::function<std::string()> make;
    const char *message; // a part of the message it is refused with
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Hostile. Failures then show the case's name instead of a dump of the object's bytes.
void PrintTo(const Hostile &hostile, std::ostream *out)
{
    *out << hostile.name;
}

class HostileWorkbook : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileWorkbook, IsRefusedWithAClearMessageInBoundedTime)
{
    const Hostile &hostile = GetParam();
    // Built before the clock starts, so the time measured is that of the reader alone.
    const std::string bytes = hostile.make();
    const auto start = std::chrono::steady_clock::now();
    try {
        // The .xlsx cases get this name too, and their messages speak of parts under xl/, so the
        // reader has to tell the kind from the archive's parts and not from the extension.
        const Workbook book = ReadWorkbook(bytes, "hostile.ods");
        // Reached only when nothing was thrown. An exception of another type is not caught here,
        // and GoogleTest reports it as a failure.
        FAIL() << hostile.name << " was read: " << book.Rows.size() << " rows";
    } catch (const WorkbookError &error) {
        const std::string message = error.what();
        EXPECT_TRUE(message.starts_with("hostile.ods: ")) << message;
        EXPECT_NE(message.find(hostile.message), std::string::npos) << message;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << hostile.name << ": refused in " << seconds << " s\n";
    // Generous for a busy machine: the point is that nothing grows with what the file claims.
    EXPECT_LT(seconds, 30.0);
}

// Each case should break one rule only, or another refusal may come first and the message will not
// match. Limits are mostly tried one step past: 1048577 rows, 16385 columns, and column XFE, which
// is 24 x 676 + 6 x 26 + 5 = 16385.
const Hostile kHostile[] = {
    {"not a zip", [] { return std::string("section\tanswer\ttext\n"); }, "no ZIP archive"},
    {"nothing", [] { return std::string(); }, "no ZIP archive"},
    {"half a workbook",
     [] {
         // The list of a ZIP archive's entries is at its end, so the first half has none and does
         // not open as an archive.
         const std::string whole = Ods("<table:table-row/>");
         return whole.substr(0, whole.size() / 2);
     },
     "no ZIP archive"},
    {"a zip without the parts",
     [] {
         // A sound archive, but with neither of the two parts that tell an .ods from an .xlsx.
         return MakeZip({{"readme.txt", "hello"}});
     },
     "neither content.xml nor xl/workbook.xml"},
    {"an xlsx without its sheet", [] { return Xlsx(""); }, "has no part xl/worksheets/sheet1.xml"},
    {"larger than a workbook may be",
     [] { return std::string(limits::kWorkbookFileBytes + 1, 'P'); }, "larger than 64 MiB"},
    {"a ZIP bomb: 1 GiB of zeros",
     [] { return testing::MakeZipOfZeros("content.xml", 1ull << 30); },
     "content.xml is larger than 256 MiB unpacked"},
    {"an encrypted part",
     [] {
         return MakeZip({{"content.xml", OdsContent(""), true, "secret"}});
     },
     "encrypted"},
    {"a document type with entities",
     [] {
         // Expanded in full, lol9 would give "lol" fewer than a thousand times, far below any size
         // cap. The case therefore passes only if the document type itself is refused.
         return Ods("<table:table-row><table:table-cell><text:p>&lol9;</text:p>"
                    "</table:table-cell></table:table-row>",
                    "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
                    "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
                    "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
                    "<!ENTITY lol9 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>");
     },
     "declares a document type"},
    {"an external entity in the shared strings",
     [] {
         // The cell refers to text 0, so the sheet has a need of the strings part that holds the
         // declaration.
         return Xlsx("<row><c t=\"s\"><v>0</v></c></row>",
                     "<!DOCTYPE sst [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><sst><si><t>&x;"
                     "</t></si></sst>");
     },
     "declares a document type"},
    {"an entity never declared",
     [] {
         // There is no document type here, so the refusal has to come from the entity. Only the
         // part's name is expected, which leaves the wording of the reason open.
         return Ods("<table:table-row><table:table-cell><text:p>&nothing;</text:p>"
                    "</table:table-cell></table:table-row>");
     },
     "content.xml"},
    {"XML that is not well-formed", [] { return Ods("<table:table-row>"); }, "no well-formed XML"},
    {"nesting deeper than any sheet",
     [] {
         // The 300 spans are closed properly, so the XML is well-formed and depth is its only
         // fault. With the seven elements around them the text lies 307 deep.
         return Ods("<table:table-row><table:table-cell><text:p>" + Repeat("<text:span>", 300) +
                    "x" + Repeat("</text:span>", 300) +
                    "</text:p></table:table-cell></table:table-row>");
     },
     "nests its elements more than 256 deep"},
    {"2^20 + 1 repeated rows with text",
     [] {
         return Ods("<table:table-row table:number-rows-repeated=\"1048577\"><table:table-cell>"
                    "<text:p>x</text:p></table:table-cell></table:table-row>");
     },
     "more than 1048576 rows"},
    {"a filled row after 2^20 empty ones",
     [] {
         // Empty rows at the end of a sheet are dropped, but here a filled row follows them, so
         // they count and it becomes row 1048577.
         return Ods("<table:table-row table:number-rows-repeated=\"1048576\"/><table:table-row>"
                    "<table:table-cell><text:p>x</text:p></table:table-cell></table:table-row>");
     },
     "more than 1048576 rows"},
    {"more columns than a sheet has",
     [] {
         return Ods("<table:table-row><table:table-cell table:number-columns-repeated=\"16385\">"
                    "<text:p>x</text:p></table:table-cell></table:table-row>");
     },
     "more than 16384 columns"},
    {"a full row repeated a thousand times",
     [] {
         // Rows and columns are each within their limits; only the product is too large. 1000 x
         // 16384 is 16384000 cells, and the cap of 8388608 is already full after 512 rows.
         return Ods("<table:table-row table:number-rows-repeated=\"1000\"><table:table-cell "
                    "table:number-columns-repeated=\"16384\"><text:p>x</text:p></table:table-cell>"
                    "</table:table-row>");
     },
     "more than 8388608 cells"},
    {"a few bytes of text repeated into gigabytes",
     [] {
         // One million rows of one cell pass the row and cell limits, but 1000 spaces in each make
         // 1000000000 bytes against a cap of 268435456.
         return Ods("<table:table-row table:number-rows-repeated=\"1000000\"><table:table-cell>"
                    "<text:p><text:s text:c=\"1000\"/></text:p></table:table-cell>"
                    "</table:table-row>");
     },
     "more than 256 MiB of text"},
    {"a space count of four thousand million",
     [] {
         // A single cell with a count that fits an unsigned 32-bit number but not a signed one.
         // The cap has to be applied before the spaces are made.
         return Ods("<table:table-row><table:table-cell><text:p><text:s text:c=\"4000000000\"/>"
                    "</text:p></table:table-cell></table:table-row>");
     },
     "more than 256 MiB of text"},
    {"a cell reference past the last column",
     [] { return Xlsx("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"); }, "\"XFE1\""},
    {"a cell reference past the last row",
     [] { return Xlsx("<row r=\"1\"><c r=\"A1048577\"><v>1</v></c></row>"); }, "\"A1048577\""},
    {"a row number past the last row",
     [] { return Xlsx("<row r=\"99999999999\"><c><v>1</v></c></row>"); }, "\"99999999999\""},
    {"a shared text that is not there",
     [] {
         // The part holds one text, number 0, so index 5 is past its end.
         return Xlsx("<row><c t=\"s\"><v>5</v></c></row>",
                     "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                     "<si><t>only</t></si></sst>");
     },
     "refers to text 5"},
};

INSTANTIATE_TEST_SUITE_P(Table, HostileWorkbook, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<Hostile> &info) {
                             // GoogleTest wants names of letters, digits and underscores, so "not
                             // a zip" becomes not_a_zip. Two cases must still differ after this
                             // change, or the suite will not register.
                             std::string name;
                             for (const char *c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(HostileWorkbook, DeclaredSizesAreNotBelieved)
{
    // A part is unpacked to its real end, whatever size its headers declare: less than it holds
    // is no way past the cap. The most a plain archive can declare, 4 GiB less a byte, stands for
    // a ZIP64 size that is not there, and the archive is refused before anything is allocated.
    const std::string rows = Repeat("<table:table-row/>", 100000) +
                             "<table:table-row><table:table-cell><text:p>x</text:p>"
                             "</table:table-cell></table:table-row>";
    // The rows take about 1.8 MB and the headers claim 100 bytes. Stopping at the claim would lose
    // the filled row at the end, and without it the empty ones would be dropped too.
    const Workbook book = ReadWorkbook(DeclareSize(Ods(rows), 100), "less.ods");
    ASSERT_EQ(book.Rows.size(), 100001u);
    // The last row is the proof that the part was read to its end.
    EXPECT_EQ(book.Rows.back(), std::vector<std::string>{"x"});
    try {
        ReadWorkbook(DeclareSize(Ods(rows), 0xFFFFFFFFu), "more.ods");
        ADD_FAILURE() << "a part declared as 4 GiB was read";
    } catch (const WorkbookError &error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("more.ods: not a spreadsheet workbook"))
            << error.what();
    }
}

} // namespace
} // namespace tavelin::workbook
