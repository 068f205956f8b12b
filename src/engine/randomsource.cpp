#include "randomsource.h"

#include <chrono>
#include <ctime>

namespace tavelin {

std::uint64_t MillisecondsOfDay(std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    // The time of day on the wall clock: local time, not UTC.
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    const auto millisecond =
        duration_cast<milliseconds>(now - system_clock::from_time_t(seconds)).count();
    return (static_cast<std::uint64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) *
               1000 +
           static_cast<std::uint64_t>(millisecond);
}

} // namespace tavelin
