/*
 * Checks which copy of a tool wins when several folders hold one: a bundle's own copies beat the
 * system folders, and PATH is asked last. The fixture builds a small bundle and points PATH at a
 * folder under the same temporary root, so a test controls what can be found by writing scripts
 * before it calls locate. The scripts are not run here; their place, kind and mode decide the
 * result.
 */
#include <gtest/gtest.h>

#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/System/VyraBinaryLocator.hpp"

namespace {

namespace fs = std::filesystem;
using vyra::VyraBinaryLocator::locate;

// With `executable` false the file exists and can be read but has no execute bit, so it can stand
// for a name that must be passed over.
void writeTool(const fs::path& file, bool executable = true) {
    testsupport::writeFile(file, "#!/bin/sh\nexit 0\n");
    fs::permissions(file, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

class BinaryLocatorTest : public ::testing::Test {
protected:
    BinaryLocatorTest() {
        testsupport::writeFile(root / "Probe.app" / "Contents" / "Info.plist",
                               R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.brantovel.probe</string></dict></plist>)");
        bundle = host::Bundle::at(root / "Probe.app");
    }

    fs::path resources() const { return bundle->resourcesFolder(); }

    // Declared before `path`, whose initializer reads it: members are built in declaration order.
    testsupport::TempDir root{"vyra-locate"};
    std::optional<host::Bundle> bundle;
    testsupport::ScopedEnv path{"PATH", (root / "path").string()};
};

TEST_F(BinaryLocatorTest, BundleCopiesComeBeforeTheSystemFolders) {
    ASSERT_TRUE(bundle);
    // The PATH folder does not exist yet and no bundle is given, so this answer has to come from a
    // fixed folder.
    ASSERT_EQ(locate("sh", std::nullopt), fs::path("/usr/bin/sh"));
    writeTool(resources() / "bin" / "sh");
    writeTool(resources() / "sh");
    EXPECT_EQ(locate("sh", bundle), resources() / "bin" / "sh");
    fs::remove(resources() / "bin" / "sh");
    EXPECT_EQ(locate("sh", bundle), resources() / "sh");
}

TEST_F(BinaryLocatorTest, CallerFoldersThenFixedFoldersThenPath) {
    writeTool(root / "extra" / "vyra-probe-tool");
    writeTool(root / "path" / "vyra-probe-tool");
    writeTool(root / "path" / "sh");
    // A caller folder that does not exist is passed over and does not end the search.
    EXPECT_EQ(locate("vyra-probe-tool", bundle, {root / "missing", root / "extra"}), root / "extra" / "vyra-probe-tool");
    EXPECT_EQ(locate("vyra-probe-tool", bundle), root / "path" / "vyra-probe-tool");
    EXPECT_EQ(locate("sh", bundle), fs::path("/usr/bin/sh"));
}

TEST_F(BinaryLocatorTest, PathEntriesMustBeNonEmptyAndAbsolute) {
    writeTool(root / "later" / "vyra-probe-tool");
    writeTool(root / "relative" / "vyra-probe-tool");
    const auto previous = fs::current_path();
    // Makes `relative` name a real folder holding the tool; from elsewhere the entry would miss
    // anyway and prove nothing.
    fs::current_path(root.path());
    testsupport::ScopedEnv path("PATH", "::relative:" + (root / "later").string() + "::");
    EXPECT_EQ(locate("vyra-probe-tool", bundle), root / "later" / "vyra-probe-tool");
    testsupport::ScopedEnv onlyRelative("PATH", "relative:.");
    EXPECT_EQ(locate("vyra-probe-tool", bundle), std::nullopt);
    fs::current_path(previous);
}

TEST_F(BinaryLocatorTest, SkipsWhatIsNotAnExecutableFile) {
    writeTool(resources() / "bin" / "vyra-probe-tool", false);
    // A folder normally carries execute bits too, so a check of the mode alone would take it for
    // the tool.
    fs::create_directories(root / "extra" / "vyra-probe-tool");
    EXPECT_EQ(locate("vyra-probe-tool", bundle, {root / "extra"}), std::nullopt);
    testsupport::ScopedEnv noPath("PATH", std::nullopt);
    writeTool(root / "extra2" / "vyra-probe-tool");
    EXPECT_EQ(locate("vyra-probe-tool", bundle, {root / "extra", root / "extra2"}), root / "extra2" / "vyra-probe-tool");
}

}  // namespace
