/*
 * Checks the operating system text by writing small os-release files into a temporary folder and
 * comparing the parsed name, followed by the machine's architecture in brackets.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "HostPlatform/HostFacts.hpp"
#include "Support/TempDir.hpp"

namespace {

TEST(HostFacts, OperatingSystemTextIsThePrettyNameAndTheArchitecture) {
    utsname machine{};
    ASSERT_EQ(uname(&machine), 0);
    // Taken from uname, as the expected ending differs with the machine running the test.
    const std::string arch = std::string(" (") + machine.machine + ")";
    struct Case {
        const char* content;
        std::string expected;
    };
    // Backslash escapes are resolved within double quotes but kept in an unquoted value; an absent
    // or empty PRETTY_NAME gives plain "Linux", even when NAME is set.
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Fedora Linux 40 (Workstation Edition)'", "Fedora Linux 40 (Workstation Edition)"},
        {"PRETTY_NAME=Arch\\ Linux", "Arch\\ Linux"},
        {"PRETTY_NAME=\"Say \\\"hi\\\"\"", "Say \"hi\""},
        {"NAME=Gentoo\n", "Linux"},
        {"PRETTY_NAME=\"\"\n", "Linux"},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        testsupport::writeFile(dir / "os-release", c.content);
        EXPECT_EQ(host::operatingSystemText(dir / "os-release"), c.expected + arch) << c.content;
    }
    EXPECT_EQ(host::operatingSystemText(dir / "missing"), "Linux" + arch);
    // Without a path the text depends on the machine, so only its ending can be checked.
    EXPECT_TRUE(host::operatingSystemText().ends_with(arch));
    EXPECT_FALSE(host::hostName().empty());
}

}  // namespace
