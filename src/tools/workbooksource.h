#pragma once

#include "banksource.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin::tools {

// One sheet of a spreadsheet's workbook (.ods, .xlsx): its name and its rows of cells, each the
// UTF-8 text the spreadsheet shows.
struct SheetRows {
    std::string SheetName;
    std::vector<std::vector<std::string>> Rows;
};

// Reads the first sheet of a workbook from its bytes; `path` is the file its messages name. A
// workbook it cannot read raises ToolError with the reason.
//
// The tools' library reads no workbook itself: that takes Qt's XML reader and libzip, which it
// goes without. The program that has them (tavelin-bank) sets the reader once at its start;
// without one a workbook is refused as before, with the advice to save it as text.
using WorkbookSheetReader =
    std::function<SheetRows(std::string_view bytes, const std::string &path)>;
void SetWorkbookSheetReader(WorkbookSheetReader reader);
bool CanReadWorkbooks();

// Whether `bytes` are a ZIP archive, which is what an .ods and an .xlsx are.
bool IsZipArchive(std::string_view bytes);

// Reads the bank source at `path`: a text source, or the first sheet of a workbook when a reader
// is set, whose rows are read as those of its tab-separated export. `sheet`, when given, gets the
// sheet's name, empty for a text source. ToolError when the file cannot be read.
bool ParseBankSourceFile(BankSource &bank, const std::string &path, SourceEncoding encoding,
                         SourceProblems &problems, std::string *sheet = nullptr);

} // namespace tavelin::tools
