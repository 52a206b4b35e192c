/*
 * Checks that the saturating add, subtract and multiply return the nearest bound of their type
 * when the exact result lies outside it, and the exact result otherwise, for signed and unsigned
 * 64-bit integers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "HostPlatform/SaturatingMath.hpp"

namespace {

constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
constexpr auto i64min = std::numeric_limits<std::int64_t>::min();
constexpr auto u64max = std::numeric_limits<std::uint64_t>::max();

TEST(SaturatingMath, SticksAtTheBoundsInBothDirections) {
    EXPECT_EQ(host::saturatingAdd<std::int64_t>(i64max, 1), i64max);
    EXPECT_EQ(host::saturatingAdd<std::int64_t>(i64min, -1), i64min);
    EXPECT_EQ(host::saturatingAdd<std::int64_t>(-3, 5), 2);
    EXPECT_EQ(host::saturatingAdd<std::uint64_t>(u64max, 2), u64max);
    EXPECT_EQ(host::saturatingSubtract<std::int64_t>(i64min, 1), i64min);
    // The exact result, 2^63, is one more than i64max, so even a subtraction from zero has to
    // stick.
    EXPECT_EQ(host::saturatingSubtract<std::int64_t>(0, i64min), i64max);
    EXPECT_EQ(host::saturatingSubtract<std::uint64_t>(3, 5), 0u);
    EXPECT_EQ(host::saturatingMultiply<std::int64_t>(i64max, 2), i64max);
    EXPECT_EQ(host::saturatingMultiply<std::int64_t>(i64max, -2), i64min);
    EXPECT_EQ(host::saturatingMultiply<std::int64_t>(-4, 5), -20);
    EXPECT_EQ(host::saturatingMultiply<std::uint64_t>(u64max, 3), u64max);
}

}  // namespace
