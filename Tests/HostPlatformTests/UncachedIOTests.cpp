/*
 * Checks that uncached file access returns the same bytes, lengths and error codes a caller
 * expects from plain access, even at unaligned positions. The read and patch tests write 10000
 * patterned bytes to a temporary file, go through the host functions and compare the outcome with
 * a copy in memory. Reads run once per cache mode as a parameterised suite. Device geometry is
 * tested without a disk: a fake control object answers the size requests, while the descriptor
 * belongs to a small regular file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <system_error>
#include <vector>

#include "HostPlatform/Devices/UncachedIO.hpp"
#include "Support/TempDir.hpp"

namespace {

using host::CacheMode;
using host::UncachedFile;

// The i / 251 term keeps the bytes from repeating every 256, so data taken from the wrong block
// shows up: byte 0 is 0, while byte 4096 is 28672 + 16, masked to 16.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Answers the block-device requests as a 4 KiB-sector disk of the given size would.
class FakeDisk : public host::DeviceControl {
public:
    explicit FakeDisk(std::uint64_t bytes) : bytes_(bytes) {}
    int control(int, unsigned long request, void* argument) override {
        // Each request fixes the type behind the untyped argument: an int for the sector size, a
        // 64-bit integer for the size in bytes.
        if (request == BLKSSZGET) {
            *static_cast<int*>(argument) = 4096;
            return 0;
        }
        if (request == BLKGETSIZE64) {
            *static_cast<std::uint64_t*>(argument) = bytes_;
            return 0;
        }
        // A real ioctl reports an unsupported request the same way, with -1 and ENOTTY.
        errno = ENOTTY;
        return -1;
    }

private:
    std::uint64_t bytes_;
};

// The expected count is what remains of the file from the offset, capped at the count: at 8192 of
// 10000 bytes, 1808 of the 4096 asked for.
struct ReadCase {
    std::size_t offset;
    std::size_t count;
    std::size_t expected;
};

// The parameter is true for direct access and false for the drop-after-use mode.
class UncachedReads : public testing::TestWithParam<bool> {};

// Both modes deliver exactly the asked bytes, whatever the alignment of memory, offset and length.
TEST_P(UncachedReads, DeliverTheBytesAskedForAtAnyAlignment) {
    testsupport::TempDir dir;
    const auto content = pattern(10000);
    testsupport::writeFile(dir / "image.img", content);
    const int fd = ::open((dir / "image.img").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const bool direct = GetParam();
    // The short circuit leaves the descriptor untouched in the other mode, so the check below sees
    // the mode of a plainly opened file. The skip returns from the test, hence the close before
    // it.
    if (direct && host::disableCache(fd) != CacheMode::direct) {
        ::close(fd);
        GTEST_SKIP() << "the temporary folder's file system refuses O_DIRECT";
    }
    EXPECT_EQ(host::cacheMode(fd), direct ? CacheMode::direct : CacheMode::dropAfterUse);

    const ReadCase cases[] = {
        {0, 4096, 4096},   // aligned
        {100, 10, 10},     // inside the first block
        {4090, 20, 20},    // across a block boundary
        {8192, 4096, 1808},  // short at the end
        {9999, 5, 1},
        {10000, 16, 0},    // past the end
        {20000, 4096, 0},
    };
    // The extra byte makes room for the shift by one; the largest read is 4096 bytes, so it stays
    // inside the buffer.
    std::vector<char> storage(8192 + 1);
    char* unaligned = storage.data() + 1;  // never 4096-aligned
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " count " << c.count);
        const ssize_t n = host::uncachedRead(fd, unaligned, c.count, c.offset);
        ASSERT_EQ(n, static_cast<ssize_t>(c.expected));
        // substr throws when its start lies beyond the end, so offset 20000 is clamped to 10000,
        // which yields an empty string.
        EXPECT_EQ(std::string(unaligned, c.expected), content.substr(std::min(c.offset, content.size()), c.expected));
    }
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(DirectAndDropAfterUse, UncachedReads, testing::Bool());

TEST(UncachedFileTests, UnalignedWritesPatchInPlaceAndKeepTheFileLength) {
    testsupport::TempDir dir;
    auto content = pattern(10000);
    testsupport::writeFile(dir / "target.bin", content);
    auto file = UncachedFile::open(dir / "target.bin", UncachedFile::Access::readWrite);

    const std::string patch = "PATCHED";
    // 4093 + 7 = 4100, so three bytes fall in the first 4 KiB block and four in the second; the
    // neighbours in both must survive.
    ASSERT_EQ(file.write(patch.data(), patch.size(), 4093), 7);  // straddles two blocks
    content.replace(4093, 7, patch);
    EXPECT_EQ(testsupport::readFile(dir / "target.bin"), content);

    ASSERT_EQ(file.write("tail!", 5, 9998), 5);  // grows the file by three bytes, not to a block
    // Only two old bytes remain from 9998 on, so replacing them with five gives 10003, matching
    // the size checked below.
    content.replace(9998, 2, "tail!");
    EXPECT_TRUE(file.sync());
    EXPECT_EQ(testsupport::readFile(dir / "target.bin"), content);
    EXPECT_EQ(file.byteSize(), 10003u);
}

TEST(UncachedFileTests, CreateNewRefusesExistingFilesAndSymlinks) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "existing", "x");
    // The link dangles on purpose: an open that followed it would find no file and create the
    // target.
    std::filesystem::create_symlink(dir / "missing-target", dir / "link");
    for (const char* name : {"existing", "link"}) {
        try {
            (void)UncachedFile::open(dir / name, UncachedFile::Access::createNew);
            // Unlike FAIL, this does not return, so the second name is still tried after a failure
            // on the first.
            ADD_FAILURE() << name << " was opened";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), EEXIST) << name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing-target"));

    auto fresh = UncachedFile::open(dir / "fresh", UncachedFile::Access::createNew);
    EXPECT_EQ(fresh.write("abc", 3, 0), 3);
    EXPECT_EQ(testsupport::readFile(dir / "fresh"), "abc");
}

TEST(UncachedFileTests, OpenFailureCarriesTheErrno) {
    testsupport::TempDir dir;
    try {
        (void)UncachedFile::open(dir / "absent", UncachedFile::Access::read);
        FAIL() << "opened a missing file";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
    }
}

TEST(DeviceGeometryTests, BlockSizeAndCountComeFromTheDeviceRequests) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "node", std::string(100, 'x'));
    FakeDisk disk(2'000'398'934'016);  // a "2 TB" drive
    auto device = UncachedFile::open(dir / "node", UncachedFile::Access::read, disk);
    // 2'000'398'934'016 / 4096 = 488'378'646 blocks. The byte size does not fit in 32 bits, so a
    // narrowed value would fail here.
    EXPECT_EQ(host::deviceBlockSize(device.fd(), disk), 4096u);
    EXPECT_EQ(host::deviceBlockCount(device.fd(), disk), 488'378'646u);
    EXPECT_EQ(device.blockSize(), 4096u);
    EXPECT_EQ(device.byteSize(), 2'000'398'934'016u);

    // A regular file answers neither request; its size is its length.
    auto file = UncachedFile::open(dir / "node", UncachedFile::Access::read);
    EXPECT_FALSE(host::deviceBlockSize(file.fd()));
    EXPECT_FALSE(host::deviceBlockCount(file.fd()));
    EXPECT_EQ(file.byteSize(), 100u);
    // The block size of a regular file depends on the file system, so only a positive value is
    // required.
    EXPECT_GT(file.blockSize(), 0u);
}

}  // namespace
