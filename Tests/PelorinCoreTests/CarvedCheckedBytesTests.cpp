// A file's structure vouches only for the bytes it checked: sensor data that only their size
// accounts for are searched for the file written over them even where the raw photo's previews
// follow; a raw photo larger than its row keeps what fits; a stream cut before another ends where
// the other begins; a file cut by the end of the source says how long its header states it was.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "PelorinCoreTests/Support/CameraRawFiles.hpp"
#include "PelorinCoreTests/Support/KindSampleScan.hpp"
#include "PelorinCoreTests/Support/MediaTools.hpp"

namespace {

using carving::Bytes;
using carving::ByteWriter;
using carving::digest;
using carving::fillerName;
using carving::Filler;
using pelorin::RecoverableFileItem;
using pelorin::RescueIntegrity;

constexpr std::size_t cluster = 4096;
constexpr std::size_t mebibyte = 1'048'576;
constexpr Filler fillers[] = {Filler::zero, Filler::random, Filler::text};

std::size_t nextCluster(std::size_t at) { return (at + 2 * cluster) / cluster * cluster; }

std::uint64_t endOf(const RecoverableFileItem& item) {
    return item.byteOffset + static_cast<std::uint64_t>(item.byteLength);
}

Bytes prefix(const Bytes& bytes, std::size_t count) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

class CarvedCheckedBytes : public carving::KindSampleScan {
protected:
    // The file behind a cut one is listed to the byte, and the cut one ends before it, never whole.
    void expectCutBefore(const std::vector<RecoverableFileItem>& items, std::size_t cutAt, std::size_t nextAt,
                         const std::string& nextKind, const Bytes& next) {
        const auto* behind = itemAt(items, nextAt);
        ASSERT_NE(behind, nullptr) << "the file behind is not listed";
        if (samples->whole.contains(nextKind)) {
            EXPECT_EQ(behind->byteLength, std::ssize(next));
            EXPECT_EQ(behind->sha256, digest(next));
        }
        if (const auto* cut = itemAt(items, cutAt)) {
            EXPECT_NE(cut->integrity, RescueIntegrity::excellent) << cut->notes;
            EXPECT_LE(endOf(*cut), nextAt) << cut->notes;
        }
    }
};

TEST_F(CarvedCheckedBytes, AFileWrittenOverARawPhotosSensorDataIsListedThoughItsPreviewsFollowThem) {
    const auto kinds = everyKind();
    std::vector<carving::CameraRaw> raws;
    for (const auto style : {carving::RawStyle::dng, carving::RawStyle::nef, carving::RawStyle::arw,
                             carving::RawStyle::cr2}) {
        raws.push_back(carving::cameraRaw(style, 160 * 1024, true));
    }
    for (std::size_t f = 0; f < std::size(fillers); ++f) {
        struct Slot {
            std::size_t rawAt;
            std::size_t nextAt;
            const std::string* kind;
            const Bytes* next;
        };
        std::vector<Slot> slots;
        std::vector<Bytes> damaged;
        damaged.reserve(kinds.size());
        std::size_t at = cluster;
        std::size_t turn = f;
        for (const auto& [kind, bytes] : kinds) {
            const auto& raw = raws[turn++ % raws.size()];
            // A file as large as the sensor data or smaller, written a cluster or two into them.
            if (bytes->size() + 2 * cluster > raw.bytes.size() - raw.sensorAt) continue;
            const std::size_t into = raw.sensorAt + (turn % 2 == 0 ? cluster : 2 * cluster + 7);
            Bytes over = raw.bytes;
            std::ranges::copy(*bytes, over.begin() + static_cast<std::ptrdiff_t>(into));
            damaged.push_back(std::move(over));
            slots.push_back({at, at + into, &kind, bytes});
            at = nextCluster(at + raw.bytes.size());
        }
        ASSERT_GT(slots.size(), kinds.size() / 2);
        carving::RawImage image(at + cluster, fillers[f]);
        for (std::size_t i = 0; i < slots.size(); ++i) image.place(slots[i].rawAt, damaged[i]);
        const auto items = scan(image);
        for (const auto& slot : slots) {
            SCOPED_TRACE(*slot.kind + " written over the sensor data, " + fillerName(fillers[f]) + " filler");
            expectCutBefore(items, slot.rawAt, slot.nextAt, *slot.kind, *slot.next);
        }
    }
}

// A raw photo whose one strip of sensor data runs `sensorBytes` from where the camera put it.
Bytes withSensorBytes(const carving::CameraRaw& raw, std::uint32_t sensorBytes) {
    Bytes bytes = raw.bytes;
    // The strip's byte count, the one value of tag 279 (LONG) of the sensor data's directory.
    const Bytes entry = ByteWriter().le16(279).le16(4).le32(1).le32(static_cast<std::uint32_t>(
                                                                         raw.bytes.size() - raw.sensorAt)).bytes();
    const auto found = std::ranges::search(bytes, entry);
    EXPECT_FALSE(found.empty());
    const Bytes count = ByteWriter().le32(sensorBytes).bytes();
    std::ranges::copy(count, found.begin() + 8);
    return bytes;
}

TEST_F(CarvedCheckedBytes, ARawPhotoLargerThanItsRowKeepsTheBytesThatFitAndSaysHowLargeItIs) {
    const auto raw = carving::cameraRaw(carving::RawStyle::arw, 64 * 1024);
    constexpr std::uint32_t sensorBytes = 100 * mebibyte;
    const Bytes large = withSensorBytes(raw, sensorBytes);
    const std::size_t rowLimit = 80 * mebibyte;
    const std::size_t stated = raw.sensorAt + sensorBytes;
    const Bytes photo = carving::jpeg(true);
    // Alone, and with a photo written over its sensor data 40 MiB in.
    for (const bool overwritten : {false, true}) {
        SCOPED_TRACE(overwritten ? "a photo written over its sensor data" : "alone");
        carving::RawImage image(cluster + rowLimit + 2 * cluster, Filler::text);
        image.place(cluster, large);
        const std::size_t photoAt = cluster + 40 * mebibyte;
        if (overwritten) image.place(photoAt, photo);
        const auto items = scan(image);
        const auto* item = itemAt(items, cluster);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->integrity, RescueIntegrity::partial) << item->notes;
        if (overwritten) {
            EXPECT_EQ(endOf(*item), photoAt) << item->notes;
            ASSERT_NE(itemAt(items, photoAt), nullptr);
            EXPECT_EQ(itemAt(items, photoAt)->byteLength, std::ssize(photo));
        } else {
            EXPECT_EQ(item->byteLength, static_cast<std::int64_t>(rowLimit));
            EXPECT_NE(item->notes.find(fmt::format("{} of the {} bytes its header states", rowLimit, stated)),
                      std::string::npos)
                << item->notes;
        }
    }
}

