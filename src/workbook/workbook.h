#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin::workbook {

// A workbook that cannot be read: the message names the file and what is wrong with it, in the
// reader's language.
class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const std::string &message) : std::runtime_error(message) {}
};

struct ReadOptions {
    // The sheet whose cells are read, from 0 in the workbook's order.
    std::size_t Sheet = 0;
    // The decimal mark of the numbers this reader formats itself (an .xlsx keeps numbers only
    // as values); an .ods keeps every cell's text as the spreadsheet showed it.
    char DecimalMark = '.';
};

// One sheet of a spreadsheet's workbook as the teacher sees it: rows of cells, each the text the
// spreadsheet shows in it (UTF-8; the paragraphs of a cell joined with "\n"). Empty cells at the
// end of a row and empty rows at the end of the sheet are left out; those before a filled one
// are there, empty.
struct Workbook {
    std::vector<std::string> SheetNames; // in the workbook's order
    std::size_t Sheet = 0;               // which of them Rows holds
    std::vector<std::vector<std::string>> Rows;
};

// Reads an OpenDocument spreadsheet (.ods) or an Office Open XML workbook (.xlsx), whichever the
// bytes hold; `name` is the file the messages name. Every size is bounded by the limits of
// sizelimits.h, whatever the archive declares; a file that is no such workbook, is damaged,
// encrypted or larger than they allow raises WorkbookError.
Workbook ReadWorkbook(std::string_view bytes, const std::string &name,
                      const ReadOptions &options = {});
// The same from a file, which is read whole.
Workbook ReadWorkbookFile(const std::string &path, const ReadOptions &options = {});

// A number as a spreadsheet shows it in a cell of the General format: a whole number without
// decimals, any other in the shortest form that reads back as the same number.
std::string FormatNumber(double value, char decimalMark = '.');

} // namespace tavelin::workbook
