/*
 * Checks how a bundle is found from a path inside it and how typed values are read from its
 * Info.plist. The first two tests lay out small folder trees in a TempDir and expect either the
 * enclosing bundle or nothing. The last one opens the bundle at buildpaths::bundleDir, so that
 * bundle has to be built before the test runs.
 */
#include <gtest/gtest.h>

#include "HostPlatform/BuildPaths.hpp"
#include "HostPlatform/Bundle.hpp"
#include "Support/TempDir.hpp"

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

// Holds one string, one integer and one boolean, so that each typed getter has a value of its own
// kind to read.
const char* kInfo = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>com.brantovel.sample</string>
	<key>LSMinimumSystemVersion</key>
	<integer>14</integer>
	<key>LSUIElement</key>
	<true/>
</dict>
</plist>
)";

TEST(Bundle, FoundAboveTheExecutableWithItsInfoValues) {
    TempDir dir;
    const auto app = dir / "Sample.app";
    writeFile(app / "Contents/Info.plist", kInfo);
    // A folder named like a bundle but without Info.plist is passed over on the way up.
    const auto executable = app / "Contents/Resources/Plugin.app/Contents/MacOS/tool";
    writeFile(executable, "");

    const auto bundle = host::Bundle::containing(executable);
    ASSERT_TRUE(bundle.has_value());
    EXPECT_EQ(bundle->bundlePath(), app);
    EXPECT_EQ(bundle->bundleIdentifier(), "com.brantovel.sample");
    EXPECT_EQ(bundle->infoInteger("LSMinimumSystemVersion"), 14);
    EXPECT_EQ(bundle->infoBoolean("LSUIElement"), true);
    // The key exists but holds a boolean: asking for it as a string gives nothing, not the text
    // "true".
    EXPECT_EQ(bundle->infoString("LSUIElement"), std::nullopt);
    EXPECT_EQ(bundle->resourcesFolder(), app / "Contents/Resources");
    // The folder is derived from the bundle's path: no Contents/MacOS was created directly under
    // Sample.app, and the executable found lies elsewhere.
    EXPECT_EQ(bundle->executableFolder(), app / "Contents/MacOS");
}

TEST(Bundle, AbsentOutsideABundleOrWithoutAReadableInfoDictionary) {
    TempDir dir;
    writeFile(dir / "Loose/tool", "");
    // Well-formed, but its root is an array, so there is no dictionary to look keys up in; the
    // next file is XML cut off inside a key.
    writeFile(dir / "Array.app/Contents/Info.plist", "<plist version=\"1.0\"><array/></plist>");
    writeFile(dir / "Broken.app/Contents/Info.plist", "<plist><dict><key>");
    EXPECT_FALSE(host::Bundle::containing(dir / "Loose/tool").has_value());
    EXPECT_FALSE(host::Bundle::at(dir / "Array.app").has_value());
    EXPECT_FALSE(host::Bundle::at(dir / "Broken.app").has_value());
    EXPECT_FALSE(host::Bundle::main().has_value());  // test programs live outside the bundle
}

TEST(Bundle, TheBuiltBundleCarriesTheProjectIdentity) {
    const auto bundle = host::Bundle::at(buildpaths::bundleDir);
    ASSERT_TRUE(bundle.has_value());
    EXPECT_EQ(bundle->bundleIdentifier(), "com.brantovel.drevon");
    EXPECT_EQ(bundle->infoString("CFBundleShortVersionString"), "1.0.0");
}

}  // namespace
