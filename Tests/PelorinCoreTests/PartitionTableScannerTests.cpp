/*
 * Writes MBR and GPT structures into small images and checks the slices that
 * discoverPartitionOffsets reports. A readable source of at least one sector is expected first as
 * a whole, followed by its usable GPT entries, or by its MBR entries when no GPT can be used. The
 * fixture's scan stores an image and scans it by path. The simulated medium can fail reads, record
 * them or act as a device with large sectors, and has to be set up before the scan. The last two
 * tests cover the name decoder and the JSON form of a slice.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "HostPlatform/JsonCodec.hpp"
#include "PelorinCore/Engine/LittleEndianWriter.hpp"
#include "PelorinCore/Engine/PartitionTableScanner.hpp"
#include "PelorinCore/Engine/SimulatedRawMedium.hpp"
#include "Support/TempDir.hpp"

namespace pelorin {
// GoogleTest finds this function through the namespace of the slice, so it has to be declared
// here. A failed comparison then shows the fields as JSON.
void PrintTo(const DiscoveredPartitionSlice& slice, std::ostream* out) {
    *out << host::encodeJson(slice, host::JsonStyle::compact);
}
}  // namespace pelorin

namespace {

namespace le = pelorin::LittleEndianWriter;
using pelorin::DiscoveredPartitionSlice;
using Slices = std::vector<DiscoveredPartitionSlice>;
using Image = std::vector<std::uint8_t>;

// A partition as the table stores it. The last LBA is included, so 34 to 99 is 66 sectors.
struct GPTEntry {
    std::uint64_t firstLBA;
    std::uint64_t lastLBA;
    std::u16string name;
    // False leaves the type GUID at zero, which marks the entry as free even though its range and
    // name are filled in.
    bool used = true;
};

// A GPT header at LBA 1 whose entry array starts at `entryLBA`; the entries given are written at
// their index. No CRC is written: the scanner does not check them.
void putGPT(Image& image, std::size_t sectorSize, std::uint64_t entryLBA, std::uint32_t entryCount,
            std::uint32_t entrySize, const std::vector<std::pair<std::size_t, GPTEntry>>& entries) {
    std::memcpy(&image[sectorSize], "EFI PART", 8);
    le::writeUInt64LE(image, sectorSize + 72, entryLBA);
    le::writeUInt32LE(image, sectorSize + 80, entryCount);
    le::writeUInt32LE(image, sectorSize + 84, entrySize);
    for (const auto& [index, entry] : entries) {
        // Entry 2 of 128 bytes in an array at LBA 2 lies at 2 * 512 + 2 * 128 = 1,280 with
        // 512-byte sectors.
        const std::size_t at = entryLBA * sectorSize + index * entrySize;
        if (entry.used) image[at] = 0xAF;  // any non-zero type GUID
        le::writeUInt64LE(image, at + 32, entry.firstLBA);
        le::writeUInt64LE(image, at + 40, entry.lastLBA);
        // From offset 56, an entry of 128 bytes has room for 36 units; more would run into the
        // next entry.
        for (std::size_t i = 0; i < entry.name.size(); ++i) le::writeUInt16LE(image, at + 56 + 2 * i, entry.name[i]);
    }
}

// Writes one of the four 16-byte entries, index 0 to 3. The last ends at 446 + 64 = 510, where the
// signature begins, and each call sets that signature too.
void putMBREntry(Image& image, int index, std::uint8_t type, std::uint32_t firstLBA, std::uint32_t sectorCount) {
    const std::size_t at = 446 + 16 * static_cast<std::size_t>(index);
    image[at + 4] = type;
    le::writeUInt32LE(image, at + 8, firstLBA);
    le::writeUInt32LE(image, at + 12, sectorCount);
    image[510] = 0x55;
    image[511] = 0xAA;
}

DiscoveredPartitionSlice wholeSource(std::uint64_t total) { return {"raw-0", "Superfloppy", "Offset 0", 0, total}; }

class PartitionTableScannerTest : public ::testing::Test {
protected:
    Slices scan(const Image& image) {
        testsupport::writeFile(path(), std::string(image.begin(), image.end()));
        return pelorin::PartitionTableScanner::discoverPartitionOffsets(path(), std::nullopt);
    }
    std::string path() const { return (dir / "disk.img").string(); }

    testsupport::TempDir dir{"pelorin-partitions"};
    pelorin::SimulatedRawMedium medium;
    // Declared after the medium it refers to, so that it is destroyed before it.
    pelorin::ScopedRawReadSeam seam{medium};
};

// 256 sectors of 512 bytes, a protective MBR and a GPT of 128 entries at LBA 2.
Image gptDisk() {
    Image image(256 * 512, 0);
    putMBREntry(image, 0, 0xEE, 1, 255);
    // The array takes 128 * 128 / 512 = 32 sectors, LBA 2 to 33, so 34 is the first one free for a
    // partition. Of the entries below, 0 and 2 are usable; each of the others breaks one rule.
    putGPT(image, 512, 2, 128, 128,
           {{0, {34, 99, u"Donn\u00E9es \U0001F4BE"}},
            {1, {40, 50, u"unused", false}},
            {2, {100, 400, u""}},  // runs past the end of the disk
            {3, {0, 10, u"starts at LBA 0"}},
            {4, {60, 59, u"ends before it starts"}},
            {5, {34, 40, u"same start as the first"}}});
    return image;
}

TEST_F(PartitionTableScannerTest, SourcesBelowOneSectorGiveNothingAndAnEmptySectorGivesTheWholeSource) {
    EXPECT_EQ(scan(Image(511, 0)), Slices{});
    EXPECT_EQ(scan(Image(512, 0)), Slices{wholeSource(512)});
}

TEST_F(PartitionTableScannerTest, GPTDiskYieldsItsUsablePartitionsAfterTheWholeSource) {
    const Image image = gptDisk();
    // Entry 2 is clipped to 256 - 100 = 156 sectors. Its id keeps the index in the table, while
    // the name that replaces its empty one counts from 1.
    EXPECT_EQ(scan(image), (Slices{wholeSource(image.size()),
                                   {"gpt-0", "GPT", "Donn\u00E9es \U0001F4BE", 34 * 512, 66 * 512},
                                   {"gpt-2", "GPT", "GPT Partition 3", 100 * 512, image.size() - 100 * 512}}));
}

TEST_F(PartitionTableScannerTest, UnusableGPTHeaderFallsBackToTheMBRWhoseProtectiveEntryIsSkipped) {
    struct Case {
        const char* what;
        void (*damage)(Image&, pelorin::SimulatedRawMedium&);
    };
    // The last two cases concern the range: 250 + 32 sectors end beyond 256, and 2^60 * 512 = 2^69
    // wraps to 0 in 64 bits, so the multiplication itself has to be checked.
    const Case cases[] = {
        {"bad signature", [](Image& image, pelorin::SimulatedRawMedium&) { image[512] = 'e'; }},
        {"unreadable header", [](Image&, pelorin::SimulatedRawMedium& medium) { medium.failReads(512, 512); }},
        {"unreadable entry array", [](Image&, pelorin::SimulatedRawMedium& medium) { medium.failReads(2 * 512, 512); }},
        {"entry size 127", [](Image& image, pelorin::SimulatedRawMedium&) { le::writeUInt32LE(image, 512 + 84, 127); }},
        {"entry size 513", [](Image& image, pelorin::SimulatedRawMedium&) { le::writeUInt32LE(image, 512 + 84, 513); }},
        {"no entries", [](Image& image, pelorin::SimulatedRawMedium&) { le::writeUInt32LE(image, 512 + 80, 0); }},
        {"array past the end",
         [](Image& image, pelorin::SimulatedRawMedium&) { le::writeUInt64LE(image, 512 + 72, 250); }},
        {"array offset overflows",
         [](Image& image, pelorin::SimulatedRawMedium&) { le::writeUInt64LE(image, 512 + 72, 1ULL << 60); }},
    };
    for (const auto& c : cases) {
        // A medium for each case keeps a planned read failure from reaching the next one. The seam
        // directs reads to it until the loop body ends.
        pelorin::SimulatedRawMedium caseMedium;
        pelorin::ScopedRawReadSeam caseSeam(caseMedium);
        Image image = gptDisk();
        // Shows that the MBR was used: this entry is in no GPT, and the 0xEE entry beside it must
        // not appear.
        putMBREntry(image, 1, 0x83, 200, 8);
        c.damage(image, caseMedium);
        EXPECT_EQ(scan(image), (Slices{wholeSource(image.size()), {"mbr-1", "MBR", "MBR Partition 2 (0x83)", 200 * 512,
                                                                   8 * 512}}))
            << c.what;
    }
}

TEST_F(PartitionTableScannerTest, AReadableGPTWithoutPartitionsEndsTheSearch) {
    Image image(256 * 512, 0);
    // A usable MBR entry that must stay out of the result, because a readable GPT settles the
    // matter even when it is empty.
    putMBREntry(image, 0, 0x07, 100, 8);
    putGPT(image, 512, 2, 128, 128, {});
    EXPECT_EQ(scan(image), Slices{wholeSource(image.size())});
}

TEST_F(PartitionTableScannerTest, OnlyTheFirst128EntriesAreExamined) {
    Image image(256 * 512, 0);
    // 200 claimed entries of 128 bytes: the array takes 50 sectors from LBA 2.
    putGPT(image, 512, 2, 200, 128, {{127, {100, 109, u"last"}}, {128, {120, 129, u"beyond"}}});
    // Index 127 is the last one examined, so the entry at 128 is missing although the header
    // claims 200.
    EXPECT_EQ(scan(image), (Slices{wholeSource(image.size()), {"gpt-127", "GPT", "last", 100 * 512, 10 * 512}}));
}

TEST_F(PartitionTableScannerTest, MBREntriesUse512ByteSectorsAndKeepTheFirstOfEachStart) {
    // 4 MiB are 8,192 sectors, so entry 1 keeps 8,192 - 2,048 = 6,144 of its 100,000.
    Image image(4 * 1024 * 1024, 0);
    putMBREntry(image, 0, 0x0B, 63, 100);
    putMBREntry(image, 1, 0x07, 2048, 100'000);  // clipped to the end of the source
    putMBREntry(image, 2, 0x05, 63, 10);          // same start as the first entry
    putMBREntry(image, 3, 0x83, 8192, 10);        // starts at the end of the source
    EXPECT_EQ(scan(image), (Slices{wholeSource(image.size()),
                                   {"mbr-0", "MBR", "MBR Partition 1 (0x0B)", 63 * 512, 100 * 512},
                                   {"mbr-1", "MBR", "MBR Partition 2 (0x07)", 1'048'576, image.size() - 1'048'576}}));
}

TEST_F(PartitionTableScannerTest, SourceTooShortForAGPTIsOnlyReadForItsMBR) {
    // One byte less than 34 sectors, the room for an MBR, a GPT header and 32 sectors of entries.
    Image image(34 * 512 - 1, 0);
    putGPT(image, 512, 2, 4, 128, {{0, {3, 10, u"never read"}}});
    putMBREntry(image, 0, 0x0C, 4, 20);
    EXPECT_EQ(scan(image), (Slices{wholeSource(image.size()), {"mbr-0", "MBR", "MBR Partition 1 (0x0C)", 4 * 512,
                                                               20 * 512}}));
    // The missing slice alone would not show whether the GPT was looked at. The recorded reads do:
    // none starts beyond the MBR.
    for (const auto& read : medium.reads()) EXPECT_EQ(read.offset, 0u);
}

TEST_F(PartitionTableScannerTest, FourKilobyteSectorGPTIsFoundOnADeviceButNotInAnImageFile) {
    Image image(64 * 4096, 0);
    putMBREntry(image, 0, 0xEE, 1, 63);
    putGPT(image, 4096, 2, 128, 128, {{0, {6, 9, u"data"}}});
    const Slices deviceSlices{wholeSource(image.size()), {"gpt-0", "GPT", "data", 6 * 4096, 4 * 4096}};

    // In an image file the header at 4,096 is not found, and the protective entry gives no slice.
    EXPECT_EQ(scan(image), Slices{wholeSource(image.size())});
    medium.presentAsDevice(4096);
    EXPECT_EQ(scan(image), deviceSlices);
}

TEST_F(PartitionTableScannerTest, HeaderAt512IsTriedBeforeTheDeviceSectorSize) {
    Image image(64 * 4096, 0);
    // The two tables do not overlap: the headers lie at 512 and 4,096, the arrays at 64 * 512 =
    // 32,768 and 2 * 4096 = 8,192.
    putGPT(image, 512, 64, 4, 128, {{0, {100, 107, u"small sectors"}}});
    putGPT(image, 4096, 2, 4, 128, {{0, {6, 9, u"large sectors"}}});
    medium.presentAsDevice(4096);
    EXPECT_EQ(scan(image), (Slices{wholeSource(image.size()), {"gpt-0", "GPT", "small sectors", 100 * 512, 8 * 512}}));
}

TEST_F(PartitionTableScannerTest, GivenDescriptorIsLeftOpenAndAnUnopenablePathGivesNothing) {
    Image image = gptDisk();
    // Called to put the image on disk; the result is not needed.
    scan(image);
    const int fd = ::open(path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The path does not exist, so the three slices can come only from the descriptor.
    EXPECT_EQ(pelorin::PartitionTableScanner::discoverPartitionOffsets("/nonexistent/disk", fd).size(), 3u);
    // fcntl fails on a closed descriptor, so this shows that it is still open.
    EXPECT_EQ(::fcntl(fd, F_GETFD), FD_CLOEXEC);
    ::close(fd);

    EXPECT_EQ(pelorin::PartitionTableScanner::discoverPartitionOffsets((dir / "missing.img").string(), std::nullopt),
              Slices{});
    EXPECT_EQ(pelorin::PartitionTableScanner::discoverPartitionOffsets((dir / "missing.img").string(), -1), Slices{});
}

TEST(PartitionTableScanner, NamesStopAtTheFirstZeroUnitAndSurviveLoneSurrogates) {
    using pelorin::PartitionTableScanner::decodeUTF16LEName;
    const std::vector<std::uint8_t> bytes{'E', 0, 'F', 0, 'I', 0, 0, 0, 'X', 0};
    EXPECT_EQ(decodeUTF16LEName(bytes), "EFI");
    EXPECT_EQ(decodeUTF16LEName(std::vector<std::uint8_t>{'A', 0, 'B'}), "A");  // a last odd byte is no unit
    // A high surrogate without its partner becomes U+FFFD, and the unit after it is kept.
    EXPECT_EQ(decodeUTF16LEName(std::vector<std::uint8_t>{0x3D, 0xD8, 'A', 0}), "\uFFFDA");
}

TEST(DiscoveredPartitionSlice, JsonHasExactlyTheFieldNamesAndRequiresThemAll) {
    // The length, 2^40, needs more than 32 bits, so a narrowed number would show up in the JSON.
    const DiscoveredPartitionSlice slice{"gpt-1", "GPT", "Data", 1'048'576, 1ULL << 40};
    const auto json = host::parseJson(host::encodeJson(slice));
    EXPECT_EQ(json, host::parseJson(R"({"id":"gpt-1","scheme":"GPT","name":"Data","byteOffset":1048576,
                                        "byteLength":1099511627776})"));
    EXPECT_EQ(host::decodeJson<DiscoveredPartitionSlice>(json.dump()), slice);
    // Removing one field is enough for decoding to throw; no default is put in its place.
    auto missing = json;
    missing.erase("name");
    EXPECT_THROW(host::decodeJson<DiscoveredPartitionSlice>(missing.dump()), host::JsonDecodeError);
}

}  // namespace
