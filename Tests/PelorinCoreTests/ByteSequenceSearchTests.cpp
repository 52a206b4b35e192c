#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <vector>

#include "PelorinCore/Engine/ByteSequenceSearch.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The first occurrence, wherever it lies relative to the 32-byte blocks the search tests at once,
// and no occurrence that would run past the end.
TEST(ByteSequenceSearch, FindsTheFirstOccurrenceAsTheLibrarySearchDoes) {
    std::mt19937 random(11);
    const auto byte = [&] { return static_cast<std::uint8_t>(random() % 4); };  // few values: many near misses
    for (int round = 0; round < 3000; ++round) {
        Bytes haystack(1 + random() % 300);
        for (auto& b : haystack) b = byte();
        Bytes needle(1 + random() % 6);
        for (auto& b : needle) b = byte();
        const auto* expected =
            static_cast<const std::uint8_t*>(::memmem(haystack.data(), haystack.size(), needle.data(), needle.size()));
        ASSERT_EQ(pelorin::ByteSequenceSearch::find(haystack, needle), expected) << "round " << round;
    }
    const Bytes tail{1, 2, 3, 0x25, 0x25};
    EXPECT_EQ(pelorin::ByteSequenceSearch::find(tail, Bytes{0x25, 0x25, 0x45}), nullptr);
    EXPECT_EQ(pelorin::ByteSequenceSearch::find(tail, Bytes{}), nullptr);
}

}  // namespace
