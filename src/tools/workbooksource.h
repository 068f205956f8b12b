#pragma once

#include "banksource.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin::tools {

// One sheet of a spreadsheet's workbook (.ods, .xlsx): its name and its rows of cells, each the
// UTF-8 text the spreadsheet shows, and the names of all the workbook's sheets, in its order.
struct SheetRows {
    std::string SheetName;
    std::vector<std::vector<std::string>> Rows;
    std::vector<std::string> SheetNames;
};

// Reads the sheet `sheet` (from 0) of a workbook from its bytes; `path` is the file its messages
// name. A workbook it cannot read, or without that sheet, raises ToolError with the reason.
//
// The tools' library reads no workbook itself: that takes Qt's XML reader and libzip, which it
// goes without. The program that has them (tavelin-bank) sets the reader once at its start;
// without one a workbook is refused as before, with the advice to save it as text.
using WorkbookSheetReader =
    std::function<SheetRows(std::string_view bytes, const std::string &path, std::size_t sheet)>;
void SetWorkbookSheetReader(WorkbookSheetReader reader);
bool CanReadWorkbooks();

// Whether `bytes` are a ZIP archive, which is what an .ods and an .xlsx are.
bool IsZipArchive(std::string_view bytes);

// Reads the bank source at `path`: a text source, or a sheet of a workbook when a reader is set
// (the first, or `sheetIndex`), whose rows are read as those of its tab-separated export.
// `sheet`, when given, gets the sheet's name, empty for a text source; `sheetNames` every sheet's
// name. ToolError when the file cannot be read.
bool ParseBankSourceFile(BankSource &bank, const std::string &path, SourceEncoding encoding,
                         SourceProblems &problems, std::string *sheet = nullptr,
                         std::size_t sheetIndex = 0,
                         std::vector<std::string> *sheetNames = nullptr);

} // namespace tavelin::tools
