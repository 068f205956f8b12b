#pragma once

#include <ctime>

namespace tavelin {

// Where the program reads the local date and time from; tests script it.
class Clock {
public:
    virtual ~Clock() = default;
    // The current calendar time.
    virtual std::time_t Now() = 0;
};

class SystemClock : public Clock {
public:
    std::time_t Now() override { return std::time(nullptr); }
};

} // namespace tavelin
