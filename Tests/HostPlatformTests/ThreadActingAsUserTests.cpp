// A thread that takes on a user's rights has them alone, and only for its scope: root's other threads keep theirs,
// and what root may open the thread may not while it acts for the user.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "HostPlatform/ActingAsUser.hpp"
#include "HostPlatform/FileDescriptor.hpp"
#include "Support/TempDir.hpp"

namespace {

constexpr uid_t kOtherUser = 65534;

bool opens(const std::filesystem::path& path) { return host::FileDescriptor(::open(path.c_str(), O_RDONLY)).isOpen(); }

TEST(ThreadActingAsUser, OnlyTheThreadActsForTheUserAndOnlyInItsScope) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's rights need root";
    testsupport::TempDir dir;
    const auto rootsFile = dir / "roots";
    testsupport::writeFile(rootsFile, "x");
    ASSERT_EQ(::chmod(rootsFile.c_str(), 0600), 0);

    std::mutex mutex;
    std::condition_variable changed;
    bool acting = false;
    bool looked = false;
    uid_t otherThreadSaw = kOtherUser;
    bool otherThreadOpened = false;
    std::thread other([&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return acting; });
        otherThreadSaw = ::geteuid();
        otherThreadOpened = opens(rootsFile);
        looked = true;
        changed.notify_all();
    });
    {
        const host::ThreadActingAsUser rights(host::UserCredentials{kOtherUser, kOtherUser, {kOtherUser}});
        EXPECT_EQ(::geteuid(), kOtherUser);
        EXPECT_EQ(::getegid(), kOtherUser);
        EXPECT_FALSE(opens(rootsFile));
        std::unique_lock lock(mutex);
        acting = true;
        changed.notify_all();
        changed.wait(lock, [&] { return looked; });
    }
    other.join();
    EXPECT_EQ(otherThreadSaw, 0u);
    EXPECT_TRUE(otherThreadOpened);
    EXPECT_EQ(::geteuid(), 0u);
    EXPECT_EQ(::getegid(), 0u);
    EXPECT_TRUE(opens(rootsFile));

    // No user: nothing changes.
    const host::ThreadActingAsUser none(std::nullopt);
    EXPECT_EQ(::geteuid(), 0u);
}

}  // namespace
