/*
 * Checks the low-level reads on raw disks: aligned reading through a bounce buffer, block and size
 * probes, bounded integer loads, digests of ranges and extent lists, and hex dumps. An Image
 * writes a position-dependent pattern to a temporary file and owns its descriptor. Tests on the
 * fixture read it through a simulated medium that can pose as a device, fail chosen ranges and
 * record the reads that reach it, so both the returned bytes and the reads behind them can be
 * compared. The plain tests work without that medium.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <numeric>
#include <string>
#include <vector>

#include "PelorinCore/Engine/AlignedBuffer.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "VyraKit/Utilities/VyraSha256Stream.hpp"
#include "PelorinCore/Engine/SimulatedRawMedium.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace reader = pelorin::RawSourceReader;
using pelorin::FileByteExtent;
using pelorin::SimulatedRawMedium;
using Read = SimulatedRawMedium::Read;

// Byte i of every image is i mod 251, so any misplaced copy shows.
std::uint8_t patternAt(std::uint64_t offset) { return static_cast<std::uint8_t>(offset % 251); }

// Builds the bytes expected for a range. 512 mod 251 is 10 and 4,096 mod 251 is 80, so data taken
// from a neighbouring block differs from what belongs there; a period of 256 would hide such a
// shift.
std::vector<std::uint8_t> pattern(std::uint64_t offset, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = patternAt(offset + i);
    return bytes;
}

std::string digestOf(const std::vector<std::uint8_t>& bytes) {
    vyra::VyraSha256Stream digest;
    digest.update(bytes.data(), bytes.size());
    return digest.hexDigest();
}

// The digest expected when no byte is taken in: a zero length, an invalid descriptor or a negative
// budget.
const std::string emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// An image file of the given length filled with the pattern, opened read-only.
class Image {
public:
    // extraFlags can make open() fail, which leaves fd_ negative; a test that passes them has to
    // check fd() first, as the uncached one does.
    explicit Image(std::size_t length, int extraFlags = 0) : path_(dir_ / "disk.img") {
        const auto bytes = pattern(0, length);
        testsupport::writeFile(path_, std::string(bytes.begin(), bytes.end()));
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | extraFlags);
    }
    ~Image() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }

private:
    // Declared before path_, which is built from it. The destructor's body closes the descriptor
    // before the members are destroyed.
    testsupport::TempDir dir_{"pelorin-raw"};
    std::filesystem::path path_;
    int fd_ = -1;
};

class RawSourceReaderTest : public ::testing::Test {
protected:
    // The seam refers to the medium, so the medium is declared first and destroyed last. A fresh
    // pair for each test means that no recorded read or failure carries over.
    SimulatedRawMedium medium;
    pelorin::ScopedRawReadSeam seam{medium};
};

TEST_F(RawSourceReaderTest, MisalignedReadOnSmallSectorsBouncesThroughTheWholeBlock) {
    Image image(612);
    medium.presentAsDevice(512);
    std::uint8_t out[10] = {};
    // The arguments are count, then offset, whereas a recorded Read is offset, then count. Bytes
    // 100 to 109 lie inside the first 512-byte block, so that block is read once and ten bytes are
    // copied out.
    EXPECT_EQ(reader::preadAligned(image.fd(), out, 10, 100), 10);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 10), pattern(100, 10));
    EXPECT_EQ(medium.reads(), (std::vector<Read>{{0, 512}}));
}

TEST_F(RawSourceReaderTest, BounceThatEndsBeforeTheOffsetDeliversNothing) {
    Image image(600);
    medium.presentAsDevice(512);
    std::uint8_t out[10] = {};
    EXPECT_EQ(reader::preadAligned(image.fd(), out, 10, 600), 0);  // the block at 512 holds only 88 bytes
    // Offset 590 is 78 bytes into the block at 512, and 88 - 78 leaves exactly the ten bytes asked
    // for.
    EXPECT_EQ(reader::preadAligned(image.fd(), out, 10, 590), 10);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 10), pattern(590, 10));
}

TEST_F(RawSourceReaderTest, UnknownBlockSizeRetriesFourKiBAlignedAfterEINVAL) {
    Image image(16'384);
    medium.presentAsDevice(4096);
    std::vector<std::uint8_t> out(100);
    // A block size of 0 means unknown, so the read is first tried as asked. After the refusal, the
    // range from 5,000 to 5,100 widens to the block from 4,096 to 8,192, and the data is copied
    // from 904 bytes in.
    EXPECT_EQ(reader::preadAligned(image.fd(), out.data(), 100, 5000, 0), 100);
    EXPECT_EQ(out, pattern(5000, 100));
    EXPECT_EQ(medium.reads(), (std::vector<Read>{{5000, 100}, {4096, 4096}}));
}

TEST_F(RawSourceReaderTest, OtherErrorsAreNotRetriedAndKeepTheirErrno) {
    Image image(16'384);
    medium.failReads(8192, 512);
    std::vector<std::uint8_t> out(4096);
    // Cleared so that a value left by an earlier call cannot pass for the one under test.
    errno = 0;
    // The range from 6,144 to 10,240 covers the bad area at 8,192. EINVAL is the error that points
    // to misalignment, so EIO is handed back after a single read.
    EXPECT_LT(reader::preadAligned(image.fd(), out.data(), 4096, 6144, 0), 0);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(medium.reads().size(), 1u);

    medium.presentAsDevice(4096);
    errno = 0;
    EXPECT_LT(reader::preadAligned(image.fd(), out.data(), 100, 8200), 0);  // through the bounce buffer
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(reader::preadAligned(image.fd(), out.data(), 0, 0), 0);  // nothing asked, nothing read
}

TEST_F(RawSourceReaderTest, AlignedReadsGoStraightUnlessTheMemoryIsMisaligned) {
    Image image(16'384);
    medium.presentAsDevice(4096);
    pelorin::AlignedBuffer buffer(8192 + 1, 4096);
    EXPECT_EQ(reader::preadAligned(image.fd(), buffer.data(), 4096, 8192), 4096);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.data(), buffer.data() + 4096), pattern(8192, 4096));
    // Memory one byte off the sector boundary would be refused by the device: it must bounce.
    EXPECT_EQ(reader::preadAligned(image.fd(), buffer.data() + 1, 4096, 4096), 4096);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.data() + 1, buffer.data() + 4097), pattern(4096, 4096));
    // One read per call: the misaligned target is recognised beforehand, not discovered through a
    // refused attempt.
    EXPECT_EQ(medium.reads().size(), 2u);
}

TEST(RawSourceReader, ReadsFromAnUncachedImageWhateverTheMemoryAlignment) {
    Image image(16'384, O_DIRECT);
    if (image.fd() < 0) GTEST_SKIP() << "the temporary folder's file system refuses uncached reads";
    // The extra byte lets the reads start at data() + 1, an odd address that an uncached read
    // cannot be counted on to accept directly.
    std::vector<std::uint8_t> out(4096 + 1);
    EXPECT_EQ(reader::preadAligned(image.fd(), out.data() + 1, 4096, 4096, 512), 4096);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 1, out.end()), pattern(4096, 4096));
    EXPECT_EQ(reader::preadAligned(image.fd(), out.data() + 1, 100, 5000), 100);  // unknown size: EINVAL retry
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 1, out.begin() + 101), pattern(5000, 100));
}

TEST_F(RawSourceReaderTest, BlockSizeAndByteSizeProbes) {
    Image image(8192);
    EXPECT_EQ(reader::blockSize(image.fd()), 0);  // a regular file
    EXPECT_FALSE(reader::isDevice(image.fd()));
    EXPECT_EQ(reader::measureByteSize(image.fd()), 8192u);

    struct Case {
        std::uint32_t reported;
        std::int64_t expected;
    };
    // 512, 4,096 and 65,536 are taken as reported. 520 is not a power of two, 131,072 is too large
    // and 256 too small, so these fall back to 4,096.
    for (const auto& c : {Case{512, 512}, Case{4096, 4096}, Case{65'536, 65'536}, Case{520, 4096},
                          Case{131'072, 4096}, Case{256, 4096}}) {
        medium.presentAsDevice(c.reported);
        EXPECT_EQ(reader::blockSize(image.fd()), c.expected) << c.reported;
    }
    medium.presentAsDevice(4096);
    EXPECT_TRUE(reader::isDevice(image.fd()));
    EXPECT_EQ(reader::measureByteSize(image.fd()), 8192u);  // from the block requests: fstat has no length
}

TEST(RawSourceReader, ProbesOfEmptyAndInvalidDescriptors) {
    Image empty(0);
    EXPECT_EQ(reader::measureByteSize(empty.fd()), 0u);
    EXPECT_EQ(reader::blockSize(-1), 0);
    // An invalid descriptor measures 0, the same as the empty file above, so the size alone does
    // not tell a caller which it was.
    EXPECT_EQ(reader::measureByteSize(-1), 0u);
    EXPECT_FALSE(reader::isDevice(-1));
}

TEST(RawSourceReader, ReadBytesShortExactAndEmpty) {
    Image image(3);
    EXPECT_EQ(reader::readBytes(image.fd(), 0, 8, false), pattern(0, 3));
    // The last argument demands the full count: three bytes out of eight are a failure here but a
    // valid short result above.
    EXPECT_EQ(reader::readBytes(image.fd(), 0, 8, true), std::nullopt);
    EXPECT_EQ(reader::readBytes(image.fd(), 0, 3, true), pattern(0, 3));
    EXPECT_EQ(reader::readBytes(image.fd(), 0, 0, true), std::vector<std::uint8_t>{});
    // Finding nothing to read gives nullopt, unlike a request for zero bytes, which succeeds with
    // an empty vector.
    EXPECT_EQ(reader::readBytes(image.fd(), 3, 8, false), std::nullopt);  // at the end
    EXPECT_EQ(reader::readBytes(-1, 0, 8, false), std::nullopt);
}

TEST(RawSourceReader, IntegerLoadsAreByteOrderExactAndBoundsChecked) {
    const std::vector<std::uint8_t> b{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
    EXPECT_EQ(reader::readUInt16LE(b, 0), 0x0201);
    EXPECT_EQ(reader::readUInt16BE(b, 6), 0x0788);
    // 0x88 becomes the top byte and sets the highest bit, so a sign wrongly extended while the
    // bytes are joined would show.
    EXPECT_EQ(reader::readUInt32LE(b, 4), 0x88070605u);
    EXPECT_EQ(reader::readUInt32BE(b, 0), 0x01020304u);
    EXPECT_EQ(reader::readUInt64LE(b, 0), 0x8807060504030201ull);
    // Two bytes from index 7 would reach past the eight-byte buffer. Such loads give 0, which a
    // caller cannot tell from a stored zero.
    EXPECT_EQ(reader::readUInt16LE(b, 7), 0);
    EXPECT_EQ(reader::readUInt32BE(b, -1), 0u);
    EXPECT_EQ(reader::readUInt64LE(b, 1), 0u);
}

TEST_F(RawSourceReaderTest, DigestOfARangeStopsQuietlyAtTheEndOrAtAnError) {
    Image image(300'000);
    // The last argument caps the bytes hashed, so the second call covers 5,000 of the 200,000. The
    // third also asks for 200,000 but meets the end of the image after 50,000.
    EXPECT_EQ(reader::computeSHA256(image.fd(), 1000, 200'000, 1 << 30), digestOf(pattern(1000, 200'000)));
    EXPECT_EQ(reader::computeSHA256(image.fd(), 1000, 200'000, 5000), digestOf(pattern(1000, 5000)));
    EXPECT_EQ(reader::computeSHA256(image.fd(), 250'000, 200'000, 1 << 30), digestOf(pattern(250'000, 50'000)));
    EXPECT_EQ(reader::computeSHA256(image.fd(), 1000, 0, 1 << 30), emptyDigest);
    EXPECT_EQ(reader::computeSHA256(-1, 0, 4096, 4096), emptyDigest);

    // Set only now, since the first call above reads across this byte.
    medium.failReads(150'000, 1);
    // 128 KiB chunks from 1000: the first arrives, the second touches the bad byte.
    EXPECT_EQ(reader::computeSHA256(image.fd(), 1000, 200'000, 1 << 30), digestOf(pattern(1000, 131'072)));
}

TEST_F(RawSourceReaderTest, DigestOverExtentsFillsHolesAndSkipsPastBadExtents) {
    Image image(400'000);
    medium.presentAsDevice(4096);
    // This is byte 270,346, ten bytes into the second chunk of the fourth extent, which starts at
    // 270,336.
    medium.failReads(139'264 + 131'072 + 10, 1);
    const std::vector<FileByteExtent> extents{
        {100, 5000, false},          // misaligned: bounced
        {0, 70'000, true},           // a hole larger than the zero buffer
        {9999, 0, false},            // empty: skipped
        {139'264, 200'000, false},   // its second chunk is unreadable: the extent ends after the first
        {20'000, 3000, false},       // cut short by the budget
    };
    // The expected bytes follow the order of the extents. The hole adds 70,000 zeros, while the
    // unreadable rest of the fourth extent adds neither data nor zeros.
    std::vector<std::uint8_t> expected = pattern(100, 5000);
    expected.resize(expected.size() + 70'000, 0);
    const auto firstChunk = pattern(139'264, 131'072);
    expected.insert(expected.end(), firstChunk.begin(), firstChunk.end());
    const auto last = pattern(20'000, 1000);
    expected.insert(expected.end(), last.begin(), last.end());
    // The budget counts hole bytes and hashed data but not the bytes lost to the error, so 1,000
    // remain for the last extent.
    EXPECT_EQ(reader::computeSHA256(image.fd(), extents, 5000 + 70'000 + 131'072 + 1000), digestOf(expected));
    EXPECT_EQ(reader::computeSHA256(image.fd(), extents, -1), emptyDigest);
}

TEST(RawSourceReader, HexDumpRows) {
    std::vector<std::uint8_t> bytes(20);
    std::iota(bytes.begin(), bytes.end(), 0x41);
    // Two unprintable values, one at each end of the ASCII range, must show as dots in the text
    // column while their hex digits stay.
    bytes[17] = 0x00;
    bytes[18] = 0x7F;
    EXPECT_EQ(reader::formatHexDump(bytes, 0x1000, 100),
              "00001000  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50  |ABCDEFGHIJKLMNOP|\n"
              "00001010  51 00 7F 54                                       |Q..T            |");
    // Offsets have at least eight digits and grow beyond that rather than being cut. The short row
    // is padded so that the text column stays in place.
    EXPECT_EQ(reader::formatHexDump(bytes, 0x123456789, 2),
              "123456789  41 42                                             |AB              |");
    EXPECT_EQ(reader::formatHexDump(bytes, 0, 0), "");
    EXPECT_EQ(reader::formatHexDump(bytes, 0, -4), "");
}

}  // namespace
