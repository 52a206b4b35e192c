/*
 * Builds small NTFS images, scans them for deleted files and compares the items with expected
 * names, paths, offsets and digests. The attribute builders return byte vectors, NtfsVolume packs
 * them into MFT records behind a boot sector, and the fixture's scan writes the image to a
 * temporary file and runs scanDeletedFiles on it. Reads pass through a simulated medium, which has
 * to be told to act as a device before the scan concerned. Other tests call the fixup, path and
 * boot sector functions directly, and the last one takes its volume from mkntfs and ntfscp.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HostPlatform/Iso8601.hpp"
#include "PelorinCore/Engine/LittleEndianWriter.hpp"
#include "PelorinCore/Engine/NTFSDeletedEntryScanner.hpp"
#include "PelorinCore/Engine/SimulatedRawMedium.hpp"
#include "PelorinCoreTests/Support/DeletedEntryScanSupport.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace ntfs = pelorin::NTFSDeletedEntryScanner;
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

// Bits of the flags word at offset 22 of a record. A deleted file has neither; a deleted folder
// keeps the directory bit but has lost the in-use bit.
constexpr std::uint16_t inUse = 0x01;
constexpr std::uint16_t directory = 0x02;
// Name space codes, stored right after the name length. They decide which of a record's names is
// used: the first that is not DOS, or the DOS name if there is no other.
constexpr std::uint8_t posix = 0;
constexpr std::uint8_t win32 = 1;
constexpr std::uint8_t dos = 2;

// Rounds up, since attributes take multiples of 8 bytes: 106 becomes 113 / 8 * 8 = 112, and 112
// stays 112.
std::size_t roundedTo8(std::size_t length) { return (length + 7) / 8 * 8; }

// The FILETIME of a point given in Unix seconds.
std::uint64_t fileTime(std::uint64_t unixSeconds) { return unixSeconds * 10'000'000 + 116'444'736'000'000'000; }

// Builds a resident attribute of type 0x30: a 24-byte header, 66 fixed bytes and the name in
// UTF-16. Eight units need 24 + 66 + 16 = 106 bytes, padded to 112. A name may have at most 255
// units, because its length is stored in one byte.
Image fileNameAttr(std::u16string_view name, std::uint64_t parent, std::uint8_t nameSpace = win32,
                   std::uint64_t modified = 0) {
    Image attribute(roundedTo8(24 + 66 + 2 * name.size()), 0);
    le::writeUInt32LE(attribute, 0, 0x30);
    le::writeUInt32LE(attribute, 4, static_cast<std::uint32_t>(attribute.size()));
    // The value length leaves out the padding that the attribute length includes: for eight units,
    // 66 + 16 = 82 against 112.
    le::writeUInt32LE(attribute, 16, static_cast<std::uint32_t>(66 + 2 * name.size()));
    le::writeUInt16LE(attribute, 20, 24);
    // The parent's record number has the low 48 bits to itself, so the expected paths come out
    // only if the scan masks off the rest.
    le::writeUInt64LE(attribute, 24, parent | std::uint64_t{3} << 48);  // a sequence number in the top bits
    le::writeUInt64LE(attribute, 24 + 16, modified);
    attribute[24 + 64] = static_cast<std::uint8_t>(name.size());
    attribute[24 + 65] = nameSpace;
    for (std::size_t i = 0; i < name.size(); ++i) le::writeUInt16LE(attribute, 24 + 66 + 2 * i, name[i]);
    return attribute;
}

// Builds a resident attribute of type 0x80 whose payload starts 24 bytes in. The stored value
// length is exact, so the padding zeros do not become part of the file's content.
Image residentData(std::string_view payload) {
    Image attribute(roundedTo8(24 + payload.size()), 0);
    le::writeUInt32LE(attribute, 0, 0x80);
    le::writeUInt32LE(attribute, 4, static_cast<std::uint32_t>(attribute.size()));
    le::writeUInt32LE(attribute, 16, static_cast<std::uint32_t>(payload.size()));
    le::writeUInt16LE(attribute, 20, 24);
    std::ranges::copy(payload, attribute.begin() + 24);
    return attribute;
}

// Builds a non-resident attribute of type 0x80: a 64-byte header, then the run list. The allocated
// size at 40 and the initialised size at 56 stay zero, so the length expected of an item rests on
// realSize and the runs.
Image nonResidentData(std::vector<std::uint8_t> runs, std::uint64_t realSize) {
    Image attribute(roundedTo8(64 + runs.size()), 0);
    le::writeUInt32LE(attribute, 0, 0x80);
    le::writeUInt32LE(attribute, 4, static_cast<std::uint32_t>(attribute.size()));
    attribute[8] = 1;
    le::writeUInt16LE(attribute, 32, 64);
    le::writeUInt64LE(attribute, 48, realSize);
    // Zeros left over from the rounding may follow the runs and then end the list. A list whose
    // length is a multiple of 8 gets no such padding.
    std::ranges::copy(runs, attribute.begin() + 64);
    return attribute;
}

// An NTFS volume at offset 0 with 512-byte clusters and 1,024-byte records: the MFT in cluster 8,
// file content from cluster 400 on.
class NtfsVolume {
public:
    static constexpr std::size_t clusterSize = 512;
    static constexpr std::size_t recordSize = 1024;
    // The space from cluster 8 up to here holds (400 - 8) * 512 / 1024 = 196 records, so indexes
    // up to 195 stay clear of file content.
    static constexpr std::size_t firstDataCluster = 400;

    // Allocates 464 zeroed clusters, the last 64 for content, and fills in the boot sector alone:
    // sector size at 11, sectors per cluster at 13, the MFT's cluster at 48. A record that is not
    // written later has no FILE signature.
    NtfsVolume() : bytes(clusterOffset(firstDataCluster + 64), 0) {
        std::ranges::copy(std::string_view("NTFS    "), bytes.begin() + 3);
        le::writeUInt16LE(bytes, 11, 512);
        bytes[13] = 1;
        le::writeUInt64LE(bytes, 48, 8);
        // A negative value gives the record size as a power of two: 0xF6 is -10 as a signed byte,
        // so 2^10 = 1,024 bytes, which has to match recordSize.
        bytes[64] = 0xF6;
        bytes[510] = 0x55;
        bytes[511] = 0xAA;
    }

    static std::size_t clusterOffset(std::size_t cluster) { return cluster * clusterSize; }
    // Record 20, for example, lies at 8 * 512 + 20 * 1024 = 24,576.
    static std::size_t recordOffset(std::uint64_t index) { return clusterOffset(8) + index * recordSize; }

    // With `protectedSectors`, the update sequence stands in for the last two bytes of that many
    // sectors, as on a real volume.
    void record(std::uint64_t index, std::uint16_t flags, const std::vector<Image>& attributes,
                std::size_t protectedSectors = 0) {
        const auto record = std::span(bytes).subspan(recordOffset(index), recordSize);
        std::ranges::copy(std::string_view("FILE"), record.begin());
        le::writeUInt16LE(record, 4, 48);
        // The count includes the sequence number itself, so 0 protected sectors are stored as 1,
        // which leaves a fixup nothing to restore.
        le::writeUInt16LE(record, 6, static_cast<std::uint16_t>(protectedSectors + 1));
        le::writeUInt16LE(record, 20, 56);
        le::writeUInt16LE(record, 22, flags);
        std::size_t at = 56;
        // The attributes lie back to back and may take up 1024 - 56 - 4 = 964 bytes together; the
        // rest is the header before them and the end mark after them.
        for (const Image& attribute : attributes) {
            std::ranges::copy(attribute, record.begin() + static_cast<std::ptrdiff_t>(at));
            at += attribute.size();
        }
        le::writeUInt32LE(record, at, 0xFFFFFFFF);
        le::writeUInt16LE(record, 48, 0x0707);
        // Has to run after the attributes are in place, because it saves what they put at the end
        // of a sector. For the first sector, bytes 510 and 511 are copied to 50 and then replaced
        // by 0x0707. A record has two sectors, so 2 is the highest useful count.
        for (std::size_t i = 1; i <= protectedSectors; ++i) {
            std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(512 * i - 2), 2, record.begin() + 48 + 2 * i);
            le::writeUInt16LE(record, 512 * i - 2, 0x0707);
        }
    }

    // The text may run on into following clusters but has to end inside the image.
    void content(std::size_t cluster, std::string_view text) {
        std::ranges::copy(text, bytes.begin() + static_cast<std::ptrdiff_t>(clusterOffset(cluster)));
    }

    Image bytes;
};

// GoogleTest makes a new fixture for each test, so a device setting made in one test does not
// reach the next.
class NTFSScanTest : public ::testing::Test {
protected:
    // The file name is fixed, so a test that scans several images has one of them on disk at a
    // time.
    std::string write(const Image& image) {
        const auto path = dir / "volume.img";
        scansupport::writeImage(path, image);
        return path.string();
    }

    // Scans and checks that the callback saw exactly the items returned, in order.
    Items scan(
        const std::string& path, std::int64_t maxRecords = 1000,
        const std::function<bool()>& cancel = [] { return false; }) {
        Items delivered;
        Items items = ntfs::scanDeletedFiles(path, std::nullopt, std::nullopt, maxRecords, cancel,
                                             [&](const RecoverableFileItem& item) { delivered.push_back(item); });
        EXPECT_EQ(items, delivered);
        return items;
    }
    Items scan(const Image& image, std::int64_t maxRecords = 1000) { return scan(write(image), maxRecords); }

    testsupport::TempDir dir{"pelorin-ntfs"};
    pelorin::SimulatedRawMedium medium;
    // Declared after the medium it refers to, so that it is destroyed before it.
    pelorin::ScopedRawReadSeam seam{medium};
};

TEST_F(NTFSScanTest, PlainFixtureYieldsTheClusterFileAndTheResidentFile) {
    const std::string payload = patternText(3000, 'p');
    const std::string resident = "a small note kept inside its record";
    const auto path = ntfs::createSyntheticDeletedNTFSImage(dir / "x/plain.img", "Contracts", "Vertrag \u00DC.pdf",
                                                            bytesOf(payload), "note.txt", bytesOf(resident));
    EXPECT_EQ(std::filesystem::file_size(path), 1'130'496u);

    const Items items = scan(path.string());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].displayName, "Vertrag \u00DC.pdf");
    EXPECT_EQ(items[0].relativeOriginalPath, "Contracts/Vertrag \u00DC.pdf");
    EXPECT_EQ(items[0].fileExtension, "pdf");
    // The content starts on a 4,096-byte boundary: 268 * 4096 = 1,097,728.
    EXPECT_EQ(items[0].byteOffset, 1'097'728u);
    EXPECT_EQ(items[0].byteLength, 3000);
    // Offset and length fully describe a single stored run, so no extents are given.
    EXPECT_EQ(items[0].extents, std::nullopt);
    EXPECT_EQ(items[0].integrity, RescueIntegrity::excellent);
    EXPECT_EQ(items[0].sha256, digestOf(payload));
    EXPECT_EQ(items[0].modifiedAt, std::nullopt);
    EXPECT_EQ(items[0].notes, "NTFS Deleted $MFT #9 (Cluster Data Run \u00B7 Contracts/Vertrag \u00DC.pdf)");

    EXPECT_EQ(items[1].displayName, "note.txt");
    EXPECT_EQ(items[1].relativeOriginalPath, "Contracts/note.txt");
    // Record 10 starts at 1,075,200. Its header takes 56 bytes, the name attribute 112 for eight
    // units and the data header 24, so the content starts at 1,075,392.
    EXPECT_EQ(items[1].byteOffset, 1'075'200u + 56 + roundedTo8(90 + 2 * 8) + 24);
    EXPECT_EQ(items[1].byteLength, static_cast<std::int64_t>(resident.size()));
    EXPECT_EQ(items[1].extents, std::nullopt);
    EXPECT_EQ(items[1].sha256, digestOf(resident));
    EXPECT_EQ(items[1].notes, "NTFS Deleted $MFT #10 (Resident $MFT \u00B7 Contracts/note.txt)");

    // The limit counts records from 0: 10 covers #0 to #9 and leaves out the note in #10.
    EXPECT_EQ(paths(scan(path.string(), 10)), std::vector<std::string>{"Contracts/Vertrag \u00DC.pdf"});

    // Read from a disk of 4 KiB sectors, where the record holding the resident data is not aligned.
    medium.presentAsDevice(4096);
    // 1,075,200 is 262.5 times 4,096. The offset reported must still be that of the content, not
    // that of a sector start.
    const Items fromDevice = scan(path.string());
    ASSERT_EQ(fromDevice.size(), 2u);
    EXPECT_EQ(fromDevice[1].byteOffset, items[1].byteOffset);
    EXPECT_EQ(fromDevice[1].sha256, digestOf(resident));
}

TEST_F(NTFSScanTest, PlainFixtureWithDefaultPayloads) {
    const auto path = ntfs::createSyntheticDeletedNTFSImage(dir / "plain.img", "Contracts", "Invoice.pdf", "Q.txt");
    const Items items = scan(path.string());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].sha256, digestOf("%PDF-1.4\nPelorin NTFS MFT Recovery Verified!\n%%EOF"));
    EXPECT_EQ(items[1].sha256, digestOf("Tiny resident NTFS MFT file recovered!"));

    // The length of a name is stored in one byte, so 256 units are one too many.
    EXPECT_THROW(ntfs::createSyntheticDeletedNTFSImage(dir / "long.img", "C", std::string(256, 'n'), "Q.txt"),
                 std::length_error);
    // 2,000 bytes are too many for a payload that has to fit inside its record, so the builder
    // throws.
    EXPECT_THROW(ntfs::createSyntheticDeletedNTFSImage(dir / "big.img", "C", "a.pdf", {}, "Q.txt",
                                                       bytesOf(std::string(2000, 'r'))),
                 std::length_error);
}

// The two runs start 16,384 bytes apart and the first holds 4,096, so 12,288 bytes of filler lie
// between them. Hashing 5,330 bytes straight on from the first offset would give a different
// digest.
TEST_F(NTFSScanTest, FragmentedFixtureIsHashedOverItsRunsWithoutTheFiller) {
    const std::string first = patternText(4096, 'f');
    const std::string second = patternText(1234, 'S');
    const auto path = ntfs::createSyntheticFragmentedNTFSImage(dir / "frag.img", "Media", "clip.mov", bytesOf(first),
                                                               bytesOf(second));
    EXPECT_EQ(std::filesystem::file_size(path), 1'146'880u);
    Items items = scan(path.string());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].byteOffset, 1'097'728u);
    EXPECT_EQ(items[0].byteLength, 4096 + 1234);
    // The last extent ends with the file, not with its run: 5,330 - 4,096 = 1,234 bytes.
    EXPECT_EQ(items[0].extents, (std::vector<FileByteExtent>{{1'097'728, 4096, false}, {1'114'112, 1234, false}}));
    EXPECT_EQ(items[0].sha256, digestOf(first + second));
    EXPECT_EQ(items[0].category, pelorin::RescueFileCategory::video);
    EXPECT_EQ(items[0].notes, "NTFS Deleted $MFT #9 (Fragmented 2 Data Runs \u00B7 Media/clip.mov)");

    // Both pieces fit the first run: the second run is never reached.
    ntfs::createSyntheticFragmentedNTFSImage(path, "Media", "clip.mov", bytesOf("head "), bytesOf("tail"));
    items = scan(path.string());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].byteOffset, 1'097'728u);
    EXPECT_EQ(items[0].byteLength, 9);
    EXPECT_EQ(items[0].extents, std::nullopt);
    // Of the nine bytes, five are the first piece and four are the zeros behind it in the first
    // run. The second piece lies in the second run, so it is not part of the content read.
    EXPECT_EQ(items[0].sha256, digestOf(std::string("head ") + std::string(4, '\0')));
    EXPECT_EQ(items[0].notes, "NTFS Deleted $MFT #9 (Cluster Data Run \u00B7 Media/clip.mov)");
}

// Puts one case for each rule into a single volume, so that the order is checked as well: items
// are expected in the order of their records, whatever folder they belong to.
TEST_F(NTFSScanTest, WhichRecordsBecomeItemsAndUnderWhichNamesAndPaths) {
    NtfsVolume volume;
    const std::uint64_t stamp = 1'704'164'645;  // 2024-01-02T03:04:05Z
    volume.record(5, inUse | directory, {fileNameAttr(u".", 5)});
    // Not in use, yet expected in the path of record 30, which climbs from 21 to 20 and ends at
    // the root, record 5. The folder gives no item of its own.
    volume.record(20, directory, {fileNameAttr(u"Deleted Folder", 5)});
    volume.record(21, inUse | directory, {fileNameAttr(u"Inner", 20)});
    // The DOS name comes first and still has to lose to the Win32 name, which also supplies the
    // modification time.
    volume.record(30, 0,
                  {fileNameAttr(u"LONGNA~1.TXT", 21, dos), fileNameAttr(u"Long name.txt", 21, win32, fileTime(stamp)),
                   residentData("long")});
    volume.record(31, 0,
                  {fileNameAttr(u"first.txt", 5, posix), fileNameAttr(u"second.txt", 5, win32), residentData("p")});
    volume.record(32, 0, {fileNameAttr(u"ONLY~1.TXT", 5, dos), residentData("dos")});
    volume.record(33, 0, {fileNameAttr(u"orphan.txt", 77), residentData("o")});  // its folder is unknown
    volume.record(34, inUse, {fileNameAttr(u"live.txt", 5), residentData("live")});
    volume.record(35, 0, {fileNameAttr(u"$Secret", 5), residentData("system")});
    // An item needs both a name and a data attribute, so neither this record nor the next one
    // gives any.
    volume.record(36, 0, {fileNameAttr(u"no-data.txt", 5)});
    volume.record(37, 0, {residentData("no name")});
    // The time is 1 January 2100. The item is kept, but its modification time is dropped.
    volume.record(38, 0, {fileNameAttr(u"future.txt", 5, win32, fileTime(4'102'444'800)), residentData("f")});
    volume.record(39, 0, {fileNameAttr(u"before-folder.txt", 40), residentData("b")});
    // Because a folder may come after its files, a path can be resolved only when the walk has
    // passed the folder's record.
    volume.record(40, inUse | directory, {fileNameAttr(u"Later Folder", 5)});  // after the file that names it

    const Items items = scan(volume.bytes);
    EXPECT_EQ(paths(items), (std::vector<std::string>{"Deleted Folder/Inner/Long name.txt", "first.txt", "ONLY~1.TXT",
                                                      "orphan.txt", "future.txt", "Later Folder/before-folder.txt"}));
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].modifiedAt, host::iso8601::parse("2024-01-02T03:04:05Z"));
    EXPECT_EQ(items[0].sha256, digestOf("long"));
    EXPECT_EQ(items[4].modifiedAt, std::nullopt);
}

// Stores one run list per case and compares the extents that come out. In a run list, the low half
// of a run's first byte is the size of its length field and the high half that of its cluster
// delta; a run without a delta is a hole.
TEST_F(NTFSScanTest, DataRunsSparseShortAndMalformed) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> runs;
        // Caps the extents: with 1,500 bytes and a hole of 1,024 at the start, the run after it
        // counts for 476. If the runs hold less than this, the item is only as long as the runs.
        std::uint64_t realSize;
        std::vector<FileByteExtent> extents;  // empty: no item
    };
    const auto at = [](std::size_t cluster) { return static_cast<std::uint64_t>(NtfsVolume::clusterOffset(cluster)); };
    // Clusters 400 to 463 exist; deltas are from the previous run's cluster.
    const Case cases[] = {
        {"sparse first run",
         {0x01, 0x02, 0x21, 0x01, 0x90, 0x01, 0x00},
         1500,
         {{0, 1024, true}, {at(400), 476, false}}},
        {"negative delta",
         {0x21, 0x01, 0xA0, 0x01, 0x11, 0x01, 0xF6, 0x00},
         1024,
         {{at(416), 512, false}, {at(406), 512, false}}},
        {"runs shorter than the real size", {0x21, 0x01, 0x90, 0x01, 0x00}, 5000, {{at(400), 512, false}}},
        {"second run past the end of the source",
         {0x21, 0x01, 0x90, 0x01, 0x21, 0x01, 0x00, 0x10, 0x00},
         1024,
         {{at(400), 512, false}}},
        {"run before cluster 1", {0x11, 0x01, 0x00}, 512, {}},
        {"length field of 9 bytes", {0x09, 0x01}, 512, {}},
        {"header above 0x8F", {0x91, 0x01, 0x01}, 512, {}},
        {"run of zero clusters", {0x21, 0x00, 0x90, 0x01}, 512, {}},
        {"run list cut off by the attribute end", {0x24, 0x01}, 512, {}},
    };
    for (const auto& c : cases) {
        NtfsVolume volume;
        // Fills each cluster with the low byte of its number, from 0x90 for 400 to 0xCF for 463.
        // No two are alike, so a read from the wrong cluster changes the digest.
        for (std::size_t cluster = 400; cluster < 464; ++cluster) {
            volume.content(cluster, std::string(512, static_cast<char>(cluster)));
        }
        // The builder pads the attribute, so it is cut back afterwards and its stored length
        // corrected. The padding zeros would otherwise supply the bytes that the cut-off run
        // lacks.
        Image attribute = nonResidentData(c.runs, c.realSize);
        attribute.resize(64 + c.runs.size());  // the run list ends where the attribute does
        le::writeUInt32LE(attribute, 4, static_cast<std::uint32_t>(attribute.size()));
        volume.record(20, 0, {fileNameAttr(u"data.bin", 5), attribute});
        const Items items = scan(volume.bytes);
        if (c.extents.empty()) {
            EXPECT_TRUE(items.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(items.size(), 1u) << c.what;
        // An item points at its first stored byte and not at a hole: the case with the sparse
        // first run expects 400 * 512 = 204,800. Each case that expects extents has a stored one,
        // so the search finds something.
        const auto firstRead = std::ranges::find(c.extents, false, &FileByteExtent::isSparse);
        EXPECT_EQ(items[0].byteOffset, firstRead->offset) << c.what;
        std::int64_t length = 0;
        std::string content;
        for (const auto& extent : c.extents) {
            length += extent.length;
            // A hole has no bytes on disk and enters the digest as zeros.
            content += extent.isSparse ? std::string(static_cast<std::size_t>(extent.length), '\0')
                                       : std::string(reinterpret_cast<const char*>(volume.bytes.data() + extent.offset),
                                                     static_cast<std::size_t>(extent.length));
        }
        EXPECT_EQ(items[0].byteLength, length) << c.what;
        EXPECT_EQ(items[0].extents, c.extents.size() > 1 ? std::optional(c.extents) : std::nullopt) << c.what;
        EXPECT_EQ(items[0].sha256, digestOf(content)) << c.what;
    }
}

TEST_F(NTFSScanTest, ContentThatIsNotWhereTheOffsetPoints) {
    NtfsVolume volume;
    // Holes alone: the item says so through its extents and is never read from the source's start.
    volume.record(20, 0, {fileNameAttr(u"holes.bin", 5), nonResidentData({0x01, 0x04, 0x00}, 2048)});
    // Resident data across a sector end, where the record on disk holds the update sequence.
    const std::string longText = patternText(600, 'L');
    // The payload starts at 56 + 112 + 24 = 192 and ends at 792. It therefore covers bytes 510 and
    // 511, which hold the sequence number on disk.
    volume.record(21, 0, {fileNameAttr(u"across.txt", 5), residentData(longText)}, 1);
    const std::string shortText = "fits in the first sector";
    // These 24 bytes run from 192 to 216, well before the replaced word, so what lies on disk is
    // the content itself.
    volume.record(22, 0, {fileNameAttr(u"inside.txt", 5), residentData(shortText)}, 1);

    const Items items = scan(volume.bytes);
    ASSERT_EQ(paths(items), (std::vector<std::string>{"holes.bin", "across.txt", "inside.txt"}));
    // Four clusters of 512 bytes. A lone hole is given as an extent, unlike a lone stored run,
    // because a byte offset cannot describe it.
    EXPECT_EQ(items[0].extents, (std::vector<FileByteExtent>{{0, 2048, true}}));
    EXPECT_EQ(items[0].sha256, digestOf(std::string(2048, '\0')));
    EXPECT_EQ(items[0].integrity, RescueIntegrity::excellent);
    // The length is right, but the bytes at the item's offset differ from the content at the end
    // of the sector, so the item does not count as intact.
    EXPECT_EQ(items[1].integrity, RescueIntegrity::partial);
    EXPECT_EQ(items[1].byteLength, 600);
    EXPECT_EQ(items[2].integrity, RescueIntegrity::excellent);
    EXPECT_EQ(items[2].sha256, digestOf(shortText));
}

// A gap of 63 records is bridged and one of 64 is not. Records 0 to 9 have no signature either,
// which makes 73 in all with the smaller gap, so the count has to start again at a valid record.
TEST_F(NTFSScanTest, SixtyFourRecordsWithoutSignatureEndTheWalk) {
    for (const std::uint64_t gap : {63u, 64u}) {
        NtfsVolume volume;
        volume.record(10, 0, {fileNameAttr(u"before.txt", 5), residentData("b")});
        // Leaves exactly `gap` records without a signature, from 11 to 10 + gap.
        volume.record(11 + gap, 0, {fileNameAttr(u"after.txt", 5), residentData("a")});
        const auto expected =
            gap == 63 ? std::vector<std::string>{"before.txt", "after.txt"} : std::vector<std::string>{"before.txt"};
        EXPECT_EQ(paths(scan(volume.bytes)), expected) << gap;
    }
}

TEST_F(NTFSScanTest, CancellationDuringTheWalkYieldsNothingAndDuringItemsKeepsWhatWasDelivered) {
    NtfsVolume volume;
    volume.record(10, 0, {fileNameAttr(u"one.txt", 5), residentData("1")});
    volume.record(11, 0, {fileNameAttr(u"two.txt", 5), residentData("2")});
    const std::string path = write(volume.bytes);

    int polls = 0;  // no before the volume, the batch and the first record; yes from then on
    // The fourth poll cancels while the records are still being collected. Items are made after
    // the walk, so none exists yet.
    EXPECT_TRUE(scan(path, 1000, [&] { return ++polls > 3; }).empty());

    std::size_t delivered = 0;
    // Calls the scanner directly, because here the callback has to drive the cancel check. The
    // check turns true with the first delivery: the second item is no longer made, and the first
    // stays in the result.
    const Items items = ntfs::scanDeletedFiles(
        path, std::nullopt, std::nullopt, 1000, [&] { return delivered >= 1; },
        [&](const RecoverableFileItem&) { ++delivered; });
    EXPECT_EQ(paths(items), std::vector<std::string>{"one.txt"});
}

TEST(NTFSRecords, UpdateSequenceFixup) {
    Image record(1024, 0);
    le::writeUInt16LE(record, 4, 48);
    // The array has three words: the sequence number and one saved word for the end of each of the
    // two sectors.
    le::writeUInt16LE(record, 6, 3);
    le::writeUInt16LE(record, 48, 0x0102);  // the sequence number
    le::writeUInt16LE(record, 50, 0xAAAA);
    le::writeUInt16LE(record, 52, 0xBBBB);
    le::writeUInt16LE(record, 510, 0x0102);
    le::writeUInt16LE(record, 1022, 0x0102);

    Image fixed = record;
    ntfs::applyUSAFixup(fixed, 512);
    EXPECT_EQ(fixed[510], 0xAA);
    EXPECT_EQ(fixed[1023], 0xBB);

    // Sectors are handled one by one: the first is restored, while the second, whose end does not
    // match, keeps the bytes it has.
    Image torn = record;
    le::writeUInt16LE(torn, 1022, 0x0909);  // a sector that does not carry the sequence number
    ntfs::applyUSAFixup(torn, 512);
    EXPECT_EQ(torn[510], 0xAA);
    EXPECT_EQ(torn[1022], 0x09);

    // Unusable headers leave the record untouched: an array offset of 40, a count without saved
    // words, and 500 words, which would end at 48 + 1000 = 1,048, past the 1,024 bytes of the
    // record.
    for (const auto& [at, value] : {std::pair{4, 40}, std::pair{6, 1}, std::pair{6, 500}}) {
        Image malformed = record;
        le::writeUInt16LE(malformed, at, static_cast<std::uint16_t>(value));
        const Image before = malformed;
        ntfs::applyUSAFixup(malformed, 512);
        EXPECT_EQ(malformed, before) << at << "=" << value;
    }
}

TEST(NTFSRecords, PathsEndAtTheRootLoopsUnknownFoldersAndDepth) {
    // Maps a folder's record number to its name and its parent's number. Paths are built by
    // climbing from the file's folder towards record 5.
    ntfs::DirectoryMap map{{20, {"A", 5}},      {21, {"B", 20}}, {30, {"Loop1", 31}},
                           {31, {"Loop2", 30}}, {40, {".", 5}},  {41, {"Sub", 40}}};
    // Record 100 hangs from the root and each later one from its predecessor, which makes a chain
    // 20 folders deep.
    for (std::uint64_t i = 100; i < 120; ++i) map[i] = {fmt::format("d{}", i), i == 100 ? 5 : i - 1};
    EXPECT_EQ(ntfs::reconstructRelativePath("f.txt", 5, map), "f.txt");
    EXPECT_EQ(ntfs::reconstructRelativePath("f.txt", 21, map), "A/B/f.txt");
    // Folder 31 leads back to 30, where the climb stops, so each of the two is named once.
    EXPECT_EQ(ntfs::reconstructRelativePath("f.txt", 30, map), "Loop2/Loop1/f.txt");
    // A folder named "." adds no part to the path.
    EXPECT_EQ(ntfs::reconstructRelativePath("f.txt", 41, map), "Sub/f.txt");
    EXPECT_EQ(ntfs::reconstructRelativePath("f.txt", 99, map), "f.txt");
    EXPECT_EQ(ntfs::reconstructRelativePath("f.txt", 21, {}), "f.txt");
    // Twenty nested folders: the sixteen nearest the file are kept.
    std::string deep = "f.txt";
    // Prepends from the nearest folder outwards. d119 to d104 are 16 names, so d100 to d103 are
    // dropped from the top.
    for (std::uint64_t i = 119; i >= 104; --i) deep = fmt::format("d{}/", i) + deep;
    EXPECT_EQ(ntfs::reconstructRelativePath("f.txt", 119, map), deep);
}

TEST(NTFSBootSector, AcceptsNTFSAndRejectsEverythingElse) {
    Image valid(512, 0);
    std::ranges::copy(std::string_view("NTFS    "), valid.begin() + 3);
    le::writeUInt16LE(valid, 11, 4096);
    valid[13] = 2;
    le::writeUInt64LE(valid, 48, 786'432);
    valid[64] = 0xF6;
    valid[510] = 0x55;
    valid[511] = 0xAA;
    const auto vbr = ntfs::parseVBR(valid);
    ASSERT_TRUE(vbr);
    EXPECT_EQ(*vbr, (pelorin::NTFSVBR{4096, 2, 786'432, 1024}));
    // 786,432 * 8,192 = 6,442,450,944 does not fit in 32 bits, so the product has to be formed in
    // 64.
    EXPECT_EQ(vbr->mftByteOffset(), std::uint64_t{786'432} * 8192);

    struct Case {
        std::uint8_t stored;
        std::int64_t bytesPerSector;
        std::uint8_t sectorsPerCluster;
        std::optional<std::int64_t> recordSize;
    };
    // From 1 on, the byte counts clusters: 2 * 8 * 512 = 8,192. With the top bit set it is a
    // negative exponent: 0xF7 is -9, so 2^9 = 512. Zero gives 1,024. Sizes outside 512 to 16,384
    // are rejected, such as 2^15 = 32,768 for 0xF1 and 2^8 = 256 for 0xF8.
    const Case sizes[] = {
        {0, 512, 8, 1024},   {1, 512, 1, 512},       {2, 512, 8, 8192},  {4, 4096, 1, 16'384}, {8, 4096, 1, {}},
        {0xF7, 512, 8, 512}, {0xF2, 512, 8, 16'384}, {0xF1, 512, 8, {}}, {0xF8, 512, 8, {}},   {0x80, 512, 8, {}},
    };
    for (const auto& c : sizes) {
        Image sector = valid;
        sector[64] = c.stored;
        le::writeUInt16LE(sector, 11, static_cast<std::uint16_t>(c.bytesPerSector));
        sector[13] = c.sectorsPerCluster;
        const auto parsed = ntfs::parseVBR(sector);
        // Converted to int because a std::uint8_t would be printed as a character.
        EXPECT_EQ(parsed ? std::optional(parsed->mftRecordSize) : std::nullopt, c.recordSize) << int{c.stored};
    }

    // Holds one defect, written over a valid sector at the offset given, so a rejection can be put
    // down to that field.
    struct Rejection {
        const char* what;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    };
    const Rejection rejections[] = {
        {"no sectors per cluster", 13, {0}},
        {"3 sectors per cluster", 13, {3}},
        {"256-byte sectors", 11, {0x00, 0x01}},
        {"MFT at cluster 0", 48, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"record size byte 0xF0", 64, {0xF0}},
        {"another file system", 3, {'E', 'X', 'F', 'A', 'T'}},
        {"no signature", 511, {0}},
    };
    for (const auto& c : rejections) {
        Image damaged = valid;
        std::ranges::copy(c.bytes, damaged.begin() + static_cast<std::ptrdiff_t>(c.at));
        EXPECT_EQ(ntfs::parseVBR(damaged), std::nullopt) << c.what;
    }
    // One byte short of a sector, which also cuts off the second half of the signature.
    EXPECT_EQ(ntfs::parseVBR(std::span(valid).first(511)), std::nullopt);
}

TEST_F(NTFSScanTest, FileDeletedOnARealNTFSVolumeIsFoundWithItsNameAndSize) {
    const auto image = dir / "real.img";
    testsupport::writeFile(image, "");
    std::filesystem::resize_file(image, 4 << 20);
    const std::string payload = patternText(9000, 'N');
    testsupport::writeFile(dir / "payload.bin", payload);
    // A fatal failure inside runTool would end that function alone. The macro ends the test too,
    // so it does not go on without a volume.
    ASSERT_NO_FATAL_FAILURE(scansupport::runTool("mkntfs", {"-F", "-q", "-f", "-L", "Vault", image.string()}));
    ASSERT_NO_FATAL_FAILURE(
        scansupport::runTool("ntfscp", {image.string(), (dir / "payload.bin").string(), "Invoice 2024.pdf"}));

    // Clear the in-use flag of the record that names the file, as deleting it does.
    Image bytes = scansupport::readImage(image);
    const auto vbr = ntfs::parseVBR(bytes);
    ASSERT_TRUE(vbr);
    const std::u16string_view name = u"Invoice 2024.pdf";
    // Viewing the name as raw bytes matches the UTF-16LE on disk only on a little-endian host.
    const std::string_view nameBytes(reinterpret_cast<const char*>(name.data()), 2 * name.size());
    const auto recordSize = static_cast<std::size_t>(vbr->mftRecordSize);
    bool cleared = false;
    // Goes through the image in steps of one record from the start of the MFT, which is taken to
    // lie in one piece, and stops at the first match or when no full record is left.
    for (std::size_t at = *vbr->mftByteOffset(); at + recordSize <= bytes.size() && !cleared; at += recordSize) {
        const std::string_view record(reinterpret_cast<const char*>(bytes.data()) + at, recordSize);
        if (record.starts_with("FILE") && record.find(nameBytes) != std::string_view::npos) {
            // Clears bit 0 in the low byte of the flags and keeps the other bits.
            bytes[at + 22] &= static_cast<std::uint8_t>(~inUse);
            cleared = true;
        }
    }
    // Without a cleared record the scan would fail later with a missing item, which would hide the
    // real cause.
    ASSERT_TRUE(cleared);

    const Items items = scan(bytes);
    // One item exactly: the files that mkntfs creates for the volume itself must not turn up.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].displayName, "Invoice 2024.pdf");
    EXPECT_EQ(items[0].relativeOriginalPath, "Invoice 2024.pdf");
    EXPECT_EQ(items[0].byteLength, 9000);
    EXPECT_EQ(items[0].sha256, digestOf(payload));
}

}  // namespace
