#include <gtest/gtest.h>

#include <string>

#include "FerrowCore/Models/DiskOperationError.hpp"

namespace {

using ferrow::DiskOperationError;

TEST(DiskOperationError, EnglishDescriptionsCarryThePayload) {
    struct Case {
        DiskOperationError error;
        std::string expected;
    };
    const Case cases[] = {
        {DiskOperationError(DiskOperationError::InvalidDiskIdentifier{"disk4;rm"}),
         "Invalid disk identifier: disk4;rm"},
        {DiskOperationError(DiskOperationError::EjectFailed{"disk4", "Resource busy"}),
         "Could not eject disk4: Resource busy"},
        {DiskOperationError(DiskOperationError::MountFailed{"disk4s2", "not found"}),
         "Could not mount disk4s2: not found"},
        {DiskOperationError(DiskOperationError::UnsafeFlashTarget{{"Internal disk", "Holds the system"}}),
         "Internal disk \u00B7 Holds the system"},
        {DiskOperationError(DiskOperationError::InsufficientDiskSpace{2'000'000'000, 500'000'000}),
         "Insufficient free space (need 2.00 GB, available 500.0 MB)."},
        {DiskOperationError(DiskOperationError::VaultOperationFailed{"attach failed: no mountable file systems"}),
         "attach failed: no mountable file systems"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(c.error.what()), c.expected);
}

TEST(DiskOperationError, ExposesCaseAndPayload) {
    const DiskOperationError error(DiskOperationError::EjectFailed{"disk4", "busy"});
    ASSERT_NE(error.as<DiskOperationError::EjectFailed>(), nullptr);
    EXPECT_EQ(error.as<DiskOperationError::EjectFailed>()->reason, "busy");
    EXPECT_EQ(error.as<DiskOperationError::MountFailed>(), nullptr);
    EXPECT_NE(error, DiskOperationError(DiskOperationError::MountFailed{"disk4", "busy"}));
}

}  // namespace
