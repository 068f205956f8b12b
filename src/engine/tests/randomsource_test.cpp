/*
 * Checks that one fixed instant gives the right count of milliseconds since local midnight in
 * three time zones, each set by a ZoneScope that lives through the call.
 */
#include "randomsource.h"
#include "zonescope.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace tavelin {
namespace {

using testsupport::ZoneScope;

TEST(MillisecondsOfDay, CountsFromLocalMidnight)
{
    using namespace std::chrono;
    // 2026-12-15 00:30:00.250 UTC.
    const system_clock::time_point when =
        sys_days{year{2026} / 12 / 15} + minutes{30} + milliseconds{250};
    struct Row {
        const char *zone;
        std::uint64_t expected;
    };
    // POSIX zone strings count hours west of UTC, so MSK-3 is three hours ahead and EST5 five
    // behind.
    const Row rows[] = {
        {"UTC0", 30 * 60 * 1000 + 250},
        {"MSK-3", (3 * 3600 + 30 * 60) * 1000 + 250}, // 03:30:00.250
        {"EST5", (19 * 3600 + 30 * 60) * 1000 + 250}, // 19:30:00.250 the day before
    };
    for (const Row &row : rows) {
        ZoneScope zone(row.zone);
        EXPECT_EQ(MillisecondsOfDay(when), row.expected) << row.zone;
    }
}

} // namespace
} // namespace tavelin
