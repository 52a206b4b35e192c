/*
 * Tests the recovery of deleted files from FAT32 directory entries, along with boot sector parsing
 * and DOS timestamp decoding. Images come from three sources: the library's own fixture writer,
 * hand-built volumes made of 32-byte entries, and real volumes made with mkfs.vfat and mtools. A
 * test lays out entries, cluster links and content, scans the image, then compares the paths,
 * offsets, digests, grades and notes of the items found. Expected numbers follow from the
 * geometry, so changing a cluster size, a slot or a cluster number in the setup moves the offsets
 * and lengths checked later. The mkfs.vfat and mtools tests need those programs on the machine.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "HostPlatform/Iso8601.hpp"
#include "PelorinCore/Engine/FATDeletedEntryScanner.hpp"
#include "PelorinCore/Engine/LittleEndianWriter.hpp"
#include "PelorinCore/Engine/SimulatedRawMedium.hpp"
#include "PelorinCore/Engine/UTF16Text.hpp"
#include "PelorinCoreTests/Support/DeletedEntryScanSupport.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fat = pelorin::FATDeletedEntryScanner;
namespace le = pelorin::LittleEndianWriter;
using pelorin::RecoverableFileItem;
using Image = std::vector<std::uint8_t>;
using Entry = std::array<std::uint8_t, 32>;
using scansupport::Items;
using scansupport::bytesOf;
using scansupport::digestOf;
using scansupport::paths;
using scansupport::patternText;
using scansupport::runTool;

// A short directory entry; `name` holds the eleven stored name bytes.
Entry shortEntry(std::string_view name, std::uint8_t attributes, std::uint32_t firstCluster, std::uint32_t size,
                 std::uint16_t time = 0, std::uint16_t date = 0) {
    Entry entry{};
    // Copies eleven bytes without looking at the length, so `name` must be padded with spaces to
    // the full 8+3 form. Callers split literals such as "\xE5" "ABCDE" because a hex escape
    // swallows the hex digits that follow it.
    std::memcpy(entry.data(), name.data(), 11);
    entry[11] = attributes;
    // The cluster number is stored in two halves, the high 16 bits at 20 and the low 16 at 26,
    // with time and date in between.
    le::writeUInt16LE(entry, 20, static_cast<std::uint16_t>(firstCluster >> 16));
    le::writeUInt16LE(entry, 22, time);
    le::writeUInt16LE(entry, 24, date);
    le::writeUInt16LE(entry, 26, static_cast<std::uint16_t>(firstCluster));
    le::writeUInt32LE(entry, 28, size);
    return entry;
}

// The long-name entries of `name`, last fragment first, as a file system writes them.
std::vector<Entry> longNameEntries(std::u16string name, bool deleted) {
    constexpr std::array<std::size_t, 13> unitOffsets{1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    // A name that doesn't fill its last fragment gets one zero unit, then 0xFFFF up to a multiple
    // of 13; one that fits exactly gets neither. "Quarterly Report.xlsx" has 21 units, so it gains
    // a terminator and four fillers and takes two entries.
    if (name.size() % 13 != 0) name.push_back(u'\0');
    while (name.size() % 13 != 0) name.push_back(u'\xFFFF');
    std::vector<Entry> entries;
    // Counts down from the last fragment to 0; testing before the decrement keeps the unsigned
    // index from wrapping and gives an empty name no entries.
    for (std::size_t f = name.size() / 13; f-- > 0;) {
        Entry entry{};
        // Deletion overwrites the sequence number, so for deleted names the order of the slots is
        // all that tells the fragments apart. Live entries get a plain number without the 0x40
        // last-entry mark, and the checksum at byte 13 stays zero in both kinds. The tests still
        // expect these long names, so a scanner that demanded either would fail them.
        entry[0] = deleted ? 0xE5 : static_cast<std::uint8_t>(f + 1);
        entry[11] = 0x0F;
        for (std::size_t i = 0; i < 13; ++i) le::writeUInt16LE(entry, unitOffsets[i], name[f * 13 + i]);
        entries.push_back(entry);
    }
    return entries;
}

// A FAT32 boot sector with the given geometry at the start of `image`.
void writeBootSector(Image& image, const pelorin::FAT32BPB& bpb) {
    // Needs an image of at least 512 bytes. Fields not written here keep what the image holds; the
    // total sector count at 32 is zero in the images passed in, so it gives no volume length.
    le::writeUInt16LE(image, 11, static_cast<std::uint16_t>(bpb.bytesPerSector));
    image[13] = static_cast<std::uint8_t>(bpb.sectorsPerCluster);
    le::writeUInt16LE(image, 14, static_cast<std::uint16_t>(bpb.reservedSectors));
    image[16] = static_cast<std::uint8_t>(bpb.numFATs);
    le::writeUInt32LE(image, 36, static_cast<std::uint32_t>(bpb.fatSizeSectors));
    le::writeUInt32LE(image, 44, bpb.rootCluster);
    image[510] = 0x55;
    image[511] = 0xAA;
}

// A FAT32 volume of 512-byte clusters (16 entries each): 32 reserved sectors, two one-sector FATs,
// cluster 2 (the root directory) at 17,408.
class FatVolume {
public:
    // Forty clusters are numbered 2 to 41, which makes 37,888 bytes. The zeroed FAT marks every
    // cluster free, so a directory ends after one cluster until link() extends it, and the run of
    // a deleted file crosses no live data.
    explicit FatVolume(std::size_t clusters = 40) : bytes(dataOffset + clusters * clusterSize, 0) {
        writeBootSector(bytes, {512, 1, 32, 2, 1, 2});
    }

    // Cluster numbering starts at 2, so smaller numbers must not be passed. Cluster 10 lies at
    // 17,408 + 8 * 512 = 21,504.
    static std::size_t clusterOffset(std::uint32_t cluster) { return dataOffset + (cluster - 2) * clusterSize; }
    // Writes to the first FAT and leaves the second unchanged. That FAT is one sector of 128
    // links, so `from` must stay below 128. The value is stored whole, including its top four
    // bits.
    void link(std::uint32_t from, std::uint32_t value) { le::writeUInt32LE(bytes, 32 * 512 + 4 * from, value); }
    // Writes the entries into consecutive slots of `cluster` from `slot`; returns the next slot.
    std::size_t put(std::uint32_t cluster, std::size_t slot, const std::vector<Entry>& entries) {
        for (const Entry& entry : entries) {
            // The slot isn't checked against the cluster's 16, so a longer list runs on into the
            // bytes of the next cluster number, whether or not the FAT links the two.
            std::ranges::copy(entry, bytes.begin() + static_cast<std::ptrdiff_t>(clusterOffset(cluster) + 32 * slot++));
        }
        return slot;
    }
    void content(std::uint32_t cluster, std::string_view text) {
        // Text longer than 512 bytes continues into the following clusters, as a contiguous file
        // would: 700 bytes put at cluster 10 also fill part of cluster 11.
        std::ranges::copy(text, bytes.begin() + static_cast<std::ptrdiff_t>(clusterOffset(cluster)));
    }

    static constexpr std::size_t clusterSize = 512;
    static constexpr std::size_t dataOffset = 34 * 512;
    Image bytes;
};

// Binds the shared fixture to the FAT scanner. The tests take `dir`, `medium`, `scan` and `write`
// from that base.
class FATScanTest : public scansupport::DeletedEntryScanTest {
protected:
    FATScanTest() : DeletedEntryScanTest(fat::scanDeletedFiles, "pelorin-fat") {}
};

// Besides the long name, this pins the fixture's layout: clusters of 4,096 bytes with the root at
// 24,576, cluster 3 at 28,672 and the end at 40,960. Later tests use these offsets directly.
TEST_F(FATScanTest, FixtureYieldsItsDeletedFileWithTheLongNameAcrossFragments) {
    // The emoji's surrogate pair straddles the two long-name fragments.
    const std::string name = " ABCDEFGHIJK\U0001F4C4.pdf ";
    const std::string payload = patternText(5000, 'a');
    // The parent folders don't exist yet, so the writer has to create them.
    const auto path = fat::createSyntheticDeletedFAT32Image(
        dir / "nested/folder/fixture.img", name, bytesOf(payload));
    EXPECT_EQ(path, dir / "nested/folder/fixture.img");
    EXPECT_EQ(std::filesystem::file_size(path), 40'960u);

    const Items items = scan(path.string());
    ASSERT_EQ(items.size(), 1u);
    const RecoverableFileItem& item = items[0];
    scansupport::expectFoundItem(item, {.displayName = "ABCDEFGHIJK\U0001F4C4.pdf",
                                        .relativeOriginalPath = "ABCDEFGHIJK\U0001F4C4.pdf",
                                        .fileExtension = "pdf",
                                        .byteOffset = 28'672,
                                        .byteLength = 5000,
                                        .extents = std::nullopt,
                                        .integrity = pelorin::RescueIntegrity::excellent,
                                        .sha256 = digestOf(payload),
                                        .modifiedAt = std::nullopt,
                                        .notes = "FAT32 Deleted Entry (Original Filename \u00B7 Cluster #3)"});
    EXPECT_EQ(item.category, pelorin::RescueFileCategory::document);
    EXPECT_EQ(item.sourceKind, pelorin::RescueSourceKind::rawCarve);
    EXPECT_EQ(item.sourcePath, path.string());
}

TEST_F(FATScanTest, FixtureEdgesOfNameAndPayload) {
    // 40,960 - 28,672 = 12,288 bytes, or three clusters.
    constexpr std::size_t imageHolds = 12'288;  // from cluster 3 to the end of the image
    struct Case {
        std::string fileName;
        std::size_t payloadLength;
        std::optional<std::string> expectedName;  // absent: no item
    };
    // The lengths step around the limit: 12,288 bytes fit and are graded excellent, while 12,289
    // must be cut by one byte, graded partial and explained in the notes.
    const Case cases[] = {
        {"empty.txt", 0, std::nullopt},
        {"fits.bin", imageHolds, "fits.bin"},
        {"too-long.bin", imageHolds + 1, "too-long.bin"},  // its last byte would lie past the image
        {"", 10, "_ELETED~.1PD"},                         // no long name: the short name, first letter lost
        {"   ", 10, "_ELETED~.1PD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        const std::string payload = patternText(c.payloadLength, 'k');
        // All cases share one path, so the writer must replace the image left by the case before.
        const auto path = fat::createSyntheticDeletedFAT32Image(
            dir / "edge.img", c.fileName, bytesOf(payload));
        const Items items = scan(path.string());
        if (!c.expectedName) {
            EXPECT_TRUE(items.empty());
            continue;
        }
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].displayName, *c.expectedName);
        const bool cut = c.payloadLength > imageHolds;
        EXPECT_EQ(items[0].byteLength, static_cast<std::int64_t>(std::min(c.payloadLength, imageHolds)));
        // For payloads within the limit substr returns the whole text, so one expectation serves
        // both the cut and the uncut cases.
        EXPECT_EQ(items[0].sha256, digestOf(payload.substr(0, imageHolds)));
        EXPECT_EQ(items[0].integrity,
                  cut ? pelorin::RescueIntegrity::partial : pelorin::RescueIntegrity::excellent);
        EXPECT_EQ(items[0].notes, cut ? "FAT32 Deleted Entry (Original Filename \u00B7 Cluster #3) \u2014 12288 of "
                                        "12289 bytes lie inside the volume"
                                      : "FAT32 Deleted Entry (Original Filename \u00B7 Cluster #3)");
        if (c.fileName.empty()) {
            // The extension is reported in lower case even when the name shown keeps the upper
            // case of the short entry.
            EXPECT_EQ(items[0].fileExtension, "1pd");
        }
    }
}

TEST_F(FATScanTest, FixtureWriterReportsFailuresAndRefusesOversizedPayloads) {
    testsupport::writeFile(dir / "file", "x");
    // A regular file stands where the parent folder would have to go, so creating the folders
    // fails and the error must reach the caller.
    EXPECT_THROW(fat::createSyntheticDeletedFAT32Image(dir / "file/below/fixture.img", "a.txt", {}),
                 std::system_error);
    // 4 GiB of zero pages that cost nothing unless touched.
    constexpr std::size_t hugeLength = std::size_t{1} << 32;
    void* huge = ::mmap(nullptr, hugeLength, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(huge, MAP_FAILED);
    EXPECT_THROW(fat::createSyntheticDeletedFAT32Image(dir / "huge.img", "a.txt",
                                                       {static_cast<const std::uint8_t*>(huge), hugeLength}),
                 std::length_error);
    ::munmap(huge, hugeLength);
    // The length has to be checked before the output is opened, or an unfinished image would be
    // left behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "huge.img"));
}

// One root directory holds a row of entries that each exercise one naming or skipping rule. The
// expected paths follow slot order, so inserting an entry shifts the item indexes used below.
TEST_F(FATScanTest, NamesOfDeletedEntries) {
    FatVolume volume;
    const std::uint16_t time = 13 << 11 | 45 << 5 | 15;  // 13:45:30
    const std::uint16_t date = 44 << 9 | 3 << 5 | 15;    // 2024-03-15
    std::vector<Entry> root = longNameEntries(u"Quarterly Report.xlsx", true);
    // 700 bytes need clusters 10 and 11. The expected time reads these fields as UTC, so the
    // process's time zone must be UTC when this test runs.
    root.push_back(shortEntry("\xE5UARTE~1XLS", 0x20, 10, 700, time, date));
    root.push_back(shortEntry("\xE5" "ABCDE  TXT", 0x20, 12, 5));
    // The stem holds a byte outside ASCII, and the expected name replaces the whole stem with FILE
    // while keeping the extension. In the next entry it is the extension that can't be read, and
    // there it is dropped along with its dot.
    root.push_back(shortEntry("\xE5" "AB\x81" "DE  DOC", 0x20, 13, 5));
    root.push_back(shortEntry("\xE5NOEXT  \xE9\xE9\xE9", 0x20, 14, 5));
    for (const Entry& entry : longNameEntries(u"lost to the label", true)) root.push_back(entry);
    // A volume label between the long-name fragments and the next file must discard the collected
    // fragments; otherwise _ABELLED.TXT would be given a name that isn't its own.
    root.push_back(shortEntry("VOLUME     ", 0x08, 0, 0));
    root.push_back(shortEntry("\xE5" "ABELLEDTXT", 0x20, 15, 5));
    root.push_back(shortEntry("LIVE    TXT", 0x20, 16, 5));          // not deleted
    root.push_back(shortEntry("\xE5NOCLUSTTXT", 0x20, 0, 5));        // no first cluster
    root.push_back(shortEntry("\xE5" "EMPTY   TXT", 0x20, 17, 0));   // no content
    // Cluster 41 is the volume's last, so 512 of the 1,024 bytes exist. The item is kept with that
    // length and graded partial, unlike the next entry, which has no byte on the source and yields
    // no item.
    root.push_back(shortEntry("\xE5" "PASTENDTXT", 0x20, 41, 1024));  // only its first cluster lies on the source
    root.push_back(shortEntry("\xE5" "BEYOND TXT", 0x20, 42, 5));     // starts past the end of the source
    root.push_back(Entry{});                                         // end of the directory
    root.push_back(shortEntry("\xE5HIDDEN TXT", 0x20, 18, 5));
    volume.put(2, 0, root);
    const std::string report = patternText(700, 'r');
    volume.content(10, report);

    const Items items = scan(volume.bytes);
    EXPECT_EQ(paths(items), (std::vector<std::string>{"Quarterly Report.xlsx", "_ABCDE.TXT", "FILE.DOC", "_NOEXT",
                                                       "_ABELLED.TXT", "_PASTEND.TXT"}));
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[5].byteLength, 512);
    EXPECT_EQ(items[5].integrity, pelorin::RescueIntegrity::partial);
    EXPECT_EQ(items[0].integrity, pelorin::RescueIntegrity::excellent);
    EXPECT_EQ(items[0].byteOffset, FatVolume::clusterOffset(10));
    EXPECT_EQ(items[0].byteLength, 700);
    EXPECT_EQ(items[0].sha256, digestOf(report));
    EXPECT_EQ(items[0].modifiedAt, host::iso8601::parse("2024-03-15T13:45:30Z"));
    EXPECT_EQ(items[0].notes, "FAT32 Deleted Entry (Original Filename \u00B7 Cluster #10)");
    EXPECT_EQ(items[1].fileExtension, "txt");
}

// Folder names build the path of what lies below them, whether the folder is live or deleted, with
// the long name preferred where there is one.
TEST_F(FATScanTest, DirectoriesLiveAndDeletedAreDescendedOnce) {
    FatVolume volume;
    std::vector<Entry> root{shortEntry("\xE5OCS       ", 0x10, 5, 0)};
    for (const Entry& entry : longNameEntries(u"Photos 2024", false)) root.push_back(entry);
    root.push_back(shortEntry("PHOTOS~1   ", 0x10, 6, 0));
    // Cluster 5 was already read as _OCS, so this second link must add nothing; without that rule
    // the PDF would be listed twice.
    root.push_back(shortEntry("AGAIN      ", 0x10, 5, 0));     // the deleted folder linked a second time
    root.push_back(shortEntry("\xE5GONE      ", 0x10, 0, 0));  // deleted folder without clusters
    volume.put(2, 0, root);
    // The dot entries link a folder to itself and to its parent, where cluster 0 stands for the
    // root by FAT convention. They must not appear as folders in any path.
    volume.put(5, 0, {shortEntry(".          ", 0x10, 5, 0), shortEntry("..         ", 0x10, 0, 0),
                      shortEntry("\xE5" "EPORT  PDF", 0x20, 20, 100)});
    std::vector<Entry> photos{shortEntry(".          ", 0x10, 6, 0), shortEntry("..         ", 0x10, 0, 0)};
    for (const Entry& entry : longNameEntries(u"Beach.jpg", true)) photos.push_back(entry);
    photos.push_back(shortEntry("\xE5" "EACH    JPG", 0x20, 21, 100));
    volume.put(6, 0, photos);

    const Items items = scan(volume.bytes);
    // The order is that of the root's slots: what lies under _OCS comes before what lies under the
    // later Photos 2024.
    EXPECT_EQ(paths(items), (std::vector<std::string>{"_OCS/_EPORT.PDF", "Photos 2024/Beach.jpg"}));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].category, pelorin::RescueFileCategory::photo);
}

TEST_F(FATScanTest, DirectoryChainEndsAtMarksSelfLinksAndLoops) {
    struct Case {
        std::uint32_t rootNext;
        bool continues;
    };
    // Links are masked to 28 bits, so 0xF0000004 leads to cluster 4. The values that must stop the
    // chain are a link to itself, the bad-cluster mark 0x0FFFFFF7, two end marks, the free mark 0
    // and the reserved number 1.
    const Case cases[] = {
        {4, true},           {0xF0000004, true},  // the top four bits are not part of the link
        {2, false},          {0x0FFFFFF7, false}, {0x0FFFFFF8, false}, {0x0FFFFFFF, false}, {0, false},
        {1, false},
    };
    for (const auto& c : cases) {
        FatVolume volume;
        volume.link(2, c.rootNext);
        volume.link(4, 2);  // a loop back to the start when the root continues
        volume.put(2, 0, {shortEntry("\xE5" "IRST   TXT", 0x20, 10, 3)});
        // Written in every case, so _ATER.TXT turns up exactly when the scanner follows the link
        // out of cluster 2.
        volume.put(4, 0, {shortEntry("\xE5" "ATER   TXT", 0x20, 11, 3)});
        const auto expected = c.continues ? std::vector<std::string>{"_IRST.TXT", "_ATER.TXT"}
                                          : std::vector<std::string>{"_IRST.TXT"};
        EXPECT_EQ(paths(scan(volume.bytes)), expected) << std::hex << c.rootNext;
    }
}

// The limit is the second argument of scan(). The root's own first cluster counts, so 0 reads no
// directory at all and 1 stops before the linked cluster 4.
TEST_F(FATScanTest, ClusterLimitCountsDistinctDirectoryClusters) {
    FatVolume volume;
    volume.link(2, 4);
    volume.put(2, 0, {shortEntry("\xE5" "IRST   TXT", 0x20, 10, 3)});
    volume.put(4, 0, {shortEntry("\xE5" "ATER   TXT", 0x20, 11, 3)});
    EXPECT_EQ(paths(scan(volume.bytes, 0)), std::vector<std::string>{});
    EXPECT_EQ(paths(scan(volume.bytes, 1)), std::vector<std::string>{"_IRST.TXT"});
    EXPECT_EQ(paths(scan(volume.bytes, 2)), (std::vector<std::string>{"_IRST.TXT", "_ATER.TXT"}));
}

TEST_F(FATScanTest, LongNameBrokenByAClusterBoundaryFallsBackToTheShortName) {
    FatVolume volume;
    volume.link(2, 4);
    std::vector<Entry> filler;
    // Fourteen live entries leave slots 14 and 15 free, exactly what the 25-unit name needs for
    // its two fragments. The short entry then has to start in cluster 4.
    for (int i = 0; i < 14; ++i) filler.push_back(shortEntry("LIVE    TXT", 0x20, 0, 0));
    const std::size_t slot = volume.put(2, 0, filler);
    volume.put(2, slot, longNameEntries(u"Split across clusters.txt", true));  // fills the cluster
    volume.put(4, 0, {shortEntry("\xE5PLIT~1 TXT", 0x20, 10, 3)});
    // Fragments collected in one directory cluster aren't carried into the next, even when the FAT
    // links the two.
    EXPECT_EQ(paths(scan(volume.bytes)), std::vector<std::string>{"_PLIT~1.TXT"});
}

TEST_F(FATScanTest, VolumesAreFoundThroughThePartitionTableOrAtTheGivenOffset) {
    FatVolume volume;
    volume.put(2, 0, {shortEntry("\xE5" "ART    BIN", 0x20, 10, 4)});
    volume.content(10, "part");
    constexpr std::size_t volumeStart = 64 * 512;
    Image disk(volumeStart, 0);
    disk.insert(disk.end(), volume.bytes.begin(), volume.bytes.end());
    // First slot of the partition table: type byte at +4, first sector at +8, sector count at +12.
    // Type 0x0C is FAT32 with LBA addressing, and sector 64 is byte 32,768.
    disk[446 + 4] = 0x0C;
    le::writeUInt32LE(disk, 446 + 8, 64);
    le::writeUInt32LE(disk, 446 + 12, static_cast<std::uint32_t>(volume.bytes.size() / 512));
    disk[510] = 0x55;
    disk[511] = 0xAA;
    const std::string path = write(disk, "disk.img");

    // Item offsets count from the start of the disk, not of the volume: 32,768 + 21,504 = 54,272.
    const std::uint64_t contentOffset = volumeStart + FatVolume::clusterOffset(10);
    // Without an offset the volume is found through the partition table; with one, the boot sector
    // is read right there. Both must give the same item.
    for (const auto offset : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{volumeStart}}) {
        const Items items = scan(path, 1000, scansupport::neverCancel, offset);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].byteOffset, contentOffset);
        EXPECT_EQ(items[0].sha256, digestOf("part"));
    }
    // An explicit 0 is not the same as no offset: sector 0 holds a partition table but no FAT32
    // boot sector, and the table isn't consulted.
    EXPECT_TRUE(scan(path, 1000, scansupport::neverCancel, 0).empty());
    // An offset 101 bytes short of 2^64, where adding the length of a sector would wrap around to
    // the start of the disk.
    EXPECT_TRUE(scan(path, 1000, scansupport::neverCancel, ~std::uint64_t{0} - 100).empty());
}

TEST_F(FATScanTest, GivenDescriptorStaysOpenAndNamesTheCallersPath) {
    const std::string payload = "descriptor";
    const auto path = fat::createSyntheticDeletedFAT32Image(
        dir / "fixture.img", "a.txt", bytesOf(payload));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The path passed with a descriptor is just a label for the items; the bytes come from `fd`.
    const Items items = fat::scanDeletedFiles("/dev/rdisk7", fd, std::nullopt, 64, [] { return false; }, {});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].sourcePath, "/dev/rdisk7");
    // The caller keeps ownership: the file position is where it was, and the close below succeeds
    // because the scanner left the descriptor open.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
    EXPECT_EQ(::close(fd), 0);

    // A source that can't be opened gives an empty result rather than an exception.
    EXPECT_TRUE(fat::scanDeletedFiles((dir / "missing.img").string(), std::nullopt, std::nullopt, 64,
                                      [] { return false; }, {})
                    .empty());
}

TEST_F(FATScanTest, CancellationKeepsWhatWasDelivered) {
    FatVolume volume;
    volume.put(2, 0, {shortEntry("\xE5ONE    TXT", 0x20, 10, 3), shortEntry("\xE5TWO    TXT", 0x20, 11, 3),
                      shortEntry("\xE5THREE  TXT", 0x20, 12, 3)});
    const std::string path = write(volume.bytes);

    bool asked = false;
    // The assignment is intended: it records that the scanner asked and also returns true, which
    // cancels at the first question.
    EXPECT_TRUE(scan(path, 1000, [&] { return asked = true; }, 0).empty());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(medium.reads().empty());  // not even the boot sector

    std::size_t delivered = 0;
    // Cancels once the callback has seen one item. The scanner must therefore deliver an item
    // before asking again, and ask again before the next; _ONE.TXT stays in the returned list.
    const Items items = fat::scanDeletedFiles(path, std::nullopt, std::nullopt, 1000, [&] { return delivered >= 1; },
                                              [&](const RecoverableFileItem&) { ++delivered; });
    EXPECT_EQ(paths(items), std::vector<std::string>{"_ONE.TXT"});
}

TEST_F(FATScanTest, FourKilobyteSectorsAndBadSectors) {
    // 8,192 bytes fill clusters 3 and 4, offsets 28,672 to 36,863, so the second half starts at
    // 32,768.
    const std::string payload = patternText(8192, 'q');
    const auto path = fat::createSyntheticDeletedFAT32Image(
        dir / "fixture.img", "data.bin", bytesOf(payload));

    medium.presentAsDevice(4096);
    Items items = scan(path.string());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].sha256, digestOf(payload));

    {  // the payload's second half is unreadable: the item stays, its digest covers what could be read
        pelorin::SimulatedRawMedium bad;
        // Declared after `bad`, so it is destroyed first and the medium outlives the seam that
        // refers to it.
        pelorin::ScopedRawReadSeam badSeam(bad);
        bad.failReads(32'768, 4096);
        items = scan(path.string());
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].sha256, digestOf(""));
    }
    {  // the root directory is unreadable
        pelorin::SimulatedRawMedium bad;
        pelorin::ScopedRawReadSeam badSeam(bad);
        // One failing byte, in slot 3 of the root cluster at 24,576, is enough for the directory
        // to yield nothing.
        bad.failReads(24'576 + 100, 1);
        EXPECT_TRUE(scan(path.string()).empty());
    }
}

// Checks the scanner against entries written by other software, not by the helpers above. The
// volume label and the live KEEP.TXT share the root with the deleted file and must not become
// items.
TEST_F(FATScanTest, FileDeletedFromARealFAT32VolumeIsFoundWithItsNameSizeAndContent) {
    const std::string payload = patternText(10'000, 'F');
    const auto payloadPath = dir / "payload.bin";
    testsupport::writeFile(payloadPath, payload);
    // Set after the file is written, since writing would change it, and before mcopy, whose -m
    // option carries it into the image. DOS times step by two seconds, so an even second survives
    // unchanged.
    std::filesystem::last_write_time(payloadPath,
                                     std::chrono::file_clock::from_sys(*host::iso8601::parse("2023-05-06T07:08:10Z")));
    testsupport::writeFile(dir / "keep.txt", "still here");
    const std::string image = (dir / "real.img").string();

    // A failed assertion inside runTool merely leaves that helper; the wrapper ends the test as
    // well, so no later step works on a missing or half-made image.
    ASSERT_NO_FATAL_FAILURE(runTool("mkfs.vfat", {"-F", "32", "-n", "RESCUE", "-C", image, "34000"}));
    ASSERT_NO_FATAL_FAILURE(runTool("mcopy", {"-m", "-i", image, payloadPath.string(), "::/Report 2024.txt"}));
    ASSERT_NO_FATAL_FAILURE(runTool("mcopy", {"-i", image, (dir / "keep.txt").string(), "::/KEEP.TXT"}));
    ASSERT_NO_FATAL_FAILURE(runTool("mdel", {"-i", image, "::/Report 2024.txt"}));

    const Items items = scan(image);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].displayName, "Report 2024.txt");
    EXPECT_EQ(items[0].relativeOriginalPath, "Report 2024.txt");
    EXPECT_EQ(items[0].byteLength, 10'000);
    EXPECT_EQ(items[0].sha256, digestOf(payload));
    EXPECT_EQ(items[0].modifiedAt, host::iso8601::parse("2023-05-06T07:08:10Z"));
}

TEST_F(FATScanTest, ARunCrossingClustersOfLiveFilesIsGradedAsProbablyFragmented) {
    // With no next-free hint the allocator fills the hole A.BIN left first, so "Crossing file.bin"
    // lies in clusters 3, 4, 6, 7 and 8 around the live B.BIN; "Whole file.bin" follows in one piece.
    const std::string image = (dir / "fragmented.img").string();
    // Writes a host file filled from the first letter of its name and returns its path. The name
    // inside the image is given separately to mcopy, so C.BIN becomes "Crossing file.bin".
    const auto file = [&](const std::string& name, std::size_t size) {
        testsupport::writeFile(dir / name, patternText(size, name[0]));
        return (dir / name).string();
    };
    // With one 512-byte sector per cluster, A.BIN takes clusters 3 and 4 and B.BIN takes 5; the
    // 2,560-byte files need five clusters apiece.
    ASSERT_NO_FATAL_FAILURE(runTool("mkfs.vfat", {"-F", "32", "-s", "1", "-C", image, "34000"}));
    ASSERT_NO_FATAL_FAILURE(runTool("mcopy", {"-i", image, file("A.BIN", 1024), "::/A.BIN"}));
    ASSERT_NO_FATAL_FAILURE(runTool("mcopy", {"-i", image, file("B.BIN", 512), "::/B.BIN"}));
    ASSERT_NO_FATAL_FAILURE(runTool("mdel", {"-i", image, "::/A.BIN"}));
    Image bytes = scansupport::readImage(image);
    // FSInfo is sector 1 of the volume and holds the hint at 0x1EC. It must be cleared after A.BIN
    // is deleted and before the next copy, or the allocator could pass over the hole.
    le::writeUInt32LE(bytes, 512 + 0x1EC, 0xFFFFFFFF);  // FSInfo: next free cluster unknown
    testsupport::writeFile(image, std::string(bytes.begin(), bytes.end()));
    ASSERT_NO_FATAL_FAILURE(runTool("mcopy", {"-i", image, file("C.BIN", 2560), "::/Crossing file.bin"}));
    ASSERT_NO_FATAL_FAILURE(runTool("mcopy", {"-i", image, file("D.BIN", 2560), "::/Whole file.bin"}));
    ASSERT_NO_FATAL_FAILURE(runTool("mdel", {"-i", image, "::/Crossing file.bin"}));
    ASSERT_NO_FATAL_FAILURE(runTool("mdel", {"-i", image, "::/Whole file.bin"}));

    std::map<std::string, pelorin::RescueIntegrity> grades;
    for (const auto& item : scan(image)) grades[item.displayName] = item.integrity;
    // Deletion clears the links, so the first cluster and the size are what remains. The five
    // clusters from 3 on are 3 to 7, and 5 belongs to the live B.BIN, hence partial. The run of
    // "Whole file.bin", 9 to 13, meets no live cluster.
    EXPECT_EQ(grades.at("Crossing file.bin"), pelorin::RescueIntegrity::partial);
    EXPECT_EQ(grades.at("Whole file.bin"), pelorin::RescueIntegrity::excellent);
}

TEST_F(FATScanTest, ARunPastTheEndOfAPartitionKeepsOnlyTheVolumesBytes) {
    // A 64 MiB FAT32 partition at 1 MiB, a Linux partition right behind it; a deleted 200,000-byte
    // file starts in the FAT32 volume's last clusters.
    constexpr std::size_t partitionStart = 1'048'576;
    constexpr std::size_t volumeBytes = 64 * 1'048'576;
    const std::string volumePath = (dir / "fat32.img").string();
    ASSERT_NO_FATAL_FAILURE(runTool("mkfs.vfat", {"-F", "32", "-s", "8", "-C", volumePath, "65536"}));
    Image volume = scansupport::readImage(volumePath);
    ASSERT_EQ(volume.size(), volumeBytes);
    const auto bpb = fat::parseBPB(volume);
    ASSERT_TRUE(bpb);
    EXPECT_EQ(bpb->volumeByteLength(), volumeBytes);
    const auto clusterSize = static_cast<std::size_t>(bpb->clusterSizeBytes());
    // Whole clusters in the data region. Numbering starts at 2, so the last one is `clusters` + 1,
    // and two less is the third from the end.
    const auto clusters = static_cast<std::uint32_t>((volumeBytes - bpb->dataRegionOffset()) / clusterSize);
    const std::uint32_t firstCluster = clusters + 1 - 2;  // the third cluster from the end
    const std::size_t position = *bpb->byteOffset(firstCluster);
    // Three clusters plus any sectors left over behind the last whole cluster, since the expected
    // length runs to the end of the volume and not to the end of the last cluster.
    const std::size_t inside = volumeBytes - position;
    const std::string payload = patternText(200'000, 'T');
    ASSERT_LT(inside, payload.size());
    std::ranges::copy(std::string_view(payload).substr(0, inside), volume.begin() + static_cast<std::ptrdiff_t>(position));
    // A first byte of zero marks the first unused root slot, so the new entry goes after whatever
    // mkfs.vfat wrote there.
    std::size_t slot = *bpb->byteOffset(bpb->rootCluster);
    while (volume[slot] != 0) slot += 32;
    const Entry entry = shortEntry("\xE5" "AIL    BIN", 0x20, firstCluster, static_cast<std::uint32_t>(payload.size()));
    std::ranges::copy(entry, volume.begin() + static_cast<std::ptrdiff_t>(slot));

    Image disk(partitionStart + volumeBytes + 4 * 1'048'576, 0);
    // Fills partition slot `index`; start and length are given in bytes, must be multiples of 512
    // and are stored as sectors.
    const auto partition = [&](int index, std::uint8_t type, std::size_t start, std::size_t bytes) {
        const std::size_t at = 446 + 16 * static_cast<std::size_t>(index);
        disk[at + 4] = type;
        le::writeUInt32LE(disk, at + 8, static_cast<std::uint32_t>(start / 512));
        le::writeUInt32LE(disk, at + 12, static_cast<std::uint32_t>(bytes / 512));
    };
    partition(0, 0x0C, partitionStart, volumeBytes);
    partition(1, 0x83, partitionStart + volumeBytes, disk.size() - partitionStart - volumeBytes);
    disk[510] = 0x55;
    disk[511] = 0xAA;
    std::ranges::copy(volume, disk.begin() + static_cast<std::ptrdiff_t>(partitionStart));
    // Non-zero data right behind the volume: a scanner that bounded the file by the disk rather
    // than the partition would find enough bytes here and report the wrong length and digest.
    const std::string behind = patternText(disk.size() - partitionStart - volumeBytes, 'L');
    std::ranges::copy(behind, disk.begin() + static_cast<std::ptrdiff_t>(partitionStart + volumeBytes));

    const Items items = scan(write(disk, "disk.img"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].displayName, "_AIL.BIN");
    EXPECT_EQ(items[0].byteOffset, partitionStart + position);
    EXPECT_EQ(items[0].byteLength, static_cast<std::int64_t>(inside));
    EXPECT_EQ(items[0].sha256, digestOf(payload.substr(0, inside)));
    EXPECT_EQ(items[0].integrity, pelorin::RescueIntegrity::partial);
    EXPECT_EQ(items[0].notes, fmt::format("FAT32 Deleted Entry (Original Filename \u00B7 Cluster #{}) \u2014 {} of "
                                          "200000 bytes lie inside the volume",
                                          firstCluster, inside));
}

TEST(FATBootSector, AcceptsFAT32AndRejectsEverythingElse) {
    Image valid(512, 0);
    // In order: bytes per sector, sectors per cluster, reserved sectors, number of FATs, sectors
    // per FAT, root cluster. With no reserved sectors the FATs start at 0, and the data follows at
    // 4 * 1,000 = 4,000 sectors.
    writeBootSector(valid, {2048, 16, 0, 4, 1000, 2});
    const auto bpb = fat::parseBPB(valid);
    ASSERT_TRUE(bpb);
    EXPECT_EQ(*bpb, (pelorin::FAT32BPB{2048, 16, 0, 4, 1000, 2}));
    EXPECT_EQ(bpb->clusterSizeBytes(), 32'768);
    EXPECT_EQ(bpb->fatRegionOffset(), 0u);
    EXPECT_EQ(bpb->dataRegionOffset(), 4000u * 2048);
    // Cluster numbers below 2 are clamped to the start of the data region instead of wrapping;
    // cluster 5 lies three clusters beyond it.
    EXPECT_EQ(bpb->byteOffset(0), 4000u * 2048);
    EXPECT_EQ(bpb->byteOffset(5), 4000u * 2048 + 3 * 32'768);
    // FAT entry lookups are stricter: a number below 2 or past the end of the table gives no
    // offset. A FAT of 1,000 sectors of 2,048 bytes has 512,000 four-byte links.
    EXPECT_EQ(bpb->fatEntryByteOffset(1), std::nullopt);
    EXPECT_EQ(bpb->fatEntryByteOffset(100), 400u);
    EXPECT_EQ(bpb->fatEntryByteOffset(511'999), 2'047'996u);  // the last entry of the FAT's 2,048,000 bytes
    EXPECT_EQ(bpb->fatEntryByteOffset(512'000), std::nullopt);

    struct Case {
        const char* what;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"FAT16 size set", 23, {1}},      {"no sectors per cluster", 13, {0}},
        {"3 sectors per cluster", 13, {3}}, {"256-byte sectors", 11, {0x00, 0x01}},
        {"no FATs", 16, {0}},             {"5 FATs", 16, {5}},
        {"no FAT32 size", 36, {0, 0, 0, 0}}, {"root cluster 1", 44, {1, 0, 0, 0}},
        {"no signature", 511, {0x00}},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so a rejection can be traced to the one field overwritten.
        Image damaged = valid;
        std::ranges::copy(c.bytes, damaged.begin() + static_cast<std::ptrdiff_t>(c.at));
        EXPECT_EQ(fat::parseBPB(damaged), std::nullopt) << c.what;
    }
    // One byte short of a full sector, which leaves out the last signature byte.
    EXPECT_EQ(fat::parseBPB(std::span(valid).first(511)), std::nullopt);
}

// Puts a POSIX zone rule in place for the scope, so local-time conversions do not need tzdata.
class ScopedZone {
public:
    // TZ belongs to the whole process; tzset makes the C library take up the new rule.
    explicit ScopedZone(const char* rule) {
        ::setenv("TZ", rule, 1);
        ::tzset();
    }
    ~ScopedZone() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

TEST(DOSTimestamp, DecodesLocalTimeAndRejectsDatesWithoutMonthOrDay) {
    struct Case {
        std::uint16_t time;
        std::uint16_t date;
        std::optional<std::string> expected;
    };
    // A date packs the years since 1980, the month and the day as 7, 4 and 5 bits; a time packs
    // hours, minutes and two-second steps as 5, 6 and 5. All ones in the time would read 31:63:62
    // and must be capped at 23:59:59, while 29 steps give 58 seconds.
    const Case cases[] = {
        {0, 0, std::nullopt},
        {0, 1 << 9 | 13 << 5 | 1, std::nullopt},   // month 13
        {0, 1 << 9 | 0 << 5 | 1, std::nullopt},    // month 0
        {0, 1 << 9 | 5 << 5 | 0, std::nullopt},    // day 0
        {0xFFFF, 44 << 9 | 2 << 5 | 29, "2024-02-29T23:59:59Z"},
        {0, 0 << 9 | 1 << 5 | 1, "1980-01-01T00:00:00Z"},
        {10 << 11 | 30 << 5 | 29, 127 << 9 | 12 << 5 | 31, "2107-12-31T10:30:58Z"},
        {0, 45 << 9 | 4 << 5 | 31, "2025-05-01T00:00:00Z"},  // 31 April rolls over
    };
    for (const auto& c : cases) {
        const auto decoded = fat::decodeDOSTimestamp(c.time, c.date);
        if (c.expected) {
            EXPECT_EQ(decoded, host::iso8601::parse(*c.expected)) << *c.expected;
        } else {
            EXPECT_EQ(decoded, std::nullopt) << c.date;
        }
    }

    // Placed after the loop, whose expectations are in UTC. The rule is five hours behind UTC with
    // daylight saving from March to November, so noon is 16:00Z in July and 17:00Z in January; a
    // fixed offset would fail one of the two.
    const ScopedZone newYork("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(fat::decodeDOSTimestamp(12 << 11, 44 << 9 | 7 << 5 | 4), host::iso8601::parse("2024-07-04T16:00:00Z"));
    EXPECT_EQ(fat::decodeDOSTimestamp(12 << 11, 44 << 9 | 1 << 5 | 4), host::iso8601::parse("2024-01-04T17:00:00Z"));
}

}  // namespace
