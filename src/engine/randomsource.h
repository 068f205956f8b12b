#pragma once

#include <chrono>
#include <cstdint>
#include <random>

namespace tavelin {

// Where the test draws its random pool positions from. The program seeds one source once from
// the clock; tests script the draws.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A uniformly distributed integer r with 0 <= r < n; n is at least 1.
    virtual std::int32_t Below(std::int32_t n) = 0;
};

class SeededRandomSource : public RandomSource {
public:
    explicit SeededRandomSource(std::uint64_t seed) : m_engine(seed) {}
    std::int32_t Below(std::int32_t n) override
    {
        return std::uniform_int_distribution<std::int32_t>(0, n - 1)(m_engine);
    }

private:
    std::mt19937_64 m_engine;
};

// The seed the program uses: the milliseconds since local midnight.
std::uint64_t
MillisecondsOfDay(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

} // namespace tavelin
