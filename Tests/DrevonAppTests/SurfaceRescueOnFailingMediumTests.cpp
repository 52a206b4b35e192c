// The rescue a surface scan's sector log copies acts on the medium that failed and runs as it was copied: a loop
// device over a failing medium holding a file system with an image file in it, mounted, is scanned as a folder, as
// a drive and as that image file; each time the copied commands name the loop device, and a shell with no tool of
// ours on its PATH clones everything of the device but the failing MiB with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "DrevonAppTests/ThisMachinesScannerFixture.hpp"
#include "HostPlatform/BuildPaths.hpp"
#include "HostPlatform/Paths.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FailingMediumDevice.hpp"
#include "Support/FormattedImage.hpp"
#include "Support/ScopedEnv.hpp"
#include "VyraKit/Utilities/ShellQuoting.hpp"

namespace drevon::app::testing {
namespace {

constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = 1024 * KiB;
constexpr std::uint64_t mediumBytes = 32 * MiB;
constexpr std::uint64_t blockBytes = 4 * KiB;

std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Block `index` of the photo image: its number spelled out over and over, so each block is found by its bytes.
std::string photoBlock(std::uint64_t index) {
    std::string block;
    while (block.size() < blockBytes) block += "holiday-block-" + std::to_string(index) + ";";
    block.resize(blockBytes);
    return block;
}

class SurfaceRescueOnFailingMediumTests : public ThisMachinesScannerFixture {
protected:
    void SetUp() override {
        // A file system holding photos/holiday.img, 4 MiB, written as a card reader's copy would be.
        std::string photo;
        for (std::uint64_t block = 0; block < 4 * MiB / blockBytes; ++block) photo += photoBlock(block);
        testsupport::writeFile(dir_ / "content/photos/holiday.img", photo);
        testsupport::formattedImage(image_, "/usr/sbin/mkfs.ext2", {"-q", "-F", "-b", "4096", "-d", (dir_ / "content").string()},
                                    mediumBytes / MiB);
        // The failing place: 64 KiB inside the photo's second MiB, where the file system put it.
        const auto bytes = readBytes(image_);
        const auto at = bytes.find(photoBlock(256));
        ASSERT_NE(at, std::string::npos);
        fault_ = at;
        medium_.emplace(dir_.path(), mediumBytes, std::chrono::milliseconds(0), image_);
        if (medium_->unavailable()) GTEST_SKIP() << *medium_->unavailable();
        device_ = "/dev/" + medium_->kernelName();
        std::filesystem::create_directories(mountPoint_);
        const auto mount = testsupport::runProgram("/bin/mount", {"-o", "ro", device_, mountPoint_.string()});
        ASSERT_EQ(mount.exitCode, 0) << mount.standardError;
        mounted_ = true;
        medium_->injectFaults({{fault_, 64 * KiB}});
    }

    void TearDown() override {
        closeStudio();
        if (mounted_) {
            EXPECT_EQ(testsupport::runProgram("/bin/umount", {mountPoint_.string()}).exitCode, 0);
        }
        if (medium_ && !medium_->unavailable()) {
            EXPECT_TRUE(medium_->detach());
        }
    }

    // Runs the copied commands in a folder of their own, as root in a shell whose PATH holds only the system's
    // tools, and compares the clone with the medium: equal but for the MiB around the failing place.
    void runCopiedRescue(const std::string& name) {
        ASSERT_FALSE(desktop->copiedTexts.empty()) << studio().toastMessage().value_or("");
        const auto command = desktop->copiedTexts.back();
        desktop->copiedTexts.clear();
        EXPECT_NE(command.find(" " + device_ + " "), std::string::npos) << command;
        const auto work = dir_ / ("rescue-" + name);
        std::filesystem::create_directories(work);
        testsupport::ProgramOptions options;
        options.workingDirectory = work;
        options.environment["PATH"] = "/usr/sbin:/usr/bin:/sbin:/bin";
        options.environment["XDG_RUNTIME_DIR"] = host::paths::runtimeDir().string();
        const auto run = testsupport::runProgram("/bin/sh", {"-c", command}, options);
        ASSERT_EQ(run.exitCode, 0) << command << "\n" << run.standardOutput << run.standardError;
        const auto clone = readBytes(work / (medium_->kernelName() + ".img"));
        const auto original = readBytes(image_);
        ASSERT_EQ(clone.size(), original.size());
        const auto failingStart = fault_ / MiB * MiB;
        const auto failingEnd = failingStart + MiB;
        EXPECT_TRUE(std::equal(original.begin(), original.begin() + failingStart, clone.begin()));
        EXPECT_TRUE(std::equal(original.begin() + failingEnd, original.end(), clone.begin() + failingEnd));
        EXPECT_NE(clone.substr(fault_, 64 * KiB), original.substr(fault_, 64 * KiB)) << "the failing place was read";
    }

