/*
 * Registers a callback through which the tools read one sheet by index, with results and errors
 * converted to the tools' own types.
 */
#include "workbooktools.h"

#include "toolerror.h"
#include "workbook.h"
#include "workbooksource.h"

namespace tavelin::workbook {

void UseWorkbooksInTools()
{
    tools::SetWorkbookSheetReader(
        [](std::string_view bytes, const std::string &path, std::size_t sheet) {
            try {
                ReadOptions options;
                options.Sheet = sheet;
                Workbook book = ReadWorkbook(bytes, path, options);
                // Copied, not moved, because the full list of names, this one included, goes into
                // the result too.
                std::string name = book.SheetNames[book.Sheet];
                return tools::SheetRows{std::move(name), std::move(book.Rows),
                                        std::move(book.SheetNames)};
            } catch (const WorkbookError &error) {
                // Other exceptions, such as std::bad_alloc, pass through unconverted.
                throw tools::ToolError(error.what());
            }
        });
}

} // namespace tavelin::workbook
