// Under sudo or pkexec the write tests put their data down with the rights of the user who asked, as that user could
// have: the blocks a file system keeps for root stay out of their reach. The volume's ordinary space is filled once a
// run is under way, with less left to write than root's share would still take: root could finish, the user cannot.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DrevonCore/Engine/CapacityIntegrityTester.hpp"
#include "DrevonCore/Engine/SustainedCacheProfiler.hpp"
#include "HostPlatform/FileDescriptor.hpp"
#include "Support/MountedImage.hpp"
#include "Support/OwnedFolder.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;
constexpr off_t kLeftForUsers = 512 * 1024;

// Takes, as root, all the space of the volume that ordinary users may use but the last bit.
void fillOrdinarySpace(const fs::path& volume) {
    struct statvfs space {};
    ASSERT_EQ(::statvfs(volume.c_str(), &space), 0);
    const auto free = static_cast<off_t>(space.f_bavail * space.f_frsize);
    ASSERT_GT(free, kLeftForUsers);
    const host::FileDescriptor filler(::open((volume / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(filler.isOpen());
    ASSERT_EQ(::fallocate(filler.get(), 0, 0, free - kLeftForUsers), 0);
}

struct WriteRun {
    const char* name;
    // Runs the test in `folder`, calling `fill` once with less left to write than root's share; returns the
    // error's errno, 0 when the run ended without one.
    std::function<int(const fs::path& folder, const std::function<void()>& fill)> run;
};

std::vector<WriteRun> writeRuns() {
    return {
        {"verify-capacity",
         [](const fs::path& folder, const std::function<void()>& fill) {
             try {
                 drevon::CapacityIntegrityTester().runIntegrityVerification(
                     folder, "Stick", 8, [] { return false; },
                     [&](const drevon::CapacityVerifyProgress& p) {
                         if (p.phaseEN.starts_with("Writing") && p.processedMB == 1) fill();
                     });
             } catch (const drevon::CapacityVerifyError& error) {
                 EXPECT_EQ(error.kind(), drevon::CapacityVerifyError::Kind::ioFailed) << error.what();
                 return error.detail() == "No space left on device" ? ENOSPC : EIO;
             }
             return 0;
         }},
        {"cache-cliff",
         [](const fs::path& folder, const std::function<void()>& fill) {
             try {
                 drevon::SustainedCacheProfiler([] { return std::vector<drevon::NVMeExtendedTelemetry>{}; },
                                                host::makeVolumeInfoSource())
                     .runProfile(folder, "Fast", std::nullopt, 64, 4, [] { return false; },
                                 [&](const drevon::SustainedCacheProfileProgress& p) {
                                     if (p.writtenMB == 56) fill();
                                 });
             } catch (const drevon::ProfilerError& error) {
                 return error.code();
             }
             return 0;
         }},
    };
}

TEST(WriteTestRights, UnderSudoATestCannotTakeTheBlocksKeptForRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's rights need root";
    for (const auto& test : writeRuns()) {
        SCOPED_TRACE(test.name);
        testsupport::TempDir dir;
        testsupport::makeFolder(dir.path(), 0, 0755);
        testsupport::MountedImage image(dir / "volume.img", dir / "mnt", 256);
        if (!image.mounted()) GTEST_SKIP() << image.failure();
        const auto folder = dir / "mnt/work";
        testsupport::makeFolder(folder, kOtherUser, 0755);
        const testsupport::ScopedEnv sudoUser("SUDO_UID", std::to_string(kOtherUser));
        const testsupport::ScopedEnv sudoGroup("SUDO_GID", std::to_string(kOtherUser));

        EXPECT_EQ(test.run(folder, [&] { fillOrdinarySpace(dir / "mnt"); }), ENOSPC);
        // The rights were the writers' alone, and only for the writes.
        EXPECT_EQ(::geteuid(), 0u);
        EXPECT_EQ(fs::directory_iterator(folder), fs::directory_iterator());
    }
}

}  // namespace
