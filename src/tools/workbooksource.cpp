/*
 * Loads a bank source from text or from a workbook sheet. The bytes are read first; a ZIP archive
 * goes through the reader that was set earlier and on to ParseRows, and anything else, including
 * an archive when no reader is set, goes to Parse. The reader is state shared by the whole process
 * and is not locked, so it belongs at the start.
 */
#include "workbooksource.h"

#include "fileio.h"

#include <utility>

namespace tavelin::tools {

namespace {

WorkbookSheetReader &Reader()
{
    static WorkbookSheetReader reader;
    return reader;
}

} // namespace

void SetWorkbookSheetReader(WorkbookSheetReader reader)
{
    Reader() = std::move(reader);
}

bool CanReadWorkbooks()
{
    return static_cast<bool>(Reader());
}

bool IsZipArchive(std::string_view bytes)
{
    return bytes.starts_with(std::string_view("PK\x03\x04", 4));
}

bool ParseBankSourceFile(BankSource &bank, const std::string &path, SourceEncoding encoding,
                         SourceProblems &problems, std::string *sheet, std::size_t sheetIndex,
                         std::vector<std::string> *sheetNames)
{
    const std::string bytes = ReadWholeFile(path);
    // Cleared up front so that a text source leaves no names from an earlier call.
    if (sheet)
        sheet->clear();
    if (sheetNames)
        sheetNames->clear();
    if (IsZipArchive(bytes) && CanReadWorkbooks()) {
        SheetRows rows = Reader()(bytes, path, sheetIndex);
        if (sheet)
            *sheet = std::move(rows.SheetName);
        if (sheetNames)
            *sheetNames = std::move(rows.SheetNames);
        return bank.ParseRows(rows.Rows, problems);
    }
    return bank.Parse(bytes, encoding, problems);
}

} // namespace tavelin::tools
