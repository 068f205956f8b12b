#pragma once

#include "clock.h"
#include "randomsource.h"
#include "resultrecord.h"
#include "textappender.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace tavelin {

class ErrorHandler;
class MessageBoxes;

// The services the shell hands to the registration window.
struct ShellServices {
    MessageBoxes &boxes;
    ErrorHandler &errors;
    Clock &clock;
    // Makes the random source, seeded once, at the start.
    std::function<std::unique_ptr<RandomSource>()> makeRandom;
    // Keeps the records the results log could not take, until it takes writes again.
    std::string pendingResults = StandardPendingResultsFile();
    // How long the record waits for the results log's lock, held by another computer.
    std::chrono::milliseconds resultsLogLockWait = TextAppender::kDefaultLockWait;

    // The program's own random source: seeded from the time of day in milliseconds.
    static std::unique_ptr<RandomSource> SeededFromTimeOfDay()
    {
        return std::make_unique<SeededRandomSource>(MillisecondsOfDay());
    }

    // The pending records of the user who runs the program: in the user's data folder, since
    // the working folder may be shared or read-only. Empty when the system names no such folder.
    static std::string StandardPendingResultsFile()
    {
        return UserPendingResultsFile(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    }
};

} // namespace tavelin
