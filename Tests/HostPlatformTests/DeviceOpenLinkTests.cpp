#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "HostPlatform/Disks/DeviceOpen.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "SampleLinuxMachine.hpp"
#include "Support/TempDir.hpp"

namespace {

// The user's own image reached through links opens where links are resolved; the escalation helper's
// open keeps refusing every link, and a link never leads to anything but a regular file.
TEST(DeviceOpen, LinksLeadOnlyToImageFilesAndOnlyWhenResolved) {
    sample::LaptopCatalog laptop;
    host::LinuxDiskAliases aliases(host::LinuxRoot{laptop.tree.root()}, laptop.dir / "runtime/aliases.json");
    const auto& dir = laptop.dir;
    testsupport::writeFile(dir / "card.img", "image");
    std::filesystem::create_directories(dir / "Images");
    std::filesystem::create_symlink(dir / "card.img", dir / "Images/card.img");
    std::filesystem::create_symlink("card.img", dir / "Images/again.img");  // a link to a link
    std::filesystem::create_symlink("/dev/null", dir / "null.img");
    std::filesystem::create_symlink(dir / "Images", dir / "folder.img");
    std::filesystem::create_symlink(dir / "gone.img", dir / "dangling.img");
    const struct {
        const char* name;
        int error;  // 0: opens the image
    } cases[] = {
        {"Images/card.img", 0}, {"Images/again.img", 0}, {"null.img", ELOOP}, {"folder.img", ELOOP},
        {"dangling.img", ENOENT},
    };
    for (const auto& [name, error] : cases) {
        const auto path = (dir / name).string();
        errno = 0;
        const int fd = host::openDeviceReadOnly(aliases, path, 0, host::LinkHandling::resolveToImageFile);
        if (error == 0) {
            ASSERT_GE(fd, 0) << name << ": " << std::strerror(errno);
            char buffer[5] = {};
            EXPECT_EQ(::read(fd, buffer, 5), 5) << name;
            EXPECT_EQ(std::string(buffer, 5), "image");
            ::close(fd);
        } else {
            EXPECT_EQ(fd, -1) << name;
            EXPECT_EQ(errno, error) << name;
        }
        errno = 0;
        EXPECT_EQ(host::openDeviceReadOnly(aliases, path), -1) << name;
        EXPECT_EQ(errno, ELOOP) << name;
    }
}

}  // namespace
