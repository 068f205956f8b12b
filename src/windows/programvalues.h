#pragma once

#include "randomsource.h"
#include "ttest.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tavelin {

// The values the shell holds for the whole run and hands to its windows. Paths are kept as
// tavelin.ini holds them, Windows-1251 bytes; FileSystemPath turns them into names to open.
// Fixed names: Test, ResultFile, QuestionCount, AnimationFile, PictureFile, LastScore.
struct ProgramValues {
    // Seeded once at start; every test of the run draws from its one continuing sequence.
    std::unique_ptr<RandomSource> Random;
    // The loaded question bank, or none when the start failed.
    std::unique_ptr<TTest> Test;
    std::string ResultFile;
    std::int32_t QuestionCount = 0;
    std::string AnimationFile;
    std::string PictureFile;
    std::int32_t LastScore = 0;
};

} // namespace tavelin
