// Raw photos as cameras lay them out (directories and maker notes first, a JPEG preview, the sensor
// data behind it) carved whole, with a file of every kind right behind them, on cards of zeros,
// random bytes and text; and a real multi-page TIFF cut between its last directory and that
// directory's values, which must not hide the file that took their place.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCoreTests/Support/CameraRawFiles.hpp"
#include "PelorinCoreTests/Support/KindSampleScan.hpp"
#include "PelorinCoreTests/Support/MediaTools.hpp"

namespace {

using carving::Bytes;
using carving::digest;
using carving::fillerName;
using carving::Filler;
using pelorin::RecoverableFileItem;
using pelorin::RescueIntegrity;

constexpr std::size_t cluster = 4096;
constexpr Filler fillers[] = {Filler::zero, Filler::random, Filler::text};

std::size_t nextCluster(std::size_t at) { return (at + 2 * cluster) / cluster * cluster; }

class CarvedCameraRaws : public carving::KindSampleScan {};

TEST_F(CarvedCameraRaws, ARawPhotoIsWholeWithItsPreviewAndSensorDataWhateverFollowsIt) {
    const std::size_t sensorSizes[] = {6 * 1024, 48 * 1024 + 3, 160 * 1024};
    std::vector<carving::CameraRaw> raws;
    for (const auto style : carving::everyRawStyle) {
        for (const auto size : sensorSizes) raws.push_back(carving::cameraRaw(style, size));
    }
    const auto kinds = everyKind();
    for (std::size_t f = 0; f < std::size(fillers); ++f) {
        struct Slot {
            std::size_t rawAt;
            std::size_t nextAt;
            const carving::CameraRaw* raw;
            const std::string* kind;
            const Bytes* next;
        };
        // Every style before every kind in each filler; the sizes and gaps take turns.
        std::vector<Slot> slots;
        std::size_t at = cluster;
        std::size_t turn = f;
        for (std::size_t style = 0; style < std::size(carving::everyRawStyle); ++style) {
            for (const auto& [kind, bytes] : kinds) {
                const auto& raw = raws[style * std::size(sensorSizes) + turn % std::size(sensorSizes)];
                const std::size_t gap = turn++ % 2 == 0 ? 0 : 7;
                slots.push_back({at, at + raw.bytes.size() + gap, &raw, &kind, bytes});
                at = nextCluster(at + raw.bytes.size() + gap + bytes->size());
            }
        }
        carving::RawImage image(at + cluster, fillers[f]);
        for (const auto& slot : slots) image.place(slot.rawAt, slot.raw->bytes).place(slot.nextAt, *slot.next);
        const auto items = scan(image);

        for (const auto& slot : slots) {
            SCOPED_TRACE(slot.raw->name + ", then " + *slot.kind + ", " + fillerName(fillers[f]) + " filler");
            const auto* raw = itemAt(items, slot.rawAt);
            ASSERT_NE(raw, nullptr) << "the raw photo is not listed";
            EXPECT_EQ(raw->byteLength, std::ssize(slot.raw->bytes));
            EXPECT_EQ(raw->sha256, digest(slot.raw->bytes));
            // Lossless JPEG sensor data are checked to their end; others are taken on their size.
            const bool checked = slot.raw->name.starts_with("dng") || slot.raw->name.starts_with("cr2");
            EXPECT_EQ(raw->integrity, checked ? RescueIntegrity::excellent : RescueIntegrity::good) << raw->notes;
            // Its own preview is no file of its own.
            const auto inside = std::ranges::find_if(items, [&](const RecoverableFileItem& item) {
                return item.byteOffset > slot.rawAt && item.byteOffset < slot.nextAt;
            });
            EXPECT_EQ(inside, items.end()) << "an item starts inside the raw photo at "
                                           << (inside == items.end() ? 0 : inside->byteOffset - slot.rawAt);
            const auto* next = itemAt(items, slot.nextAt);
            ASSERT_NE(next, nullptr) << "the file behind the raw photo is not listed";
            if (samples->whole.contains(*slot.kind)) {
                EXPECT_EQ(next->byteLength, std::ssize(*slot.next));
                EXPECT_EQ(next->sha256, digest(*slot.next));
            }
        }
    }
}

// The directories of a TIFF that libtiff wrote, in order, each with where its table ends and
// where the first of its values that do not fit their entries lies.
struct DirectoryPlace {
    std::size_t tableEnd;
    std::size_t firstValue;
};

std::vector<DirectoryPlace> directoryPlaces(const Bytes& tiff) {
    std::vector<DirectoryPlace> places;
    for (std::uint32_t at = pelorin::RawSourceReader::readUInt32LE(tiff, 4); at != 0 && places.size() < 16;) {
        const std::size_t count = pelorin::RawSourceReader::readUInt16LE(tiff, at);
        DirectoryPlace place{at + 2 + 12 * count + 4, tiff.size()};
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t entry = at + 2 + 12 * i;
            const std::uint16_t type = pelorin::RawSourceReader::readUInt16LE(tiff, static_cast<std::int64_t>(entry + 2));
            const std::uint32_t n = pelorin::RawSourceReader::readUInt32LE(tiff, static_cast<std::int64_t>(entry + 4));
            const std::size_t size = type == 3 ? 2 : type == 4 ? 4 : type == 5 ? 8 : 1;
            if (n * size > 4) {
                place.firstValue = std::min<std::size_t>(
                    place.firstValue, pelorin::RawSourceReader::readUInt32LE(tiff, static_cast<std::int64_t>(entry + 8)));
            }
        }
        places.push_back(place);
        at = pelorin::RawSourceReader::readUInt32LE(tiff, static_cast<std::int64_t>(place.tableEnd - 4));
    }
    return places;
}

