#include "banktool.h"

#include "fileio.h"
#include "translation.h"
#ifdef TAVELIN_WORKBOOKS
#include "workbooktools.h"
#endif

#include <iostream>

int main(int argc, char **argv)
{
    tavelin::i18n::StartTranslations();
#ifdef TAVELIN_WORKBOOKS
    // A bank's source may be a workbook; built without Qt, the tool asks for text instead.
    tavelin::workbook::UseWorkbooksInTools();
#endif
    // Standard output through a stream that can tell why a write failed (a full disk).
    tavelin::tools::DescriptorStream out(1);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tavelin::tools::RunBankTool(args, out, std::cerr);
}