// A bzip2 stream of blocks whose CRCs are all zero: the CRC they combine to is zero as well, however
// many of them there are, so two such streams read as one add up as soundly as each does alone.
Bytes zeroCRCStream(std::size_t blocks, bool ended, unsigned seed) {
    std::mt19937 random(seed);
    ByteWriter w;
    w.text("BZh9");
    for (std::size_t b = 0; b < blocks; ++b) {
        w.raw({0x31, 0x41, 0x59, 0x26, 0x53, 0x59}).be32(0);
        for (int i = 0; i < 3000; ++i) w.raw({static_cast<std::uint8_t>('a' + random() % 26)});
    }
    if (ended) w.raw({0x17, 0x72, 0x45, 0x38, 0x50, 0x90}).be32(0);
    return w.bytes();
}

TEST_F(CarvedCheckedBytes, ABZip2StreamCutBeforeAnotherEndsWhereTheOtherBeginsHoweverTheirCRCsCombine) {
    const Bytes cut = zeroCRCStream(2, false, 1);
    const Bytes whole = zeroCRCStream(3, true, 2);
    for (const std::size_t gap : {0, 7}) {
        SCOPED_TRACE("gap " + std::to_string(gap));
        carving::RawImage image(4 * cluster + cut.size() + whole.size(), Filler::zero);
        const std::size_t wholeAt = cluster + cut.size() + gap;
        image.place(cluster, cut).place(wholeAt, whole);
        const auto items = scan(image);
        const auto* next = itemAt(items, wholeAt);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->byteLength, std::ssize(whole));
        EXPECT_EQ(next->integrity, RescueIntegrity::excellent);
        const auto* first = itemAt(items, cluster);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->integrity, RescueIntegrity::partial) << first->notes;
        EXPECT_LE(endOf(*first), wholeAt);
    }
}

// A Fujifilm raw file: its header, the directory of its parts, a JPEG preview, the sensor data's
// header and the sensor data.
Bytes fujifilmRaw(std::size_t sensorBytes) {
    const Bytes preview = carving::jpeg(true);
    const std::size_t previewAt = 148;
    const std::size_t headerAt = previewAt + preview.size();
    const std::size_t sensorAt = headerAt + 64;
    ByteWriter w;
    w.text("FUJIFILMCCD-RAW 0201FF383501").padTo(60, 0).text("0100").padTo(84, 0);
    w.be32(static_cast<std::uint32_t>(previewAt)).be32(static_cast<std::uint32_t>(preview.size()));
    w.be32(static_cast<std::uint32_t>(headerAt)).be32(64);
    w.be32(static_cast<std::uint32_t>(sensorAt)).be32(static_cast<std::uint32_t>(sensorBytes));
    w.padTo(previewAt, 0).append(preview).fill(64, 0x11);
    std::mt19937 random(7);
    for (std::size_t i = 0; i < sensorBytes; ++i) w.raw({static_cast<std::uint8_t>(random())});
    return w.bytes();
}

TEST_F(CarvedCheckedBytes, AFileCutByTheEndOfTheSourceSaysHowLongItsHeaderStatesItWas) {
    const std::vector<std::pair<std::string, Bytes>> files{
        {"wav", samples->whole.at("wav").front().bytes},
        {"asf_wmv", samples->whole.at("asf_wmv").front().bytes},
        {"ole_office", samples->whole.at("ole_office").front().bytes},
        {"cab", samples->whole.at("cab").front().bytes},
        {"raf", fujifilmRaw(32 * 1024)},
        {"blender", samples->whole.at("blender").front().bytes},
    };
    for (const auto& [kind, bytes] : files) {
        const std::size_t kept = bytes.size() * 3 / 4;
        SCOPED_TRACE(kind + ", " + std::to_string(kept) + " of " + std::to_string(bytes.size()) + " bytes");
        carving::RawImage image(cluster + kept, Filler::zero);
        image.place(cluster, prefix(bytes, kept));
        const auto items = scan(image);
        const auto* item = itemAt(items, cluster);
        ASSERT_NE(item, nullptr) << "the cut file is not listed";
        EXPECT_EQ(item->byteLength, static_cast<std::int64_t>(kept));
        EXPECT_EQ(item->integrity, RescueIntegrity::partial) << item->notes;
        EXPECT_NE(item->notes.find(fmt::format("{} of the ", kept)), std::string::npos) << item->notes;
        EXPECT_NE(item->notes.find("bytes its header states"), std::string::npos) << item->notes;
    }
}

}  // namespace
