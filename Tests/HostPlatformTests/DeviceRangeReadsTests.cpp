// The tool's own reads of a few bytes of a failing loop device: a read through the kernel's cache fails for a whole
// page, so a checker names a block beside the one that fails, and a range beside a failing sector fails with it.
// The reads name the sector that fails, and a range that holds none reads, whatever the cache holds of them.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "HostPlatform/DiskUtility/DeviceRangeReads.hpp"
#include "PinnedPages.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FailingMedium.hpp"
#include "Support/FailingMediumDevice.hpp"
#include "Support/TempDir.hpp"

namespace {

TEST(DeviceRangeReads, AFailureIsNamedAtTheSectorThatFails) {
    testsupport::TempDir dir("drevon-range-reads");
    testsupport::FailingMediumDevice medium(dir.path(), 1 << 20);
    if (medium.unavailable()) GTEST_SKIP() << *medium.unavailable();
    const auto device = "/dev/" + medium.kernelName();
    // Block 259 of 1 KiB fails; blocks 256 to 258 share its page.
    constexpr std::uint64_t kBlock = 1024;
    medium.injectFaults({{259 * kBlock, kBlock}});
    ASSERT_EQ(testsupport::runProgram("/usr/sbin/blockdev", {"--flushbufs", device}).exitCode, 0);
    const std::string failed = "byte " + std::to_string(259 * kBlock) + ": Input/output error";

    // A checker's read of the page failed and named block 258: the page read again names 259.
    EXPECT_EQ(host::firstFailedReadAround(device, {{258 * kBlock, kBlock}}), failed);
    EXPECT_EQ(host::firstFailedReadAround(device, {{256 * kBlock, 512}}), failed);
    // Block 258 alone reads, bytes and all.
    EXPECT_EQ(host::firstFailedRead(device, {258 * kBlock, kBlock}), std::nullopt);
    const auto bytes = host::bytesOf(device, {258 * kBlock, kBlock});
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->failure, std::nullopt);
    EXPECT_EQ(bytes->bytes.size(), kBlock);
    // A range that runs into it fails at it, not where it began.
    EXPECT_EQ(host::firstFailedRead(device, {257 * kBlock, 4 * kBlock}), failed);
    EXPECT_EQ(host::firstFailedRead(device, {260 * kBlock, kBlock}), std::nullopt);
}

// Pages another program keeps mapped stay in the cache, however they are asked to go, and hold what the medium
// gave before it failed: the reads reach the medium itself.
TEST(DeviceRangeReads, PagesOthersKeepInTheCacheAreReadFromTheMedium) {
    testsupport::TempDir dir("drevon-range-reads");
    testsupport::FailingMediumDevice medium(dir.path(), 1 << 20);
    if (medium.unavailable()) GTEST_SKIP() << *medium.unavailable();
    const auto device = "/dev/" + medium.kernelName();
    constexpr std::uint64_t kBlock = 1024;
    const testsupport::PinnedPages pages(device, 256 * kBlock, 4 * kBlock);
    ASSERT_TRUE(pages.pinned());
    EXPECT_TRUE(host::readsPastCache(device));
    medium.injectFaults({{259 * kBlock, kBlock}});
    ASSERT_EQ(testsupport::runProgram("/usr/sbin/blockdev", {"--flushbufs", device}).exitCode, 0);
    const std::string failed = "byte " + std::to_string(259 * kBlock) + ": Input/output error";

    EXPECT_EQ(host::firstFailedRead(device, {256 * kBlock, 4 * kBlock}), failed);
    EXPECT_EQ(host::firstFailedReadAround(device, {{258 * kBlock, kBlock}}), failed);
    const auto bytes = host::bytesOf(device, {258 * kBlock, 2 * kBlock});
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->failure, failed);
    EXPECT_EQ(bytes->bytes.size(), 0U);
    // The sectors beside it read, from the medium too.
    EXPECT_EQ(host::firstFailedRead(device, {256 * kBlock, 3 * kBlock}), std::nullopt);
}

// An image whose file system takes uncached reads is read past the cache; a file of one that refuses them (proc's)
// is read through it, and that is known. A name that is neither a file nor a device is not read, nor waited on.
TEST(DeviceRangeReads, WhetherTheReadsGoPastTheCacheIsKnown) {
    testsupport::TempDir dir("drevon-range-reads-kinds");
    testsupport::writeFile(dir / "image.img", std::string(8192, 'x'));
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        std::filesystem::path path;
        bool pastCache;
        bool read;
    };
    const Case cases[] = {{dir / "image.img", true, true},
                          {"/proc/self/status", false, true},
                          {dir / "pipe", false, false},
                          {dir / "missing", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(host::readsPastCache(c.path), c.pastCache);
        const auto bytes = host::bytesOf(c.path, {0, 512});
        EXPECT_EQ(bytes && !bytes->failure && bytes->bytes.size() == 512, c.read);
        EXPECT_EQ(host::firstFailedRead(c.path, {0, 512}), std::nullopt);
    }
}

// A device of 4 KiB sectors takes no read past the cache of less (the records of a volume of 512-byte sectors lie
// inside its sectors): its sectors are read whole, and a failure is named in the sector that fails, with the
// device read directly by its loop or through its backing file's cache.
TEST(DeviceRangeReads, ADeviceOfLargeSectorsIsReadInWholeSectors) {
    testsupport::TempDir dir("drevon-range-reads-4k");
    for (const std::string directIo : {"on", "off"}) {
        SCOPED_TRACE("direct I/O " + directIo);
        testsupport::FailingMedium medium(dir / directIo, 1 << 20);
        if (medium.unavailable()) GTEST_SKIP() << *medium.unavailable();
        const auto attached = testsupport::runProgram(
            "/usr/sbin/losetup", {"--find", "--show", "--read-only", "--sector-size", "4096", "--direct-io=" + directIo,
                                  medium.file().string()});
        ASSERT_EQ(attached.exitCode, 0) << attached.standardError;
        const auto device = attached.standardOutput.substr(0, attached.standardOutput.find('\n'));
        constexpr std::uint64_t kSector = 4096;
        medium.injectFaults({{kSector + 1024, 512}});
        EXPECT_EQ(testsupport::runProgram("/usr/sbin/blockdev", {"--flushbufs", device}).exitCode, 0);
        const auto failedAt = [](std::uint64_t byte) { return "byte " + std::to_string(byte) + ": Input/output error"; };
        // The backup boot sector of a FAT32 volume, in the first sector, which reads.
        const auto backup = host::bytesOf(device, {6 * 512, 512});
        EXPECT_TRUE(backup && !backup->failure && backup->bytes.size() == 512);
        EXPECT_EQ(host::firstFailedRead(device, {0, 2 * kSector}), failedAt(kSector));
        EXPECT_EQ(host::firstFailedRead(device, {kSector + 3072, 512}), failedAt(kSector + 3072));
        EXPECT_EQ(host::firstFailedRead(device, {2 * kSector, kSector + 512}), std::nullopt);
        medium.injectFaults({});
        EXPECT_EQ(testsupport::runProgram("/usr/sbin/losetup", {"--detach", device}).exitCode, 0);
    }
}

}  // namespace