TEST_F(CarvedCameraRaws, ATIFFCutBeforeItsLastDirectorysValuesHidesNoFileBehindIt) {
    const auto path = dir / "pages.tif";
    ASSERT_TRUE(testsupport::runsCleanly(testsupport::convertTool,
                                         {"-size", "80x60", "-seed", "4", "plasma:fractal", "plasma:fractal",
                                          "plasma:fractal", "-compress", "none", "-endian", "LSB", path.string()}));
    const std::string text = testsupport::readFile(path);
    const Bytes pages(text.begin(), text.end());
    const auto places = directoryPlaces(pages);
    ASSERT_EQ(places.size(), 3U);
    // libtiff writes each directory's values right behind its table.
    ASSERT_GE(places.back().firstValue, places.back().tableEnd);
    ASSERT_LT(places.back().firstValue, pages.size());
    const Bytes cut(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(places.back().tableEnd));

    const auto kinds = everyKind();
    for (std::size_t f = 0; f < std::size(fillers); ++f) {
        std::vector<std::pair<std::size_t, std::pair<const std::string*, const Bytes*>>> slots;
        std::size_t at = cluster;
        std::size_t turn = f;
        for (const auto& [kind, bytes] : kinds) {
            const std::size_t gap = turn++ % 2 == 0 ? 0 : 7;
            slots.push_back({at, {&kind, bytes}});
            at = nextCluster(at + cut.size() + gap + bytes->size());
        }
        carving::RawImage image(at + cluster, fillers[f]);
        std::vector<std::size_t> nextAts;
        turn = f;
        for (const auto& [cutAt, next] : slots) {
            const std::size_t gap = turn++ % 2 == 0 ? 0 : 7;
            nextAts.push_back(cutAt + cut.size() + gap);
            image.place(cutAt, cut).place(nextAts.back(), *next.second);
        }
        const auto items = scan(image);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const auto& [cutAt, next] = slots[i];
            SCOPED_TRACE("3-page TIFF cut, then " + *next.first + ", " + fillerName(fillers[f]) + " filler");
            const auto* behind = itemAt(items, nextAts[i]);
            ASSERT_NE(behind, nullptr) << "the file behind the cut TIFF is not listed";
            if (samples->whole.contains(*next.first)) {
                EXPECT_EQ(behind->byteLength, std::ssize(*next.second));
                EXPECT_EQ(behind->sha256, digest(*next.second));
            }
            if (const auto* tiff = itemAt(items, cutAt)) {
                EXPECT_EQ(tiff->integrity, RescueIntegrity::partial);
                EXPECT_LE(tiff->byteOffset + static_cast<std::uint64_t>(tiff->byteLength), nextAts[i]);
            }
        }
    }
}

}  // namespace
