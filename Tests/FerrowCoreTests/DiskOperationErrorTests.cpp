/*
 * Checks the disk error type through its texts and its payload. what() gives English,
 * localizedDescription() follows the language set through VyraLanguage, and as() and comparison
 * expose the stored case. The language setting outlives a single test, so the test that changes it
 * also has to reset it.
 */
#include <gtest/gtest.h>

#include <string>

#include "FerrowCore/Models/DiskOperationError.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace {

using ferrow::DiskOperationError;

TEST(DiskOperationError, EnglishDescriptionsCarryThePayload) {
    struct Case {
        DiskOperationError error;
        std::string expected;
    };
    // Sizes use decimal units: 2'000'000'000 bytes read as 2.00 GB and 500'000'000 as 500.0 MB.
    // Several reasons against a flash target are joined by a middle dot, and a vault message
    // appears without any prefix.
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

TEST(DiskOperationError, LocalizedDescriptionFollowsTheInterfaceLanguage) {
    using vyra::VyraLanguage;
    // These errors are created before a language is chosen and are then read in both languages, so
    // the text has to be produced when asked for. Payload such as "Resource busy" stays
    // untranslated.
    const DiskOperationError space(DiskOperationError::InsufficientDiskSpace{2'000'000'000, 500'000'000});
    const DiskOperationError eject(DiskOperationError::EjectFailed{"disk4", "Resource busy"});
    const DiskOperationError flash(DiskOperationError::UnsafeFlashTarget{{"Internal disk"}});

    VyraLanguage::setCurrent(VyraLanguage::tr);
    EXPECT_EQ(space.localizedDescription(), "Yetersiz boş alan (gerekli 2.00 GB, mevcut 500.0 MB).");
    EXPECT_EQ(eject.localizedDescription(), "disk4 çıkarılamadı: Resource busy");
    EXPECT_EQ(flash.localizedDescription(), "Internal disk");
    EXPECT_EQ(DiskOperationError(DiskOperationError::InvalidDiskIdentifier{"x"}).localizedDescription(),
              "Geçersiz disk kimliği: x");
    EXPECT_EQ(DiskOperationError(DiskOperationError::MountFailed{"disk4s2", "busy"}).localizedDescription(),
              "disk4s2 bağlanamadı: busy");

    VyraLanguage::setCurrent(VyraLanguage::en);
    EXPECT_EQ(space.localizedDescription(), space.what());
    // Ends the forced English, which later tests in the same process would otherwise inherit.
    VyraLanguage::setFollowSystem();
}

TEST(DiskOperationError, ExposesCaseAndPayload) {
    const DiskOperationError error(DiskOperationError::EjectFailed{"disk4", "busy"});
    // Has to be fatal, because the next line dereferences the pointer. Asking for a different case
    // gives null instead of throwing.
    ASSERT_NE(error.as<DiskOperationError::EjectFailed>(), nullptr);
    EXPECT_EQ(error.as<DiskOperationError::EjectFailed>()->reason, "busy");
    EXPECT_EQ(error.as<DiskOperationError::MountFailed>(), nullptr);
    // Disk and reason are equal here, so the case alone must make the errors differ.
    EXPECT_NE(error, DiskOperationError(DiskOperationError::MountFailed{"disk4", "busy"}));
}

}  // namespace
