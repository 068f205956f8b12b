#include "workbooktools.h"

#include "toolerror.h"
#include "workbook.h"
#include "workbooksource.h"

namespace tavelin::workbook {

void UseWorkbooksInTools()
{
    tools::SetWorkbookSheetReader([](std::string_view bytes, const std::string &path) {
        try {
            Workbook book = ReadWorkbook(bytes, path);
            return tools::SheetRows{std::move(book.SheetNames[book.Sheet]), std::move(book.Rows)};
        } catch (const WorkbookError &error) {
            throw tools::ToolError(error.what());
        }
    });
}

} // namespace tavelin::workbook
