#include "resultstool.h"

#include "fileio.h"
#include "translation.h"

#include <iostream>

int main(int argc, char **argv)
{
    tavelin::i18n::StartTranslations();
    // Standard output through a stream that can tell why a write failed (a full disk).
    tavelin::tools::DescriptorStream out(1);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tavelin::tools::RunResultsTool(args, out, std::cerr);
}
