// Feeds arbitrary bytes to the reader of tavelin.ini and turns the paths it read into file
// system names.
#include "configurationfile.h"
#include "fuzzfile.h"
#include "ioerror.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string path = tavelin::fuzz::WriteFuzzFile("ini", data, size);
    tavelin::Configuration configuration;
    try {
        tavelin::ReadConfigurationFile(path, configuration);
    } catch (const tavelin::Error &) {
        // Values read before the error stay set; they are turned into names all the same.
    }
    for (const std::string *value :
         {&configuration.QuestionFile, &configuration.AnswerListFile, &configuration.ResultFile,
          &configuration.AnimationFile, &configuration.PictureFile}) {
        (void)tavelin::FileSystemPath(*value);
    }
    return 0;
}
