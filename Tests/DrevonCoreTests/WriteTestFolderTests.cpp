// The write tests (capacity verification, the cache-cliff profile, the volume benchmark) fill a folder the user
// names. Root holds that folder from the moment it is named: a user who swaps it for a link to a folder of root's
// while root's runs go on makes nothing land, even for a moment, in root's folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "DrevonCore/Engine/CapacityIntegrityTester.hpp"
#include "DrevonCore/Engine/ProfilerError.hpp"
#include "DrevonCore/Engine/SustainedCacheProfiler.hpp"
#include "FakeVolumeInfo.hpp"
#include "FerrowCore/Engine/DiskBenchmarkEngine.hpp"
#include "HostPlatform/FileDescriptor.hpp"
#include "Support/NameSwapper.hpp"
#include "Support/OwnedFolder.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::FakeVolumeInfo;
using testsupport::makeFolder;

constexpr uid_t kOtherUser = 65534;

struct WriteTest {
    const char* name;
    // One run into `folder`, stopped once its first scratch file is made (and, where it writes at once, written).
    std::function<void(const fs::path& folder)> run;
};

std::vector<WriteTest> writeTests() {
    return {
        {"verify-capacity",
         [](const fs::path& folder) {
             drevon::CapacityIntegrityTester tester(FakeVolumeInfo::withFreeMiB(4096));
             int asked = 0;
             tester.runIntegrityVerification(folder, "Stick", 4, [&] { return ++asked > 2; }, nullptr);
         }},
        {"cache-cliff",
         [](const fs::path& folder) {
             drevon::SustainedCacheProfiler profiler([] { return std::vector<drevon::NVMeExtendedTelemetry>{}; },
                                                     FakeVolumeInfo::withFreeMiB(4096));
             profiler.runProfile(folder, "Fast", std::nullopt, 64, 4, [] { return true; }, nullptr);
         }},
        {"volume benchmark",
         [](const fs::path& folder) {
             vyra::VyraProcessCancellation stopped;
             stopped.cancel();
             ferrow::DiskBenchmarkEngine().runBenchmark(folder, "Stick", 8, &stopped, nullptr);
         }},
    };
}


bool isEmpty(const fs::path& folder) { return fs::directory_iterator(folder) == fs::directory_iterator(); }

TEST(WriteTestFolder, AFolderSwappedForALinkToRootsFolderGetsNothingThere) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root";
    for (const auto& test : writeTests()) {
        SCOPED_TRACE(test.name);
        testsupport::TempDir dir;
        makeFolder(dir.path(), 0, 0755);
        makeFolder(dir / "root-only", 0, 0700);
        makeFolder(dir / "home", kOtherUser, 0755);
        makeFolder(dir / "home/work", kOtherUser, 0755);
        fs::create_symlink(dir / "root-only", dir / "home/swap");
        ASSERT_EQ(::lchown((dir / "home/swap").c_str(), kOtherUser, kOtherUser), 0);
        // Every name made in root's folder, however briefly, is seen.
        const host::FileDescriptor events(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        ASSERT_GE(::inotify_add_watch(events.get(), (dir / "root-only").c_str(), IN_CREATE | IN_MOVED_TO), 0);

        int ran = 0;
        {
            const testsupport::NameSwapper swapper(dir / "home/work", dir / "home/swap");
            // A run walks several names, so on a busy machine many in a row may meet the link: the runs go on
            // until one has met the folder itself.
            for (int run = 0; run < 40 || (ran == 0 && run < 2000); ++run) {
                try {
                    test.run(dir / "home/work");
                    ++ran;
                } catch (const std::system_error& error) {
                    // The walk met the user's link at the folder's name.
                    EXPECT_EQ(error.code().value(), EPERM) << error.what();
                } catch (const drevon::ProfilerError& error) {
                    EXPECT_EQ(error.code(), EPERM) << error.what();
                } catch (const std::exception&) {
                    ++ran;  // stopped as asked, after its first file
                }
            }
        }
        EXPECT_GT(ran, 0);
        char buffer[4096];
        EXPECT_LT(::read(events.get(), buffer, sizeof buffer), 0) << "a name was made in root's folder";
        EXPECT_TRUE(isEmpty(dir / "root-only"));
        const auto work = fs::is_symlink(dir / "home/work") ? dir / "home/swap" : dir / "home/work";
        EXPECT_TRUE(isEmpty(work));
    }
}

}  // namespace
