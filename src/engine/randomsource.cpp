#include "randomsource.h"

#include <chrono>

namespace tavelin {

std::uint64_t MillisecondsOfDay()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto sinceMidnight = now - floor<days>(now);
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(sinceMidnight).count());
}

} // namespace tavelin
