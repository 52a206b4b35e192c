// Copied commands name the command-line tool by the path it runs from: the installed link where the program was
// started through it, else the bundle's own tool, so that a shell without the tool on its PATH runs them as copied.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "DrevonCore/Services/DrevonToolPath.hpp"
#include "Support/TempDir.hpp"

namespace drevon {
namespace {

void writeProgram(const std::filesystem::path& file) {
    testsupport::writeFile(file, "#!/bin/sh\nexit 0\n");
    ::chmod(file.c_str(), 0755);
}

TEST(DrevonToolPath, TheToolIsNamedByTheLinkItWasStartedThroughOrTheBundlesOwn) {
    testsupport::TempDir root("tool-path");
    const auto bundle = root / "Drevon.app/Contents/MacOS";
    writeProgram(bundle / "drevon-cli");
    writeProgram(bundle / "Drevon");
    std::filesystem::create_symlink("drevon-cli", bundle / "drevon");
    // The installed links, and another folder with a tool of the same name that is not this one.
    std::filesystem::create_directories(root / "local/bin");
    std::filesystem::create_symlink(bundle / "drevon", root / "local/bin/drevon");
    std::filesystem::create_symlink(bundle / "Drevon", root / "local/bin/drevon-studio");
    writeProgram(root / "other/bin/drevon");
    writeProgram(root / "elsewhere/test-program");
    const auto installed = (root / "local/bin").string();
    const auto other = (root / "other/bin").string();

    const struct {
        const char* name;
        std::filesystem::path running;
        std::string startedAs;
        std::string searchPath;
        std::filesystem::path expected;
    } cases[] = {
        {"the tool through its installed link", bundle / "drevon-cli", installed + "/drevon", "", root / "local/bin/drevon"},
        {"the tool by name on the PATH", bundle / "drevon-cli", "drevon", installed + ":" + other,
         root / "local/bin/drevon"},
        {"the studio from its bundle", bundle / "Drevon", (bundle / "Drevon").string(), installed, bundle / "drevon"},
        {"the studio through its installed link", bundle / "Drevon", installed + "/drevon-studio", "",
         root / "local/bin/drevon"},
        {"started beside another tool of that name", bundle / "drevon-cli", other + "/drevon", other,
         bundle / "drevon"},
        {"outside a bundle, the one on the PATH", root / "elsewhere/test-program", "test-program", other,
         root / "other/bin/drevon"},
        {"none found anywhere", root / "elsewhere/test-program", "test-program", "", "drevon"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drevonToolPath(c.running, c.startedAs, c.searchPath), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace drevon
