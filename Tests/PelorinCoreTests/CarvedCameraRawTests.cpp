// Raw photos as cameras lay them out (directories and maker notes first, then a JPEG preview and
// the sensor data, in either order) carved whole, with a file of every kind right behind them, on
// cards of zeros, random bytes and text; and a real multi-page TIFF cut between one of its
// directories and that directory's values, which must not hide the file that took their place.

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
        for (const auto size : sensorSizes) raws.push_back(carving::cameraRaw(style, size, size == sensorSizes[1]));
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
            // Each keeps a thumbnail or sensor data that can only be taken on their size.
            EXPECT_EQ(raw->integrity, RescueIntegrity::good) << raw->notes;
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

// A TIFF that libtiff wrote, cut right behind the table of one of its directories or a few bytes
// into that directory's values: none of the values past the cut vouches for itself or for any other.
class CarvedCutTIFFs : public carving::KindSampleScan, public ::testing::WithParamInterface<int> {};

TEST_P(CarvedCutTIFFs, ATIFFCutBeforeADirectorysValuesHidesNoFileBehindIt) {
    const auto path = dir / "pages.tif";
    ASSERT_TRUE(testsupport::runsCleanly(testsupport::convertTool,
                                         {"-size", "80x60", "-seed", "4", "plasma:fractal", "plasma:fractal",
                                          "plasma:fractal", "-compress", "none", "-endian", "LSB", path.string()}));
    const std::string text = testsupport::readFile(path);
    const Bytes pages(text.begin(), text.end());
    const auto places = directoryPlaces(pages);
    ASSERT_EQ(places.size(), 3U);
    // The second directory and its values, or the last one's table and a few bytes of its values.
    const auto& place = GetParam() < 0 ? places[1] : places.back();
    const std::size_t cutLength = place.tableEnd + static_cast<std::size_t>(std::max(GetParam(), 0));
    // libtiff writes each directory's values right behind its table.
    ASSERT_GE(place.firstValue, place.tableEnd);
    ASSERT_LT(cutLength, pages.size());
    const Bytes cut(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(cutLength));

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

// -1: behind the second directory's table; 0, 8 and 35 bytes past the last one's, inside its values.
INSTANTIATE_TEST_SUITE_P(CutPoints, CarvedCutTIFFs, ::testing::Values(-1, 0, 8, 35));

}  // namespace
