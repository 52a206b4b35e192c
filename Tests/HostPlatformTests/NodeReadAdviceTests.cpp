#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include "HostPlatform/Devices/NodeReadAdvice.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;

// Where no udev daemon gives disks to a group, a node is root's alone and the advice names root alone; where a
// group may read it, the advice names that group, not a group that could not help.
TEST(NodeReadAdvice, NamesTheGroupThatMayReadTheNodeOrRootAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another group";
    testsupport::TempDir dir;
    const auto node = dir / "loop0";
    testsupport::writeFile(node, "");
    const auto* nogroup = ::getgrgid(65534);
    const std::string groupName = nogroup != nullptr ? nogroup->gr_name : "65534";
    const struct {
        gid_t group;
        fs::perms mode;
        std::string advice;
    } cases[] = {
        {0, fs::perms::owner_read | fs::perms::owner_write, "run as root"},
        {0, fs::perms::owner_read | fs::perms::group_read, "run as root"},  // root's group is root
        {65534, fs::perms::owner_read | fs::perms::owner_write, "run as root"},
        {65534, fs::perms::owner_read | fs::perms::group_read, "run as root or as a member of the " + groupName + " group"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(::chown(node.c_str(), 0, c.group), 0);
        fs::permissions(node, c.mode);
        EXPECT_EQ(host::readAdviceFor(node), c.advice) << c.group << " " << static_cast<int>(c.mode);
    }
    EXPECT_EQ(host::readAdviceFor(dir / "missing"), "run as root");
}

}  // namespace
