// Feeds arbitrary bytes to the workbook reader. Mutated bytes of an archive seldom get past its
// checksums, so the first byte also chooses to wrap the rest in a fresh archive: as the
// content.xml of an .ods, or split at "\n--\n" into the parts of an .xlsx. Whatever the reader
// returns must keep its promises (no empty row or cell at the end of one, nothing past the
// limits), and a sheet it reads goes on through the bank source's reading of rows.
#include "banksource.h"
#include "sizelimits.h"
#include "workbook.h"
#include "zipmaker.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using tavelin::workbook::testing::ZipEntry;

std::string Wrap(std::uint8_t mode, std::string_view rest)
{
    if (mode == 1)
        return tavelin::workbook::testing::MakeZip({{"content.xml", std::string(rest)}});
    const char *names[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                           "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml"};
    std::vector<ZipEntry> entries;
    for (const char *name : names) {
        const std::size_t end = rest.find("\n--\n");
        entries.push_back({name, std::string(rest.substr(0, end))});
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 4);
    }
    return tavelin::workbook::testing::MakeZip(entries);
}

void Check(const tavelin::workbook::Workbook &book)
{
    namespace limits = tavelin::limits;
    if (book.Sheet >= book.SheetNames.size() || book.Rows.size() > limits::kWorkbookRows ||
        (!book.Rows.empty() && book.Rows.back().empty()))
        std::abort();
    for (const auto &row : book.Rows) {
        if (row.size() > limits::kWorkbookColumns || (!row.empty() && row.back().empty()))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0] % 3;
    const std::string_view rest(reinterpret_cast<const char *>(data + 1), size - 1);
    const std::string bytes = mode == 0 ? std::string(rest) : Wrap(mode, rest);
    tavelin::workbook::ReadOptions options;
    options.DecimalMark = data[0] & 0x80 ? ',' : '.';
    try {
        const auto book = tavelin::workbook::ReadWorkbook(bytes, "fuzz", options);
        Check(book);
        tavelin::tools::BankSource bank;
        tavelin::tools::SourceProblems problems;
        if (bank.ParseRows(book.Rows, problems) != (problems.total == 0))
            std::abort();
        if (book.SheetNames.size() > 1) {
            options.Sheet = book.SheetNames.size() - 1;
            Check(tavelin::workbook::ReadWorkbook(bytes, "fuzz", options));
        }
    } catch (const tavelin::workbook::WorkbookError &) {
    }
    return 0;
}
