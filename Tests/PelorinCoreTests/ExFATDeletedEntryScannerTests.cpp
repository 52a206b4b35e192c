/*
 * Builds exFAT volumes byte by byte and checks which deleted files the scanner lists, with their
 * names, extents, digests and grades. An EntrySet is turned into 32-byte directory entries, an
 * ExFatVolume places them in clusters and links those through its FAT, and the finished bytes go
 * to the scan. Other tests use the engine's own fixture image or a volume made by mkfs.exfat, to
 * which they append entry sets by hand. The boot sector parser is also tested directly, on sectors
 * from the same helper that starts each ExFatVolume.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "HostPlatform/Iso8601.hpp"
#include "PelorinCore/Engine/ExFATDeletedEntryScanner.hpp"
#include "PelorinCore/Engine/LittleEndianWriter.hpp"
#include "PelorinCore/Engine/SimulatedRawMedium.hpp"
#include "PelorinCore/Engine/UTF16Text.hpp"
#include "PelorinCoreTests/Support/DeletedEntryScanSupport.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace exfat = pelorin::ExFATDeletedEntryScanner;
namespace le = pelorin::LittleEndianWriter;
using pelorin::RecoverableFileItem;
using scansupport::bytesOf;
using scansupport::digestOf;
using scansupport::paths;
using scansupport::patternText;
using Image = std::vector<std::uint8_t>;
using Entry = std::array<std::uint8_t, 32>;
using Entries = std::vector<Entry>;
using scansupport::Items;

constexpr std::uint8_t deletedFile = 0x05;
// The top bit of an entry's type marks it as in use; deleting a file clears that bit and leaves
// the rest, so 0x85 turns into 0x05.
constexpr std::uint8_t liveFile = 0x85;
constexpr std::uint16_t archive = 0x20;
constexpr std::uint16_t directory = 0x10;

// One entry set as a file system writes it: File entry, Stream Extension entry, name entries.
struct EntrySet {
    std::u16string name;
    std::uint32_t firstCluster = 0;
    std::uint64_t dataLength = 0;
    std::uint8_t fileType = deletedFile;
    std::uint16_t attributes = archive;
    bool noFatChain = false;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::optional<std::uint8_t> secondaryCount;  // the true count when absent
    std::optional<std::uint8_t> nameLength;      // the name's length when absent

    EntrySet(std::u16string name, std::uint32_t firstCluster, std::uint64_t dataLength)
        : name(std::move(name)), firstCluster(firstCluster), dataLength(dataLength) {}
    // This and the modifiers below return a changed copy, so they chain in any order, as in
    // live().folder().contiguous(), and leave the set they are called on untouched.
    EntrySet live() const {
        return with([](EntrySet& s) { s.fileType = liveFile; });
    }
    EntrySet folder() const {
        return with([](EntrySet& s) { s.attributes = directory; });
    }
    EntrySet contiguous() const {
        return with([](EntrySet& s) { s.noFatChain = true; });
    }
    EntrySet stamped(std::uint16_t t, std::uint16_t d) const {
        return with([&](EntrySet& s) { s.time = t, s.date = d; });
    }
    EntrySet secondaries(std::uint8_t count) const {
        return with([&](EntrySet& s) { s.secondaryCount = count; });
    }
    EntrySet storedNameLength(std::uint8_t units) const {
        return with([&](EntrySet& s) { s.nameLength = units; });
    }

    // Bytes not written here stay zero, among them the set checksum in bytes 2 and 3 of the File
    // entry. The tests thus depend on the scanner listing sets whose checksum does not match.
    Entries entries() const {
        // A name entry holds 15 UTF-16 units, so the count rounds up: 15 units need one entry, 20
        // units need (20 + 14) / 15 = 2. An empty name still gets one.
        const std::size_t nameEntries = std::max<std::size_t>(1, (name.size() + 14) / 15);
        const bool inUse = fileType & 0x80;
        Entries set(2 + nameEntries, Entry{});
        set[0][0] = fileType;
        // Counts the entries after the File entry, which are the Stream Extension entry and the
        // name entries: 3 for a name of 20 units.
        set[0][1] = secondaryCount.value_or(static_cast<std::uint8_t>(nameEntries + 1));
        le::writeUInt16LE(set[0], 4, attributes);
        le::writeUInt16LE(set[0], 12, time);
        le::writeUInt16LE(set[0], 14, date);
        set[1][0] = inUse ? 0xC0 : 0x40;
        // Bit 0 says that clusters can be allocated, bit 1 that they are consecutive and the FAT
        // holds no chain for them.
        set[1][1] = noFatChain ? 0x03 : 0x01;
        set[1][3] = nameLength.value_or(static_cast<std::uint8_t>(name.size()));
        le::writeUInt32LE(set[1], 20, firstCluster);
        le::writeUInt64LE(set[1], 24, dataLength);
        for (std::size_t i = 0; i < name.size(); ++i) {
            // Unit 17, for example, goes to the second name entry (17 / 15 = 1) as its unit 2, at
            // byte 2 + 2 * 2 = 6.
            Entry& entry = set[2 + i / 15];
            entry[0] = inUse ? 0xC1 : 0x41;
            le::writeUInt16LE(entry, 2 + 2 * (i % 15), name[i]);
        }
        return set;
    }

private:
    template <class Change>
    EntrySet with(Change change) const {
        EntrySet copy = *this;
        change(copy);
        return copy;
    }
};

// Where the boot sector's fields lie.
struct BootFields {
    // The two offsets and the FAT length are in sectors. The shifts are powers of two: bytes per
    // sector, then sectors per cluster. Tests fill this struct by position, so the order of the
    // fields matters.
    std::uint32_t fatOffset;
    std::uint32_t fatLength;
    std::uint32_t heapOffset;
    std::uint32_t clusterCount;
    std::uint32_t rootCluster;
    std::uint8_t sectorShift;
    std::uint8_t clusterShift;
};

// Sets just the fields listed, the file system name at byte 3 and the closing signature. The rest
// stays zero, including the volume length at byte 72, and parseVBR has to accept that.
Image bootSector(const BootFields& fields) {
    Image sector(512, 0);
    std::ranges::copy(std::string_view("EXFAT   "), sector.begin() + 3);
    le::writeUInt32LE(sector, 80, fields.fatOffset);
    le::writeUInt32LE(sector, 84, fields.fatLength);
    le::writeUInt32LE(sector, 88, fields.heapOffset);
    le::writeUInt32LE(sector, 92, fields.clusterCount);
    le::writeUInt32LE(sector, 96, fields.rootCluster);
    sector[108] = fields.sectorShift;
    sector[109] = fields.clusterShift;
    sector[510] = 0x55;
    sector[511] = 0xAA;
    return sector;
}

// An exFAT volume of 512-byte clusters (16 entries each): the FAT at sector 8, cluster 2 (the root
// directory) at sector 16.
class ExFatVolume {
public:
    static constexpr std::uint32_t clusterCount = 80;
    static constexpr std::size_t clusterSize = 512;

    ExFatVolume() : bytes(bootSector({8, 1, 16, clusterCount, 2, 9, 0})) {
        // Clusters are numbered from 2, so the last is 81 and cluster 82 would start where the
        // image ends: 16 * 512 + 80 * 512 = 49,152 bytes.
        bytes.resize(clusterOffset(clusterCount + 2), 0);
        // Marks the root as a single cluster, the end of its chain. Tests that want a longer root
        // overwrite this link.
        link(2, 0xFFFFFFFF);
    }

    // Cluster 2 lies at byte 8,192 and cluster 10 at 8,192 + 8 * 512 = 12,288. The argument must
    // be at least 2, or the unsigned subtraction wraps.
    static std::size_t clusterOffset(std::uint32_t cluster) { return 16 * 512 + (cluster - 2) * clusterSize; }
    void link(std::uint32_t from, std::uint32_t value) { le::writeUInt32LE(bytes, 8 * 512 + 4 * from, value); }
    // Writes the entries into consecutive slots of `cluster` from `slot`; returns the next slot.
    std::size_t put(std::uint32_t cluster, std::size_t slot, const Entries& entries) {
        // The slot is not held to the cluster's 16: slot 16 of cluster 2 is slot 0 of cluster 3.
        // Entries that run over are reached only if the directory's chain goes on into that next
        // cluster.
        for (const Entry& entry : entries) {
            std::ranges::copy(entry, bytes.begin() + static_cast<std::ptrdiff_t>(clusterOffset(cluster) + 32 * slot++));
        }
        return slot;
    }
    std::size_t put(std::uint32_t cluster, std::size_t slot, const EntrySet& set) {
        return put(cluster, slot, set.entries());
    }
    void content(std::uint32_t cluster, std::string_view text) {
        std::ranges::copy(text, bytes.begin() + static_cast<std::ptrdiff_t>(clusterOffset(cluster)));
    }

    // Open to the tests, which lengthen the image or overwrite single boot sector fields.
    Image bytes;
};

class ExFATScanTest : public scansupport::DeletedEntryScanTest {
protected:
    ExFATScanTest() : DeletedEntryScanTest(exfat::scanDeletedFiles, "pelorin-exfat") {}

    // An 8 MiB image freshly formatted by mkfs.exfat, read into memory.
    void formatVolume(const std::string& name, Image& bytes) {
        const auto image = dir / name;
        testsupport::writeFile(image, "");
        std::filesystem::resize_file(image, 8 << 20);
        // A failed assertion returns from this helper alone and leaves the caller's bytes as they
        // were. Callers therefore wrap the call in ASSERT_NO_FATAL_FAILURE, so that they do not go
        // on with an empty image.
        ASSERT_NO_FATAL_FAILURE(scansupport::runTool("mkfs.exfat", {"-L", "CARD", image.string()}));
        bytes = scansupport::readImage(image);
    }
};

TEST_F(ExFATScanTest, FixtureYieldsItsDeletedFileFromThePartition) {
    // The emoji takes two UTF-16 units, the 15th and 16th of the name, so it is split between the
    // two name entries. It comes back intact only if the units are joined before they are
    // converted.
    const std::string name = "Vacation plan \U0001F3D6 2025.docx";  // two name entries
    const std::string payload = patternText(5000, 'e');
    const auto path = exfat::createSyntheticDeletedExFATMBRImage(dir / "a/b/fixture.img", name, bytesOf(payload));
    EXPECT_EQ(std::filesystem::file_size(path), 1'097'728u);

    const Items items = scan(path.string());
    ASSERT_EQ(items.size(), 1u);
    const RecoverableFileItem& item = items[0];
    scansupport::expectFoundItem(item, {.displayName = name,
                                        .relativeOriginalPath = name,
                                        .fileExtension = "docx",
                                        .byteOffset = 1'085'440,
                                        .byteLength = 5000,
                                        .extents = std::nullopt,
                                        .integrity = pelorin::RescueIntegrity::excellent,
                                        .sha256 = digestOf(payload),
                                        .modifiedAt = std::nullopt,
                                        .notes = "ExFAT Deleted Entry (Original Filename \u00B7 Cluster #3)"});
    EXPECT_EQ(item.category, pelorin::RescueFileCategory::document);
    EXPECT_EQ(item.sourcePath, path.string());
}

TEST_F(ExFATScanTest, FixtureEdgesOfNameAndPayload) {
    struct Case {
        std::string fileName;
        std::size_t payloadLength;
        bool found;
    };
    // The fixture's content starts at byte 1,085,440 of a 1,097,728-byte image, which leaves
    // 12,288 bytes. One byte more and the file is graded partial.
    const Case cases[] = {
        {"empty.bin", 0, false},
        {"fits.bin", 12'288, true},
        {"too-long.bin", 12'289, true},  // listed with the 12,288 bytes inside the image
        {"", 10, false},
        {std::string(255, 'n'), 10, true},
    };
    for (const auto& c : cases) {
        const std::string payload = patternText(c.payloadLength, 'k');
        const auto path = exfat::createSyntheticDeletedExFATMBRImage(dir / "edge.img", c.fileName, bytesOf(payload));
        const Items items = scan(path.string());
        ASSERT_EQ(items.size(), c.found ? 1u : 0u) << c.fileName;
        if (c.found) {
            EXPECT_EQ(items[0].displayName, c.fileName);
            // For the shorter payloads substr stops at their end, so the same line checks the
            // digest of the whole payload.
            EXPECT_EQ(items[0].sha256, digestOf(payload.substr(0, 12'288)));
            EXPECT_EQ(items[0].integrity, c.payloadLength > 12'288 ? pelorin::RescueIntegrity::partial
                                                                   : pelorin::RescueIntegrity::excellent);
        }
    }
    // The name length is stored in one byte, so 255 units is the most a name can have.
    EXPECT_THROW(exfat::createSyntheticDeletedExFATMBRImage(dir / "long.img", std::string(256, 'n'), {}),
                 std::length_error);
}

TEST_F(ExFATScanTest, EntrySetsAndWhatTheyYield) {
    ExFatVolume volume;
    // Continues the root in cluster 3. That cluster's own FAT entry stays zero, which ends the
    // chain there.
    volume.link(2, 3);
    std::size_t slot = 0;
    slot = volume.put(2, slot, Entries{Entry{0x83}, Entry{0x81}, Entry{0x82}});  // label, bitmap, up-case table
    // Seconds are stored halved, so 15 stands for 30; years count from 1980, so 44 is 2024. The
    // scan reads the result as UTC.
    const std::uint16_t time = 13 << 11 | 45 << 5 | 15;                          // 13:45:30
    const std::uint16_t date = 44 << 9 | 3 << 5 | 15;                            // 2024-03-15
    slot = volume.put(2, slot, EntrySet{u"Twenty units long.md", 10, 300}.stamped(time, date));
    slot = volume.put(2, slot, EntrySet{u"live.txt", 11, 5}.live());
    // A count of 1 covers the Stream Extension entry but not the name entry, so the set has no
    // name and is not listed.
    slot = volume.put(2, slot, EntrySet{u"one.txt", 12, 5}.secondaries(1));
    slot = volume.put(2, slot, Entries{Entry{0x40}});  // a Stream Extension entry on its own
    // The set's name entry lies in the next cluster, which is read on its own.
    slot = volume.put(2, slot, EntrySet{u"across.txt", 13, 5});
    // Three system entries, 4 for the first file, 3 each for the next two, the lone one and 3 for
    // across.txt make 17. Its name entry therefore sits in slot 16, the first of cluster 3, and
    // the next set starts at slot 1 there.
    ASSERT_EQ(slot, 17u);
    // A length of 2^63 does not fit a signed 64-bit integer, and the set is dropped. So is the
    // next one, whose first cluster, 1, is below the lowest number a cluster can have.
    slot = volume.put(3, 1, EntrySet{u"huge.bin", 14, std::uint64_t{1} << 63});
    slot = volume.put(3, slot, EntrySet{u"nocl.bin", 1, 5});
    // Clusters 80 and 81 are the last two and hold 1,024 bytes, so one byte of the 1,025 lies
    // outside. The file is still listed, but as partial.
    slot = volume.put(3, slot, EntrySet{u"past.bin", 80, 1025});
    // The stored length wins over the units present: nine are written, three are counted, and the
    // name comes out as "sho".
    slot = volume.put(3, slot, EntrySet{u"short.txt", 15, 5}.storedNameLength(3));
    slot = volume.put(3, slot, Entries{Entry{}});  // the end of the directory
    volume.put(3, slot, EntrySet{u"hidden.txt", 16, 5});
    const std::string text = patternText(300, 't');
    volume.content(10, text);

    const Items items = scan(volume.bytes);
    EXPECT_EQ(paths(items), (std::vector<std::string>{"Twenty units long.md", "past.bin", "sho"}));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].integrity, pelorin::RescueIntegrity::partial);  // runs past the end of the source
    EXPECT_EQ(items[0].byteOffset, ExFatVolume::clusterOffset(10));
    EXPECT_EQ(items[0].sha256, digestOf(text));
    EXPECT_EQ(items[0].modifiedAt, host::iso8601::parse("2024-03-15T13:45:30Z"));
}

TEST_F(ExFATScanTest, NameEndsAtAZeroUnitOnlyWithinItsEntry) {
    ExFatVolume volume;
    Entries set = EntrySet{u"abcdefghijklmnopqrst", 10, 5}.entries();
    le::writeUInt16LE(set[2], 2 + 2 * 5, 0);  // "abcde", then a zero unit in the first name entry
    volume.put(2, 0, set);
    // The zero unit replaces "f" and drops the rest of the first entry, through "o". The second
    // entry starts at unit 15, "p", and is read in full.
    EXPECT_EQ(paths(scan(volume.bytes)), std::vector<std::string>{"abcdepqrst"});
}

TEST_F(ExFATScanTest, DirectoriesAreDescendedThroughTheFATOrAsConsecutiveClusters) {
    ExFatVolume volume;
    std::size_t slot = 0;
    // A deleted folder is descended like a live one. Its stated length covers one cluster, but the
    // FAT chain set up below leads to a second, and that is read too.
    slot = volume.put(2, slot, EntrySet{u"Gone", 4, 512}.folder());
    // Its 40 clusters would be 30 to 69. The 32nd is 61 and the 33rd is 62, which is where the
    // markers below are placed.
    slot = volume.put(2, slot, EntrySet{u"Wide", 30, 40 * 512}.live().folder().contiguous());
    slot = volume.put(2, slot, EntrySet{u"Small", 6, 512}.live().folder().contiguous());
    volume.put(4, 0, EntrySet{u"in-gone.txt", 20, 5});
    volume.link(4, 5);
    volume.link(5, 0xFFFFFFFF);
    volume.put(5, 0, EntrySet{u"second-cluster.txt", 21, 5});
    // Read in order as consecutive clusters: the 32nd is read, the 33rd is not.
    volume.put(30, 0, EntrySet{u"first.txt", 22, 5});
    volume.put(61, 0, EntrySet{u"thirty-second.txt", 23, 5});
    volume.put(62, 0, EntrySet{u"thirty-third.txt", 24, 5});
    // Without a FAT chain the FAT entry of a one-cluster directory is not consulted.
    volume.put(6, 0, EntrySet{u"small.txt", 25, 5});
    volume.link(6, 7);
    volume.put(7, 0, EntrySet{u"linked.txt", 26, 5});

    // The order shows how directories are taken up: the second cluster of "Gone" is read after
    // "Wide" and "Small", which were already waiting when its link was followed. The consecutive
    // clusters of "Wide" stay together.
    EXPECT_EQ(paths(scan(volume.bytes)),
              (std::vector<std::string>{"Gone/in-gone.txt", "Wide/first.txt", "Wide/thirty-second.txt",
                                        "Small/small.txt", "Gone/second-cluster.txt"}));
}

TEST_F(ExFATScanTest, DirectoryChainEndsAtMarksSelfLinksAndForeignClusters) {
    struct Case {
        std::uint32_t rootNext;
        bool continues;
    };
    // With 80 clusters the highest valid number is 81. The cases cover both sides of that limit,
    // the end and bad-cluster marks, the numbers below 2 and the root linking to itself.
    const Case cases[] = {
        {4, true},
        {0xFFFFFFFF, false},
        {0xFFFFFFF7, false},
        {1, false},
        {0, false},
        {2, false},
        {ExFatVolume::clusterCount + 1, true},
        {ExFatVolume::clusterCount + 2, false},
    };
    for (const auto& c : cases) {
        ExFatVolume volume;
        // Adds room for cluster 82, one past the count. Its entries can then be read from the
        // image, so only the check against the cluster count keeps later.txt out of the result.
        volume.bytes.resize(ExFatVolume::clusterOffset(ExFatVolume::clusterCount + 3), 0);
        volume.link(2, c.rootNext);
        volume.put(2, 0, EntrySet{u"first.txt", 10, 5});
        // Writes a second cluster only where the number has a place in the image. The root's own
        // number is left out, since linking and filling it again would overwrite what was just set
        // up.
        if (c.rootNext > 2 && c.rootNext < ExFatVolume::clusterCount + 3) {
            // Closes a loop. The expected list names each file once, so a cluster already visited
            // must not be read again.
            volume.link(c.rootNext, 2);  // back to the start
            volume.put(c.rootNext, 0, EntrySet{u"later.txt", 11, 5});
        }
        const auto expected =
            c.continues ? std::vector<std::string>{"first.txt", "later.txt"} : std::vector<std::string>{"first.txt"};
        EXPECT_EQ(paths(scan(volume.bytes)), expected) << std::hex << c.rootNext;
    }
}

TEST_F(ExFATScanTest, ClusterLimitAndVolumesWithoutFAT) {
    ExFatVolume volume;
    volume.link(2, 3);
    volume.put(2, 0, EntrySet{u"first.txt", 10, 5});
    volume.put(3, 0, EntrySet{u"later.txt", 11, 5});
    // The second argument limits how many directory clusters are read; at zero not even the root
    // is.
    EXPECT_EQ(paths(scan(volume.bytes, 0)), std::vector<std::string>{});
    EXPECT_EQ(paths(scan(volume.bytes, 1)), std::vector<std::string>{"first.txt"});
    EXPECT_EQ(paths(scan(volume.bytes, 2)), (std::vector<std::string>{"first.txt", "later.txt"}));

    // The link from cluster 2 to 3 is still in the image, but without a FAT offset it cannot be
    // found, and later.txt drops out.
    le::writeUInt32LE(volume.bytes, 80, 0);  // no FAT offset: the root is its first cluster alone
    EXPECT_EQ(paths(scan(volume.bytes)), std::vector<std::string>{"first.txt"});
}

TEST_F(ExFATScanTest, CancellationKeepsWhatWasDelivered) {
    ExFatVolume volume;
    std::size_t slot = 0;
    for (const char16_t* name : {u"one.txt", u"two.txt", u"three.txt"}) {
        slot = volume.put(2, slot, EntrySet{name, 10, 5});
    }
    const std::string path = write(volume.bytes);
    EXPECT_TRUE(scan(path, 1000, [] { return true; }).empty());

    // Counts deliveries so that cancellation starts after the second. The three sets share one
    // cluster, so the scan has to ask within a cluster, not just between clusters, to stop before
    // three.txt.
    std::size_t delivered = 0;
    const Items items = exfat::scanDeletedFiles(
        path, std::nullopt, std::nullopt, 1000, [&] { return delivered >= 2; },
        [&](const RecoverableFileItem&) { ++delivered; });
    EXPECT_EQ(paths(items), (std::vector<std::string>{"one.txt", "two.txt"}));
}

TEST(ExFATBootSector, AcceptsExFATAndRejectsEverythingElse) {
    // Shifts of 12 and 13 give 4,096-byte sectors and 8,192 of them per cluster. Together they
    // make 25, or 32 MiB clusters, the largest accepted: the cases below turn down a sum of 26.
    const Image valid = bootSector({128, 64, 256, 1000, 5, 12, 13});
    const auto vbr = exfat::parseVBR(valid);
    ASSERT_TRUE(vbr);
    EXPECT_EQ(*vbr, (pelorin::ExFATVBR{4096, 8192, 128, 64, 256, 1000, 5}));
    EXPECT_EQ(vbr->clusterSizeBytes(), 1 << 25);
    // Cluster numbers below 2 give the start of the heap instead of wrapping to a huge offset.
    EXPECT_EQ(vbr->byteOffset(0), 256u * 4096);
    EXPECT_EQ(vbr->byteOffset(4), 256u * 4096 + 2u * (1 << 25));
    EXPECT_EQ(vbr->fatEntryByteOffset(1), std::nullopt);
    // The last cluster is the count plus one, here 1001, because numbering starts at 2.
    EXPECT_EQ(vbr->fatEntryByteOffset(1001), 128u * 4096 + 4 * 1001);
    EXPECT_EQ(vbr->fatEntryByteOffset(1002), std::nullopt);  // beyond the last cluster

    struct Case {
        const char* what;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    };
    // Each case overwrites a few bytes of the valid sector at the given position, so a rejection
    // can be put down to that one change.
    const Case cases[] = {
        {"256-byte sectors", 108, {8}},
        {"8 KiB sectors", 108, {13}},
        {"2^21 sectors per cluster", 109, {21}},
        {"shifts summing to 26", 108, {12, 14}},
        {"no clusters", 92, {0, 0, 0, 0}},
        {"root cluster 1", 96, {1, 0, 0, 0}},
        {"another file system", 3, {'N', 'T', 'F', 'S'}},
        {"name not ASCII", 10, {0xA0}},
        {"no signature", 510, {0x55, 0x55}},
    };
    for (const auto& c : cases) {
        Image damaged = valid;
        std::ranges::copy(c.bytes, damaged.begin() + static_cast<std::ptrdiff_t>(c.at));
        EXPECT_EQ(exfat::parseVBR(damaged), std::nullopt) << c.what;
    }
    EXPECT_EQ(exfat::parseVBR(std::span(valid).first(511)), std::nullopt);

    // A zero FAT offset does not make the sector invalid; it only means that no cluster has a FAT
    // entry to look up.
    const auto withoutFAT = exfat::parseVBR(bootSector({0, 64, 256, 1000, 5, 9, 0}));
    ASSERT_TRUE(withoutFAT);
    EXPECT_EQ(withoutFAT->fatEntryByteOffset(5), std::nullopt);
    // A cluster count at the top of its range does not wrap when two is added.
    const auto fullCount = exfat::parseVBR(bootSector({128, 0xFFFFFFFF, 256, 0xFFFFFFFF, 5, 9, 0}));
    ASSERT_TRUE(fullCount);
    // Added in 32 bits, 0xFFFFFFFF + 2 would give 1, and this cluster would count as beyond the
    // end.
    EXPECT_EQ(fullCount->fatEntryByteOffset(0xFFFFFFFF), 128u * 512 + 4 * std::uint64_t{0xFFFFFFFF});
}

TEST_F(ExFATScanTest, FileDeletedOnARealExFATVolumeIsFoundWithItsNameAndSize) {
    Image bytes;
    ASSERT_NO_FATAL_FAILURE(formatVolume("real.img", bytes));

    // Append a deleted entry set to the root directory, its content in the volume's last cluster.
    const auto vbr = exfat::parseVBR(bytes);
    ASSERT_TRUE(vbr);
    const auto clusterSize = static_cast<std::size_t>(vbr->clusterSizeBytes());
    const std::size_t root = *vbr->byteOffset(vbr->rootDirectoryCluster);
    // A zero type byte marks the end of the directory, so the new set goes right behind the
    // entries that formatting left there.
    std::size_t slot = root;
    while (bytes[slot] != 0) slot += 32;
    const std::uint32_t lastCluster = vbr->clusterCount + 1;
    // Stops 100 bytes short of a full cluster, so a digest that took in the rest of the cluster
    // would not match.
    const std::string payload = patternText(clusterSize - 100, 'x');
    const Entries set = EntrySet{u"Field notes \u00E9t\u00E9.txt", lastCluster, payload.size()}.entries();
    // The scan reads each directory cluster on its own, so the set must lie wholly in the root's
    // first one.
    ASSERT_LE(slot + 32 * set.size(), root + clusterSize);
    for (const Entry& entry : set) {
        std::ranges::copy(entry, bytes.begin() + static_cast<std::ptrdiff_t>(slot));
        slot += 32;
    }
    std::ranges::copy(payload, bytes.begin() + static_cast<std::ptrdiff_t>(*vbr->byteOffset(lastCluster)));

    const Items items = scan(bytes);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].displayName, "Field notes \u00E9t\u00E9.txt");
    EXPECT_EQ(items[0].byteLength, static_cast<std::int64_t>(payload.size()));
    EXPECT_EQ(items[0].sha256, digestOf(payload));
}

TEST_F(ExFATScanTest, ARunPastTheEndOfTheVolumeKeepsOnlyItsBytesThoughTheSourceGoesOn) {
    Image bytes;
    ASSERT_NO_FATAL_FAILURE(formatVolume("followed.img", bytes));
    const std::size_t volumeBytes = bytes.size();
    const auto vbr = exfat::parseVBR(bytes);
    ASSERT_TRUE(vbr);
    EXPECT_EQ(vbr->volumeByteLength(), volumeBytes);
    const auto clusterSize = static_cast<std::size_t>(vbr->clusterSizeBytes());
    const std::uint32_t lastCluster = vbr->clusterCount + 1;
    const std::size_t position = *vbr->byteOffset(lastCluster);
    const std::string payload = patternText(3 * clusterSize, 'z');
    // What the volume holds from the last cluster's start onward. The assertion after it makes
    // sure that the run of three clusters really goes past the end.
    const std::size_t inside = volumeBytes - position;
    ASSERT_LT(inside, payload.size());
    std::size_t slot = *vbr->byteOffset(vbr->rootDirectoryCluster);
    while (bytes[slot] != 0) slot += 32;
    // Stored as one piece, the run is not graded down for crossing clusters in use, which leaves
    // the cut at the volume's end as the reason for the partial grade.
    for (const Entry& entry : EntrySet{u"tail.bin", lastCluster, payload.size()}.contiguous().entries()) {
        std::ranges::copy(entry, bytes.begin() + static_cast<std::ptrdiff_t>(slot));
        slot += 32;
    }
    std::ranges::copy(std::string_view(payload).substr(0, inside), bytes.begin() + static_cast<std::ptrdiff_t>(position));
    const std::string behind = patternText(1'048'576, 'n');  // another volume's bytes
    // With these bytes behind the volume, a read of the whole run would succeed and take in
    // foreign data. The limit has to come from the volume's length, not from the end of the
    // source.
    bytes.insert(bytes.end(), behind.begin(), behind.end());

    const Items items = scan(bytes);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].byteLength, static_cast<std::int64_t>(inside));
    EXPECT_EQ(items[0].sha256, digestOf(payload.substr(0, inside)));
    EXPECT_EQ(items[0].integrity, pelorin::RescueIntegrity::partial);
}

TEST_F(ExFATScanTest, ARunCrossingClustersInUseIsGradedAsProbablyFragmentedUnlessStoredInOnePiece) {
    Image bytes;
    ASSERT_NO_FATAL_FAILURE(formatVolume("fragmented.img", bytes));

    // The root directory's own cluster is in use in the allocation bitmap; the last clusters are free.
    const auto vbr = exfat::parseVBR(bytes);
    ASSERT_TRUE(vbr);
    const auto clusterSize = static_cast<std::uint64_t>(vbr->clusterSizeBytes());
    const std::uint32_t root = vbr->rootDirectoryCluster;
    const std::uint32_t lastCluster = vbr->clusterCount + 1;
    std::size_t slot = *vbr->byteOffset(root);
    while (bytes[slot] != 0) slot += 32;
    // The first two runs start one cluster before the root and cross it, differing only in the
    // flag for consecutive clusters. The third covers the last three clusters, ending exactly at
    // the last. No content is written for them, so the grades do not depend on it.
    for (const auto& set : {EntrySet{u"across.bin", root - 1, 3 * clusterSize},
                            EntrySet{u"onepiece.bin", root - 1, 3 * clusterSize}.contiguous(),
                            EntrySet{u"free.bin", lastCluster - 2, 3 * clusterSize}}) {
        for (const Entry& entry : set.entries()) {
            std::ranges::copy(entry, bytes.begin() + static_cast<std::ptrdiff_t>(slot));
            slot += 32;
        }
    }

    std::map<std::string, pelorin::RescueIntegrity> grades;
    for (const auto& item : scan(bytes)) grades[item.displayName] = item.integrity;
    // Comparing the whole map also checks that nothing but these three names is listed.
    EXPECT_EQ(grades, (std::map<std::string, pelorin::RescueIntegrity>{
                          {"across.bin", pelorin::RescueIntegrity::partial},
                          {"onepiece.bin", pelorin::RescueIntegrity::excellent},
                          {"free.bin", pelorin::RescueIntegrity::excellent},
                      }));
}

}  // namespace
