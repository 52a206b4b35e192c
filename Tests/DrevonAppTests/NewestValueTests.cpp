#include <gtest/gtest.h>

#include <string>

#include "DrevonApp/ViewModels/NewestValue.hpp"

namespace drevon::app::testing {
namespace {

TEST(NewestValue, ABurstBetweenTwoTakesAsksForOneHandOffAndGivesTheNewestValue) {
    NewestValue<std::string> slot;
    EXPECT_EQ(slot.take(), std::nullopt);
    EXPECT_TRUE(slot.put("10 %"));
    EXPECT_FALSE(slot.put("20 %"));
    EXPECT_FALSE(slot.put("30 %"));
    EXPECT_EQ(slot.take(), "30 %");
    // Taken: the next value needs a hand-off of its own.
    EXPECT_EQ(slot.take(), std::nullopt);
    EXPECT_TRUE(slot.put("40 %"));
    EXPECT_EQ(slot.take(), "40 %");
}

}  // namespace
}  // namespace drevon::app::testing
