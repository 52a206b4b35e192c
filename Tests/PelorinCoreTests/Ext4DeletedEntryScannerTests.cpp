/*
 * Tests the recovery of deleted files from ext4 volumes: images built byte by byte in memory, the
 * scanner's own synthetic fixture, and a volume made with mke2fs and debugfs. InodeImage describes
 * one inode, DirectoryBlock lays out raw directory records, and Ext4Volume places both in an image
 * with a matching superblock and group descriptor. Ext4ScanTest writes the image to a temporary
 * directory and scans it by path, while the directory and superblock parsers are also called
 * directly on buffers. Names in directories lead to inodes first, then a sweep over low inode
 * numbers finds nameless ones; a directory limit of 0 leaves only the sweep.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "HostPlatform/Iso8601.hpp"
#include "PelorinCore/Engine/Ext4DeletedEntryScanner.hpp"
#include "PelorinCore/Engine/LittleEndianWriter.hpp"
#include "PelorinCore/Engine/SimulatedRawMedium.hpp"
#include "PelorinCoreTests/Support/DeletedEntryScanSupport.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace ext4 = pelorin::Ext4DeletedEntryScanner;
namespace le = pelorin::LittleEndianWriter;
using pelorin::FileByteExtent;
using pelorin::RecoverableFileItem;
using pelorin::RescueIntegrity;
using scansupport::bytesOf;
using scansupport::digestOf;
using scansupport::paths;
using scansupport::patternText;
using Image = std::vector<std::uint8_t>;
using Items = std::vector<RecoverableFileItem>;
using BlockField = std::array<std::uint8_t, 60>;

// File type codes as ext4 stores them in a directory record, which differ from the type bits in an
// inode's mode.
constexpr std::uint8_t regularType = 1;
constexpr std::uint8_t directoryType = 2;

// Length in blocks and first physical block. Lengths above 32,768 mark an uninitialised extent in
// ext4, so 32,770 means two such blocks.
struct ExtentRun {
    std::uint16_t length;
    std::uint32_t start;
};

// Fills the inode's 60-byte block field with a 12-byte extent header and 12 bytes for each run, so
// at most four runs fit. A depth other than 0 makes the node an index node by its header alone;
// the entries are still written in leaf form.
BlockField extentNode(std::initializer_list<ExtentRun> extents, std::uint16_t depth = 0) {
    BlockField node{};
    le::writeUInt16LE(node, 0, 0xF30A);
    le::writeUInt16LE(node, 2, static_cast<std::uint16_t>(extents.size()));
    le::writeUInt16LE(node, 4, 4);
    le::writeUInt16LE(node, 6, depth);
    std::size_t at = 12;
    for (const ExtentRun& extent : extents) {
        // The entry's logical block and the high 16 bits of its start stay zero, so physical
        // starts are limited to 32 bits.
        le::writeUInt16LE(node, at + 4, extent.length);
        le::writeUInt32LE(node, at + 8, extent.start);
        at += 12;
    }
    return node;
}

// Fills the same 60 bytes with up to 15 classic block pointers. Pointers that are not given stay
// 0, which stands for no block.
BlockField blockPointers(std::initializer_list<std::uint32_t> blocks) {
    BlockField field{};
    std::size_t at = 0;
    for (const std::uint32_t block : blocks) {
        le::writeUInt32LE(field, at, block);
        at += 4;
    }
    return field;
}

// A deleted regular file unless changed.
struct InodeImage {
    // The default flag 0x80000 says that the block field holds an extent tree. Pass 0 for an inode
    // that uses plain block pointers.
    InodeImage(std::uint64_t size, BlockField blocks, std::uint32_t flags = 0x80000)
        : size(size), blocks(blocks), flags(flags) {}
    InodeImage withMode(std::uint16_t newMode) const {
        return with([&](InodeImage& s) { s.mode = newMode; });
    }
    // Clears only the deletion time. The link count is still 0, so the inode counts as deleted
    // until linked() is applied as well.
    InodeImage undeleted() const {
        return with([](InodeImage& s) { s.deletedAt = 0; });
    }
    // Sets only the link count and leaves the deletion time, so a live inode needs both
    // undeleted() and linked().
    InodeImage linked() const {
        return with([](InodeImage& s) { s.links = 1; });
    }

    // A regular file with permissions 0644; withMode() replaces the type bits together with the
    // permissions.
    std::uint16_t mode = 0x81A4;
    std::uint64_t size;
    BlockField blocks;
    std::uint32_t flags;
    // 2023-11-14T22:13:20Z. It differs from modifiedAt on purpose of telling them apart: the scan
    // reports this deletion time as the item's modification time.
    std::uint32_t deletedAt = 1'700'000'000;
    std::uint16_t links = 0;
    std::uint32_t modifiedAt = 1'600'000'000;

private:
    // Changes a copy and returns it, so one const InodeImage can serve as the base of several
    // variants and the calls can be chained.
    template <class Change>
    InodeImage with(Change change) const {
        InodeImage copy = *this;
        change(copy);
        return copy;
    }
};

// Directory data of one block: records placed where the test says.
struct DirectoryBlock {
    explicit DirectoryBlock(std::size_t size) : bytes(size, 0) {}
    // Writes the record at an absolute offset and checks nothing, so recordLength may disagree
    // with the name or reach over later records. That is how a deleted entry is made: it is placed
    // inside the length of a live one. Records that overlap overwrite each other in call order.
    DirectoryBlock& record(std::size_t at, std::uint32_t inode, std::uint16_t recordLength, std::string_view name,
                           std::uint8_t type = regularType) {
        le::writeUInt32LE(bytes, at, inode);
        le::writeUInt16LE(bytes, at + 4, recordLength);
        bytes[at + 6] = static_cast<std::uint8_t>(name.size());
        bytes[at + 7] = type;
        std::ranges::copy(name, bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
        return *this;
    }
    Image bytes;
};

// An ext4 volume of 1,024-byte blocks: superblock in block 1, group descriptors in block 2, each
// group's inode table after them, data blocks after the tables.
class Ext4Volume {
public:
    static constexpr std::size_t blockSize = 1024;
    static constexpr std::size_t inodeSize = 256;

    // With the defaults, 64 inodes of 256 bytes fill 16 table blocks, data starts at block 8 + 16
    // = 24, and 64 data blocks make 88 in all. inodesPerGroup should be a multiple of 4, since the
    // division into table blocks rounds down.
    explicit Ext4Volume(std::uint32_t inodesPerGroup = 64, std::uint32_t groups = 1)
        : inodesPerGroup_(inodesPerGroup), tableBlocks_(inodesPerGroup * inodeSize / blockSize) {
        nextBlock_ = 8 + groups * tableBlocks_;
        const std::uint32_t blocks = nextBlock_ + 64;
        bytes.resize(blocks * blockSize, 0);
        const auto superblock = std::span(bytes).subspan(1024, 1024);
        le::writeUInt32LE(superblock, 0, inodesPerGroup * groups);
        le::writeUInt32LE(superblock, 4, blocks);
        // Rounded up, so that dividing the volume by this value gives back the wanted number of
        // groups: 76 blocks in 2 groups make 38 each.
        le::writeUInt32LE(superblock, 32, (blocks + groups - 1) / groups);
        le::writeUInt32LE(superblock, 40, inodesPerGroup);
        le::writeUInt16LE(superblock, 56, 0xEF53);
        // Revision 1 makes the inode size field below count; revision 0 would imply 128-byte
        // inodes.
        le::writeUInt32LE(superblock, 76, 1);
        le::writeUInt16LE(superblock, 88, inodeSize);
        // The extents feature without the 64-bit one, which keeps group descriptors at 32 bytes,
        // the step used in the next line.
        le::writeUInt32LE(superblock, 96, 0x40);
        for (std::uint32_t g = 0; g < groups; ++g) le::writeUInt32LE(bytes, 2048 + 32 * g + 8, 8 + g * tableBlocks_);
    }

    static std::size_t blockOffset(std::uint32_t block) { return block * blockSize; }

    // Inode numbers start at 1 and must not exceed the volume's total. With 8 inodes in each of 2
    // groups, inode 12 is entry 3 of group 1, whose table starts at block 8 + 2 = 10, so the
    // record lies at 10,240 + 768 = 11,008.
    void inode(std::uint32_t number, const InodeImage& layout) {
        const std::uint32_t group = (number - 1) / inodesPerGroup_;
        const std::size_t at = blockOffset(8 + group * tableBlocks_) + (number - 1) % inodesPerGroup_ * inodeSize;
        const auto record = std::span(bytes).subspan(at, inodeSize);
        le::writeUInt16LE(record, 0, layout.mode);
        le::writeUInt32LE(record, 4, static_cast<std::uint32_t>(layout.size));
        le::writeUInt32LE(record, 16, layout.modifiedAt);
        le::writeUInt32LE(record, 20, layout.deletedAt);
        le::writeUInt16LE(record, 26, layout.links);
        le::writeUInt32LE(record, 32, layout.flags);
        std::ranges::copy(layout.blocks, record.begin() + 40);
        // The upper half of the size is stored apart from the lower one, so sizes of 4 GiB and
        // more can be tested without any data behind them.
        le::writeUInt32LE(record, 108, static_cast<std::uint32_t>(layout.size >> 32));
    }

    // The next free blocks, holding `content`; returns the first.
    std::uint32_t data(std::string_view content) {
        // Blocks are handed out in rising order and never reused. The constructor leaves room for
        // 64 of them and nothing here grows the image, so the contents of one test must fit.
        const std::uint32_t first = nextBlock_;
        nextBlock_ +=
            static_cast<std::uint32_t>(std::max<std::size_t>(1, (content.size() + blockSize - 1) / blockSize));
        std::ranges::copy(content, bytes.begin() + static_cast<std::ptrdiff_t>(blockOffset(first)));
        return first;
    }

    // A live directory inode whose one block holds `block`.
    void directory(std::uint32_t number, const DirectoryBlock& block) {
        // Takes exactly one volume block from the buffer, so the DirectoryBlock must hold at least
        // 1,024 bytes.
        const std::uint32_t first =
            data(std::string_view(reinterpret_cast<const char*>(block.bytes.data()), blockSize));
        inode(number, InodeImage(blockSize, extentNode({{1, first}})).withMode(0x41ED).undeleted().linked());
    }

    // A deleted regular file whose content lies in one extent of fresh blocks.
    std::uint32_t deletedFile(std::uint32_t number, std::string_view content) {
        // The content must not be empty: data() would still reserve a block, but the extent below
        // would get length 0. 2,500 bytes give three blocks.
        const std::uint32_t first = data(content);
        const auto blocks = static_cast<std::uint16_t>((content.size() + blockSize - 1) / blockSize);
        inode(number, InodeImage(content.size(), extentNode({{blocks, first}})));
        return first;
    }

    Image bytes;

private:
    std::uint32_t inodesPerGroup_;
    std::uint32_t tableBlocks_;
    std::uint32_t nextBlock_;
};

class Ext4ScanTest : public ::testing::Test {
protected:
    // Every call in a test overwrites the same file, so a path from an earlier call then leads to
    // the new image.
    std::string write(const Image& image) {
        const auto path = dir / "volume.img";
        scansupport::writeImage(path, image);
        return path.string();
    }

    // Scans and checks that the callback saw exactly the items returned, in order.
    Items scan(
        const std::string& path, std::int64_t maxDirectories = 1000,
        const std::function<bool()>& cancel = [] { return false; }) {
        // The callback's items and the returned list are collected separately, so a scan that
        // delivers an item twice, late or in another order fails in every test that uses this
        // helper.
        Items delivered;
        Items items = ext4::scanDeletedFiles(path, std::nullopt, std::nullopt, maxDirectories, cancel,
                                             [&](const RecoverableFileItem& item) { delivered.push_back(item); });
        EXPECT_EQ(items, delivered);
        return items;
    }
    Items scan(const Image& image, std::int64_t maxDirectories = 1000) { return scan(write(image), maxDirectories); }

    testsupport::TempDir dir{"pelorin-ext4"};
    // The seam is built from the medium, so the medium must be declared first; it is then also
    // destroyed after the seam.
    pelorin::SimulatedRawMedium medium;
    pelorin::ScopedRawReadSeam seam{medium};
};

TEST_F(Ext4ScanTest, FixtureYieldsItsTwoPieceFileWithoutTheFillerBetween) {
    const std::string part1 = patternText(4096, 'a');
    const std::string part2 = patternText(700, 'M');
    const auto path = ext4::createSyntheticDeletedExt4Image(dir / "x/fixture.img", "Backups \u00C7", "ledger.xlsx",
                                                            bytesOf(part1), bytesOf(part2));
    EXPECT_EQ(std::filesystem::file_size(path), 1'179'648u);

    const Items items = scan(path.string());
    ASSERT_EQ(items.size(), 1u);
    const RecoverableFileItem& item = items[0];
    EXPECT_EQ(item.displayName, "ledger.xlsx");
    EXPECT_EQ(item.relativeOriginalPath, "Backups \u00C7/ledger.xlsx");
    EXPECT_EQ(item.fileExtension, "xlsx");
    EXPECT_EQ(item.byteOffset, 1'105'920u);
    EXPECT_EQ(item.byteLength, 4796);
    // The first piece ends at 1,110,016 and the second starts at 1,118,208, so 8,192 bytes of
    // filler lie between them and must stay out of both the extents and the digest.
    EXPECT_EQ(item.extents, (std::vector<FileByteExtent>{{1'105'920, 4096, false}, {1'118'208, 700, false}}));
    EXPECT_EQ(item.integrity, RescueIntegrity::excellent);
    EXPECT_EQ(item.sha256, digestOf(part1 + part2));
    EXPECT_EQ(item.modifiedAt, host::iso8601::parse("2025-10-09T08:53:20Z"));
    EXPECT_EQ(item.notes, "Linux ext4 Deleted (Fragmented 2 Extents \u00B7 Backups \u00C7/ledger.xlsx)");

    medium.presentAsDevice(4096);  // inodes of 256 bytes lie inside 4 KiB sectors
    const Items fromDevice = scan(path.string());
    ASSERT_EQ(fromDevice.size(), 1u);
    // Offsets and digest must not depend on whether the source is read as a plain file or as a
    // device with large sectors.
    EXPECT_EQ(fromDevice[0].extents, item.extents);
    EXPECT_EQ(fromDevice[0].sha256, item.sha256);
}

TEST_F(Ext4ScanTest, FixtureSmallerThanOneBlockIsOneRun) {
    const std::string part1 = "first half ";
    const std::string part2 = "second half";
    const auto path =
        ext4::createSyntheticDeletedExt4Image(dir / "fixture.img", "Docs", "note.txt", bytesOf(part1), bytesOf(part2));
    const Items items = scan(path.string());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].byteOffset, 1'105'920u);
    EXPECT_EQ(items[0].byteLength, 22);
    // One complete run needs no extent list, because byteOffset and byteLength already describe
    // it.
    EXPECT_EQ(items[0].extents, std::nullopt);
    // The size reaches past part1 into the rest of its block, not into part2's block.
    EXPECT_EQ(items[0].sha256, digestOf(part1 + std::string(11, '\0')));
    EXPECT_EQ(items[0].notes, "Linux ext4 Deleted (ext4 Inode #13 \u00B7 Docs/note.txt)");

    // Without reading a directory, the sweep still finds the inode, nameless.
    const Items swept = scan(path.string(), 0);
    ASSERT_EQ(swept.size(), 1u);
    // A nameless item is named after its inode number, the same 13 that appears in the notes
    // above.
    EXPECT_EQ(swept[0].displayName, "ext4_inode_13.bin");
    EXPECT_EQ(swept[0].relativeOriginalPath, "ext4_inode_13.bin");
    EXPECT_EQ(swept[0].fileExtension, "bin");

    // The name length is a single byte in a directory record, so 255 is the longest name and 256
    // must be refused.
    EXPECT_THROW(ext4::createSyntheticDeletedExt4Image(dir / "long.img", "Docs", std::string(256, 'n'), {}, {}),
                 std::length_error);
}

// The live records form the chain 0, 12, 24, 124, 324, 364, each offset being the last one plus
// its record length, and 364 + 660 ends the block at 1,024. All other records lie in the slack
// between a live name's end and the next live record. "photos" needs 8 + 6 bytes, rounded up to
// 16, so its slack starts at 40.
TEST(Ext4DirectoryRecords, LiveEntriesAndDeletedNamesInTheSlack) {
    DirectoryBlock block(1024);
    block.record(0, 2, 12, ".", directoryType)
        .record(12, 2, 12, "..", directoryType)
        .record(24, 20, 100, "photos", directoryType)
        .record(40, 21, 24, "gone-dir", directoryType)  // in the slack of "photos"
        .record(64, 22, 20, "old.jpg")
        .record(124, 23, 200, "live.txt")
        .record(144, 5, 20, "reserved.txt")  // inode of the file system itself
        .record(164, 24, 16, "a/b")
        .record(184, 25, 16, "tab\there")
        .record(204, 26, 16, "..")
        .record(224, 27, 4, "short")  // record length below 8
        .record(324, 0, 40, "")       // a live record without inode still has slack
        .record(336, 28, 20, "\xC3\xA9t\xC3\xA9.md")
        .record(364, 29, 660, "last", 7)
        .record(380, 30, 0, "");  // ends nothing: it lies in the slack

    // Each callback adds its own prefix, so the comparison checks which callback got a record as
    // well as the order of the calls.
    std::vector<std::string> seen;
    ext4::parseDirectoryBlock(
        block.bytes, "home",
        [&](std::uint32_t inode, const std::string& path) { seen.push_back(fmt::format("dir {} {}", inode, path)); },
        [&](std::uint32_t inode, const std::string& name, const std::string& path) {
            seen.push_back(fmt::format("deleted {} {} {}", inode, name, path));
        },
        [&](std::uint32_t inode, const std::string& name, const std::string& path) {
            seen.push_back(fmt::format("file {} {} {}", inode, name, path));
        });
    // Results follow block order, with slack entries right after the live record that holds them.
    // A deleted directory goes to the same callback as a live one, and a live record of type 7 is
    // handed over as a file.
    EXPECT_EQ(seen, (std::vector<std::string>{"dir 20 home/photos", "dir 21 home/gone-dir",
                                              "deleted 22 old.jpg home/old.jpg", "file 23 live.txt home/live.txt",
                                              "deleted 28 \u00E9t\u00E9.md home/\u00E9t\u00E9.md",
                                              "file 29 last home/last"}));

    // A record length below 8 or past the end of the data ends the walk.
    seen.clear();
    DirectoryBlock broken(64);
    broken.record(0, 40, 12, "a").record(12, 41, 4, "b").record(16, 42, 12, "c");
    // Serves as both the deleted and the live callback, so a record reported either way shows up
    // in the list.
    const auto count = [&](std::uint32_t inode, const std::string&, const std::string&) {
        seen.push_back(std::to_string(inode));
    };
    ext4::parseDirectoryBlock(broken.bytes, "", {}, count, count);
    DirectoryBlock overlong(64);
    // The second record would end at 12 + 60 = 72, past the 64 bytes, so inode 44 must not be
    // reported.
    overlong.record(0, 43, 12, "d").record(12, 44, 60, "e");
    ext4::parseDirectoryBlock(overlong.bytes, "", {}, count, count);
    EXPECT_EQ(seen, (std::vector<std::string>{"40", "43"}));
}

// Only "live.txt" and the nameless record at 324 are live after the dot entries; the names from 40
// to 180 lie in the slack of "live.txt", which reaches from 24 to 324. Inodes 22, 24, 25 and 26
// must be turned down by the walk and by the sweep alike, as the expected list is complete.
TEST_F(Ext4ScanTest, DeletedNamesLeadToTheirInodesOnce) {
    Ext4Volume volume;
    const std::string report = patternText(2500, 'r');
    const std::uint32_t reportBlock = volume.deletedFile(20, report);
    volume.deletedFile(21, "nested");
    volume.inode(22, InodeImage(5, extentNode({{1, reportBlock}})).undeleted().linked());  // live
    volume.deletedFile(23, "twice");
    volume.inode(24, InodeImage(5, extentNode({{1, reportBlock}})).withMode(0xA1FF));  // a symbolic link
    volume.inode(25, InodeImage(0, extentNode({{1, reportBlock}})));                   // empty
    volume.inode(26, InodeImage(5, extentNode({{1, reportBlock}}, 1)));                // an index node
    DirectoryBlock root(1024);
    root.record(0, 2, 12, ".", directoryType)
        .record(12, 2, 12, "..", directoryType)
        .record(24, 22, 300, "live.txt")
        .record(40, 20, 20, "report.pdf")
        .record(60, 22, 20, "alias.txt")  // the live file's inode
        .record(80, 23, 20, "first.txt")
        .record(100, 23, 20, "second.txt")  // the same inode again
        .record(120, 24, 20, "link")
        .record(140, 25, 20, "empty")
        .record(160, 26, 20, "deep.bin")
        .record(180, 12, 20, "Old Folder", directoryType)
        .record(324, 0, 700, "");
    volume.directory(2, root);
    DirectoryBlock oldFolder(1024);
    // The folder's name is deleted in the root, but its inode and block are intact, so the walk
    // can enter it. The ".." record spans the rest of the block and has "n.txt" in its slack.
    oldFolder.record(0, 12, 12, ".", directoryType)
        .record(12, 2, 1012, "..", directoryType)
        .record(24, 21, 20, "n.txt");
    volume.directory(12, oldFolder);

    const Items items = scan(volume.bytes);
    // Inode 23 keeps the first name found for it, and the sweep does not report inodes 20, 21 and
    // 23 again.
    EXPECT_EQ(paths(items), (std::vector<std::string>{"report.pdf", "first.txt", "Old Folder/n.txt"}));
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].byteOffset, Ext4Volume::blockOffset(reportBlock));
    EXPECT_EQ(items[0].byteLength, 2500);
    EXPECT_EQ(items[0].extents, std::nullopt);
    EXPECT_EQ(items[0].sha256, digestOf(report));
    // This is the inode's deletion time of 1,700,000,000 seconds, not its modification time.
    EXPECT_EQ(items[0].modifiedAt, host::iso8601::parse("2023-11-14T22:13:20Z"));
    EXPECT_EQ(items[0].notes, "Linux ext4 Deleted (ext4 Inode #20 \u00B7 report.pdf)");
}

// Each case is scanned with no directories allowed, so the sweep alone leads to inode 12 and the
// case depends on nothing but its block field, size and flags.
TEST_F(Ext4ScanTest, ContentFromExtentsAndBlockPointers) {
    struct Case {
        const char* what;
        InodeImage inode;
        std::vector<FileByteExtent> extents;  // empty: no item
        RescueIntegrity integrity;
    };
    const auto at = [](std::uint32_t block) { return Ext4Volume::blockOffset(block); };
    const std::uint32_t d = 200;  // data blocks used below lie from here on
    std::vector<FileByteExtent> twelveBlocks;
    // Neighbouring blocks reached through pointers are expected as separate extents, not merged
    // into one.
    for (std::uint32_t block = d; block < d + 12; ++block) twelveBlocks.emplace_back(at(block), 1024, false);
    // Zero pointers are skipped, not read as holes: pointers 200, 0, 205 and a size of 1,500 give
    // 1,024 bytes from block 200 and 476 from block 205. Where fewer bytes are reached than the
    // size asks for, as with 12,288 of 20,000, the item is partial. Cases without extents also
    // leave integrity empty, since it is not compared.
    const Case cases[] = {
        {"uninitialised extent of 2 blocks",
         InodeImage(2048, extentNode({{32'770, d}})),
         {{at(d), 2048, false}},
         RescueIntegrity::excellent},
        {"extent cut to the size",
         InodeImage(1500, extentNode({{4, d}})),
         {{at(d), 1500, false}},
         RescueIntegrity::excellent},
        {"extents flag without the magic",
         InodeImage(1500, blockPointers({d, 0, d + 5})),
         {{at(d), 1024, false}, {at(d + 5), 476, false}},
         RescueIntegrity::excellent},
        {"block pointers without the flag",
         InodeImage(1024, blockPointers({0, d + 1}), 0),
         {{at(d + 1), 1024, false}},
         RescueIntegrity::excellent},
        // Twelve direct blocks reach 12 KiB; the rest of the file is not taken from what follows.
        {"block-mapped file beyond twelve blocks",
         InodeImage(20'000,
                   blockPointers({d, d + 1, d + 2, d + 3, d + 4, d + 5, d + 6, d + 7, d + 8, d + 9, d + 10, d + 11}),
                   0),
         twelveBlocks, RescueIntegrity::partial},
        {"second extent past the end of the source",
         InodeImage(3000, extentNode({{1, d}, {2, 100'000}})),
         {{at(d), 1024, false}},
         RescueIntegrity::partial},
        {"every extent past the end", InodeImage(3000, extentNode({{1, 100'000}})), {}, {}},
        {"extent tree of depth 1", InodeImage(3000, extentNode({{1, d}}, 1)), {}, {}},
        {"start block 0", InodeImage(3000, extentNode({{1, 0}})), {}, {}},
        {"size with its top bit set", InodeImage(std::uint64_t{1} << 63, extentNode({{1, d}})), {}, {}},
    };
    for (const auto& c : cases) {
        Ext4Volume volume;
        // The superblock still counts 88 blocks, yet blocks 200 to 211 must be read. What makes an
        // extent unreachable in these cases is the length of the image, as with block 100,000.
        volume.bytes.resize(at(d + 12), 0);
        for (std::uint32_t block = d; block < d + 12; ++block) {
            // Each block is filled with its own number, 200 to 211, so the digest shows whether
            // the right blocks were read in the right order.
            std::fill_n(volume.bytes.begin() + static_cast<std::ptrdiff_t>(at(block)), 1024,
                        static_cast<std::uint8_t>(block));
        }
        volume.inode(12, c.inode);
        const Items items = scan(volume.bytes, 0);
        if (c.extents.empty()) {
            EXPECT_TRUE(items.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(items.size(), 1u) << c.what;
        const bool oneCompleteRun = c.extents.size() == 1 && c.integrity == RescueIntegrity::excellent;
        EXPECT_EQ(items[0].extents, oneCompleteRun ? std::nullopt : std::optional(c.extents)) << c.what;
        EXPECT_EQ(items[0].byteOffset, c.extents[0].offset) << c.what;
        // The length stays the inode's full size even for a partial item; only the extents and the
        // digest are limited to what could be read.
        EXPECT_EQ(items[0].byteLength, static_cast<std::int64_t>(c.inode.size)) << c.what;
        EXPECT_EQ(items[0].integrity, c.integrity) << c.what;
        std::string covered;
        for (const auto& extent : c.extents) {
            covered.append(reinterpret_cast<const char*>(volume.bytes.data() + extent.offset),
                           static_cast<std::size_t>(extent.length));
        }
        EXPECT_EQ(items[0].sha256, digestOf(covered)) << c.what;
    }
}

TEST_F(Ext4ScanTest, SweepCoversTheFirstInodesOfUnlinkedOrDeletedFiles) {
    struct Case {
        std::uint32_t inodesPerGroup;
        std::uint32_t groups;
        std::vector<std::string> found;
    };
    // Inode 257 exists in the second volume but is not expected, so the sweep ends at 256. The
    // third volume has 16 inodes, and finding number 12 there requires the second group's
    // descriptor; 13 and 14 carry the same marks as before but are not expected, so the range does
    // not follow the total.
    const Case cases[] = {
        {64, 1, {"ext4_inode_12.bin", "ext4_inode_13.bin", "ext4_inode_14.bin", "ext4_inode_64.bin"}},
        {1024,
         1,
         {"ext4_inode_12.bin", "ext4_inode_13.bin", "ext4_inode_14.bin", "ext4_inode_64.bin", "ext4_inode_256.bin"}},
        {8, 2, {"ext4_inode_12.bin"}},
    };
    for (const auto& c : cases) {
        Ext4Volume volume(c.inodesPerGroup, c.groups);
        const std::uint32_t block = volume.data("content");
        for (const std::uint32_t n : {12u, 13u, 14u, 15u, 64u, 256u, 257u}) {
            // A number beyond the volume has no slot in an inode table and would be written over
            // other blocks.
            if (n > c.inodesPerGroup * c.groups) continue;
            const InodeImage deleted(7, extentNode({{1, block}}));
            if (n == 13) {
                // No links or a deletion time is enough alone to count as deleted; only inode 15
                // shows neither sign.
                volume.inode(n, deleted.undeleted());  // no links left
            } else if (n == 14) {
                volume.inode(n, deleted.linked());  // a deletion time despite a link
            } else if (n == 15) {
                volume.inode(n, deleted.undeleted().linked());  // live
            } else {
                volume.inode(n, deleted);
            }
        }
        const Items items = scan(volume.bytes, 0);
        EXPECT_EQ(paths(items), c.found) << c.inodesPerGroup;
    }
}

TEST_F(Ext4ScanTest, CancellationDuringTheWalkYieldsNothingAndDuringCandidatesSkipsTheSweep) {
    Ext4Volume volume;
    volume.deletedFile(20, "one");
    volume.deletedFile(21, "two");
    volume.deletedFile(13, "swept");
    DirectoryBlock root(1024);
    root.record(0, 2, 12, ".", directoryType)
        .record(12, 2, 1012, "..", directoryType)
        .record(24, 20, 20, "one.txt")
        .record(44, 21, 20, "two.txt");
    volume.directory(2, root);
    const std::string path = write(volume.bytes);

    // Sets the baseline for the two cancelled scans: named files come first, and the sweep adds
    // inode 13 last.
    EXPECT_EQ(paths(scan(path)), (std::vector<std::string>{"one.txt", "two.txt", "ext4_inode_13.bin"}));

    int polls = 0;  // answered no before the volume and the root directory, yes from then on
    EXPECT_TRUE(scan(path, 1000, [&] { return ++polls > 2; }).empty());

    std::size_t delivered = 0;
    // Calls the scanner directly because cancellation here depends on the number of items
    // delivered. The answer turns to yes after "one.txt", which is kept, while "two.txt" and the
    // swept inode 13 must not follow.
    const Items items = ext4::scanDeletedFiles(
        path, std::nullopt, std::nullopt, 1000, [&] { return delivered >= 1; },
        [&](const RecoverableFileItem&) { ++delivered; });
    EXPECT_EQ(paths(items), std::vector<std::string>{"one.txt"});
}

TEST(Ext4Superblock, AcceptsExt2To4AndRejectsEverythingElse) {
    Image valid(1024, 0);
    le::writeUInt32LE(valid, 0, 2048);
    le::writeUInt32LE(valid, 4, 0x1000);
    // The block size is 1,024 shifted left by this value, so 6 gives 65,536, the largest size
    // accepted here; the case with 7 below must fail.
    le::writeUInt32LE(valid, 24, 6);
    le::writeUInt32LE(valid, 32, 0x100);
    le::writeUInt32LE(valid, 40, 128);
    le::writeUInt16LE(valid, 56, 0xEF53);
    le::writeUInt32LE(valid, 76, 1);
    le::writeUInt16LE(valid, 88, 4096);
    // 0x40 is the extents feature and 0x80 the 64-bit one. The latter makes the high block count
    // at 336 and the descriptor size at 254 count.
    le::writeUInt32LE(valid, 96, 0xC0);
    // The name field is 16 bytes long, so the last three characters fall outside it. The name ends
    // at the zero byte and loses the surrounding white space.
    std::ranges::copy(std::string_view(" Archive 2024\n\0junk", 19), valid.begin() + 120);
    le::writeUInt16LE(valid, 254, 64);
    le::writeUInt32LE(valid, 336, 1);
    const auto superblock = ext4::parseSuperblock(valid);
    ASSERT_TRUE(superblock);
    EXPECT_EQ(*superblock,
              (pelorin::Ext4Superblock{2048, 0x1'0000'1000, 65'536, 0x100, 128, 4096, 64, true, true, "Archive 2024"}));
    // 0x1'0000'1000 blocks in groups of 0x100 would make 16,777,232 groups.
    EXPECT_EQ(superblock->groupCount(), 1024u);  // capped

    Image narrow = valid;
    le::writeUInt16LE(narrow, 254, 32);
    le::writeUInt32LE(narrow, 96, 0x80);
    // A name that cannot be decoded becomes empty, but the superblock is still accepted.
    narrow[124] = 0xFF;  // not UTF-8
    const auto narrowBlock = ext4::parseSuperblock(narrow);
    ASSERT_TRUE(narrowBlock);
    EXPECT_EQ(narrowBlock->descSize, 32);
    EXPECT_FALSE(narrowBlock->usesExtents);
    EXPECT_EQ(narrowBlock->volumeName, "");

    Image classic = valid;
    le::writeUInt32LE(classic, 76, 0);  // revision 0: 128-byte inodes whatever the field says
    le::writeUInt32LE(classic, 96, 0);  // not 64-bit: the high block count is not read
    const auto classicBlock = ext4::parseSuperblock(classic);
    ASSERT_TRUE(classicBlock);
    EXPECT_EQ(classicBlock->inodeSize, 128);
    EXPECT_EQ(classicBlock->totalBlocks, 0x1000u);
    // The descriptor size field still holds 64, but it does not count without the 64-bit feature.
    EXPECT_EQ(classicBlock->descSize, 32);
    EXPECT_EQ(classicBlock->groupCount(), 16u);

    struct Case {
        const char* what;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    };
    // Each case patches one field of the valid superblock, so a rejection can only come from that
    // field. Values are little-endian: 0x00, 0x20 is 8,192, while the 4,096 in the valid block is
    // accepted.
    const Case cases[] = {
        {"log block size 7", 24, {7}},
        {"64-byte inodes", 88, {64, 0}},
        {"8 KiB inodes", 88, {0x00, 0x20}},
        {"another magic", 56, {0x53, 0xEE}},
        {"no inodes", 0, {0, 0, 0, 0}},
        {"no blocks", 4, {0, 0, 0, 0}},
        {"no blocks per group", 32, {0, 0, 0, 0}},
        {"no inodes per group", 40, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Image damaged = valid;
        std::ranges::copy(c.bytes, damaged.begin() + static_cast<std::ptrdiff_t>(c.at));
        EXPECT_EQ(ext4::parseSuperblock(damaged), std::nullopt) << c.what;
    }
    // One byte less than a full superblock is refused, although the bytes that are present are
    // valid.
    EXPECT_EQ(ext4::parseSuperblock(std::span(valid).first(1023)), std::nullopt);
}

// Needs mke2fs and debugfs on the machine that runs it. It checks the scanner against a layout
// that the builders above did not produce, so a mistaken offset shared by builders and scanner
// would show up here.
TEST_F(Ext4ScanTest, FileRemovedFromARealExt4VolumeIsFoundWithItsNameSizeAndContent) {
    const std::string payload = patternText(10'000, 'E');
    testsupport::writeFile(dir / "payload.bin", payload);
    testsupport::writeFile(dir / "keep.txt", "still here");
    // debugfs runs these commands in order. "keep.txt" stays in the same directory as the removed
    // file, so the single expected item also proves that a live neighbour is not reported.
    testsupport::writeFile(dir / "commands", fmt::format("mkdir Reports\ncd Reports\nwrite {} annual.pdf\n"
                                                         "write {} keep.txt\nrm annual.pdf\n",
                                                         (dir / "payload.bin").string(), (dir / "keep.txt").string()));
    const std::string image = (dir / "real.img").string();
    // The wrapper ends the test when a tool fails fatally; without it the scan would go on with an
    // incomplete image.
    ASSERT_NO_FATAL_FAILURE(scansupport::runTool("mke2fs", {"-q", "-F", "-t", "ext4", "-L", "Archive", image, "8M"}));
    ASSERT_NO_FATAL_FAILURE(scansupport::runTool("debugfs", {"-w", "-f", (dir / "commands").string(), image}));

    const Items items = scan(image);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].displayName, "annual.pdf");
    EXPECT_EQ(items[0].relativeOriginalPath, "Reports/annual.pdf");
    EXPECT_EQ(items[0].byteLength, 10'000);
    EXPECT_EQ(items[0].integrity, RescueIntegrity::excellent);
    EXPECT_EQ(items[0].sha256, digestOf(payload));
}

}  // namespace
