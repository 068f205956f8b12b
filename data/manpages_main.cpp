// Writes the manual pages of the programs from their help texts, in the language the environment
// asks for (the build runs it once per language): tavelin-manpages FOLDER VERSION DATE
#include "banktool.h"
#include "programhelp.h"
#include "resultstool.h"
#include "teacherhelp.h"
#include "translation.h"

#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::cerr << "usage: tavelin-manpages FOLDER VERSION DATE\n";
        return 2;
    }
    tavelin::i18n::StartTranslations();
    const std::string folder = argv[1];
    for (const tavelin::i18n::HelpDocument *document :
         {&tavelin::ProgramHelp(), &tavelin::tools::BankHelp(), &tavelin::tools::ResultsHelp(),
          &tavelin::teacher::TeacherHelp()}) {
        const std::string path = folder + "/" + document->program + ".1";
        std::ofstream out(path, std::ios::binary);
        out << tavelin::i18n::RenderManualPage(*document, argv[2], argv[3]);
        if (!out.flush()) {
            std::cerr << "tavelin-manpages: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