    testsupport::TempDir dir_{"surface-rescue"};
    std::filesystem::path image_ = dir_ / "card.img";
    std::filesystem::path mountPoint_ = dir_ / "mounted";
    std::uint64_t fault_ = 0;
    std::optional<testsupport::FailingMediumDevice> medium_;
    std::string device_;
    bool mounted_ = false;
};

TEST_F(SurfaceRescueOnFailingMediumTests, AFolderADriveAndAnImageFileScanEachRescueTheFailingMediumAsCopied) {
    // The studio runs from its bundle, beside the tool the copied commands name; no PATH of the shell holds it.
    const auto tools = std::filesystem::path(buildpaths::bundleDir) / "Contents/MacOS";
    const testsupport::ScopedEnv path("PATH", tools.string() + ":" + std::getenv("PATH"));
    const testsupport::ScopedEnv noHandlers("XDG_DATA_DIRS", (dir_ / "no-handlers").string());

    scan(mountPoint_, SurfaceScanMode::volumeFiles);
    EXPECT_GT(studio().surfaceSummary()->badBlockCount, 0);
    studio().copyScanRescueCommand();
    ASSERT_FALSE(desktop->copiedTexts.empty()) << studio().toastMessage().value_or("");
    EXPECT_TRUE(desktop->copiedTexts.back().starts_with(vyra::shellWord((tools / "drevon").string()) + " scan disk"))
        << desktop->copiedTexts.back();
    runCopiedRescue("folder");

    scan(device_, SurfaceScanMode::fullLinear);
    EXPECT_GT(studio().surfaceSummary()->badBlockCount, 0);
    studio().copyScanRescueCommand();
    runCopiedRescue("drive");

    scan(mountPoint_ / "photos/holiday.img", SurfaceScanMode::fullLinear);
    EXPECT_GT(studio().surfaceSummary()->badBlockCount, 0);
    studio().copyScanRescueCommand();
    runCopiedRescue("image");
}

// A scan of a folder on no disk (a memory file system) names none, and says so rather than rescuing another disk.
TEST_F(ThisMachinesScannerFixture, ASurfaceScanOfAFolderOnNoDiskRescuesNone) {
    const auto memory = folder / "memory";
    std::filesystem::create_directories(memory);
    if (testsupport::runProgram("/bin/mount", {"-t", "tmpfs", "-o", "size=4m", "drevon-test", memory.string()})
            .exitCode != 0) {
        GTEST_SKIP() << "mounts a memory file system, which needs root";
    }
    testsupport::writeFile(memory / "notes.txt", std::string(64 * KiB, 'n'));
    studio().setSurfaceCustomPath(memory.string());
    studio().setSurfaceScanMode(SurfaceScanMode::volumeFiles);
    studio().startSurfaceScan();
    finishScan();
    const bool scanned = studio().surfaceSummary().has_value();
    studio().copyScanRescueCommand();
    studio().openScanInPelorin();
    const auto toast = studio().toastMessage().value_or("");
    const bool isError = studio().toastIsError();
    closeStudio();
    EXPECT_EQ(testsupport::runProgram("/bin/umount", {memory.string()}).exitCode, 0);
    ASSERT_TRUE(scanned);
    EXPECT_TRUE(desktop->copiedTexts.empty()) << desktop->copiedTexts.front();
    EXPECT_TRUE(desktop->openedURLs.empty());
    EXPECT_TRUE(isError);
    EXPECT_NE(toast.find("cannot be told"), std::string::npos) << toast;
}

}  // namespace
}  // namespace drevon::app::testing
