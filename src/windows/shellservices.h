#pragma once

#include "clock.h"
#include "randomsource.h"

#include <functional>
#include <memory>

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

    // The program's own random source: seeded from the time of day in milliseconds.
    static std::unique_ptr<RandomSource> SeededFromTimeOfDay()
    {
        return std::make_unique<SeededRandomSource>(MillisecondsOfDay());
    }
};

} // namespace tavelin
