/*
 * Checks that the application version is read from a bundle's Info entries, with a separate
 * fallback for each of the two texts, and that the display forms are derived from it.
 */
#include <gtest/gtest.h>

#include "HostPlatform/BuildPaths.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestBundle.hpp"
#include "VyraKit/System/VyraAppVersion.hpp"

namespace {

using testsupport::bundleWithInfo;
using testsupport::TempDir;
using vyra::VyraAppVersion;

TEST(VyraAppVersion, ReadsTrimmedInfoTextsWithFallbacks) {
    struct Case {
        const char* entries;
        VyraAppVersion expected;
    };
    // Surrounding whitespace is trimmed, so " 2.0\n\t" gives "2.0". A text that is empty or blank,
    // a missing key, and a build given as an integer instead of a string each lead to the
    // fallback.
    const Case cases[] = {
        {"<key>CFBundleShortVersionString</key><string>1.4.2</string><key>CFBundleVersion</key><string>120</string>",
         {"1.4.2", "120"}},
        {"<key>CFBundleShortVersionString</key><string> 2.0\n\t</string><key>CFBundleVersion</key><string></string>",
         {"2.0", "100"}},
        {"<key>CFBundleShortVersionString</key><string> </string><key>CFBundleVersion</key><integer>7</integer>",
         {"1.0.0", "100"}},
        {"<key>CFBundleName</key><string>Test</string>", {"1.0.0", "100"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        EXPECT_EQ(VyraAppVersion::current(bundleWithInfo(dir, c.entries), "1.0.0", "100"), c.expected) << c.entries;
    }
    EXPECT_EQ(VyraAppVersion::current(std::optional<host::Bundle>{}, "1.0.0", "100"), (VyraAppVersion{"1.0.0", "100"}));
}

TEST(VyraAppVersion, TheBuiltBundleCarriesTheProjectVersion) {
    const auto bundle = host::Bundle::at(buildpaths::bundleDir);
    ASSERT_TRUE(bundle);
    // These fallbacks differ from the expected values, so a match proves that both texts came from
    // the bundle.
    const auto version = VyraAppVersion::current(*bundle, "0.0.0", "0");
    EXPECT_EQ(version, (VyraAppVersion{"1.0.0", "100"}));
    EXPECT_EQ(version.detailedDisplay(), "v1.0.0 (100)");
}

TEST(VyraAppVersion, DerivedTexts) {
    const VyraAppVersion version{"1.4.2", "100"};
    EXPECT_EQ(version.tag(), "v1.4.2");
    EXPECT_EQ(version.detailedDisplay(), "v1.4.2 (100)");
    EXPECT_EQ(version.semVer(), vyra::VyraSemVer(1, 4, 2));
    // Two components are not enough for a semantic version, so the result is empty instead of
    // being padded to 1.4.0.
    EXPECT_FALSE((VyraAppVersion{"1.4", "100"}).semVer().has_value());
}

}  // namespace
