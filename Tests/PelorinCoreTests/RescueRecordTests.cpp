/*
 * Pins down the stored JSON form of the rescue models and the small calculations they offer. Most
 * tests build a value, encode it, look at single keys or texts, and decode it again to compare
 * with the original. Others damage one key of valid JSON and expect a JsonDecodeError. The raw
 * values, key names and numbers checked here are what saved files contain, so changing one of them
 * changes whether older files can still be read.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "PelorinCore/Models/CarveScanProgress.hpp"
#include "PelorinCore/Models/ForensicImageMap.hpp"
#include "PelorinCore/Models/MediaRepairReport.hpp"
#include "PelorinCore/Models/PelorinSettings.hpp"
#include "PelorinCore/Models/RecoverableFileItem.hpp"
#include "PelorinCore/Models/SnapshotDiffEntry.hpp"
#include "Support/RawValueChecks.hpp"

namespace {

using pelorin::FileByteExtent;
using pelorin::RecoverableFileItem;
using pelorin::RescueFileCategory;
using pelorin::RescueIntegrity;
using pelorin::RescueSourceKind;
using pelorin::SectorCellState;

// Parsed from lower case on purpose: the JSON test below expects the same id written in upper
// case.
const auto kItemID = *host::Uuid::parse("6f1c2a3b-4d5e-4f60-8a71-b82c93d4e5f6");

// The smallest item: every optional is absent and the notes are empty. Only the length varies, so
// tests can make items that differ in that one field.
RecoverableFileItem bareItem(std::int64_t byteLength) {
    return RecoverableFileItem(kItemID, "IMG_0042.jpg", "jpg", RescueFileCategory::photo, RescueSourceKind::rawCarve,
                               "/dev/rdisk4", std::nullopt, 1'048'576, byteLength, std::nullopt,
                               RescueIntegrity::good, std::nullopt, std::nullopt, "");
}

// Encoded and parsed again, so each test gets its own valid object to damage.
host::Json itemJson() { return host::parseJson(host::encodeJson(bareItem(4096))); }

// The constructor turns -5 into 0, but decoding must not go through that clamp: a stored -5 comes
// back as -5.
TEST(RecoverableFileItem, ConstructorClampsLengthButReadingKeepsIt) {
    EXPECT_EQ(bareItem(-5).byteLength, 0);
    auto json = itemJson();
    json["byteLength"] = -5;
    EXPECT_EQ(host::decodeJson<RecoverableFileItem>(json.dump()).byteLength, -5);
}

// An absent optional leaves its key out altogether instead of writing null. Reading accepts both
// forms, so the same item comes back either way.
TEST(RecoverableFileItem, AbsentOptionalsAreLeftOutAndReadBackFromMissingOrNull) {
    const auto json = itemJson();
    for (const char* key : {"extents", "sha256", "relativeOriginalPath", "modifiedAt"}) {
        EXPECT_FALSE(json.contains(key)) << key;
    }
    EXPECT_EQ(json["id"], "6F1C2A3B-4D5E-4F60-8A71-B82C93D4E5F6");
    // The category is stored as its plural label, while the source kind is stored by its case
    // name. The two spellings are not interchangeable when reading.
    EXPECT_EQ(json["category"], "Photos");
    EXPECT_EQ(json["sourceKind"], "rawCarve");
    EXPECT_EQ(json["integrity"], "Good");

    auto withNulls = json;
    for (const char* key : {"extents", "sha256", "relativeOriginalPath", "modifiedAt"}) withNulls[key] = nullptr;
    EXPECT_EQ(host::decodeJson<RecoverableFileItem>(withNulls.dump()), bareItem(4096));
    EXPECT_EQ(host::decodeJson<RecoverableFileItem>(json.dump()), bareItem(4096));
}

TEST(RecoverableFileItem, FullItemRoundTrips) {
    auto item = bareItem(12'288);
    item.relativeOriginalPath = "DCIM/100APPLE/IMG_0042.jpg";
    // The extents add up to the item's length: 8192 stored bytes and 4096 sparse ones make 12,288.
    item.extents = std::vector<FileByteExtent>{{1'048'576, 8192, false}, {0, 4096, true}};
    item.sha256 = std::string(64, 'a');
    item.modifiedAt = host::iso8601::parse("2025-03-01T10:20:30Z");
    item.notes = "FAT32 directory entry";
    const auto text = host::encodeJson(item);
    EXPECT_EQ(host::decodeJson<RecoverableFileItem>(text), item);
    EXPECT_NE(text.find("\"2025-03-01T10:20:30Z\""), std::string::npos);
}

TEST(RecoverableFileItem, StrictReadingRefusesBadObjects) {
    struct Case {
        const char* what;
        const char* key;
        host::Json value;  // null here means: remove the key
    };
    // Each case spoils one key of an otherwise valid object, so the exception can only come from
    // that key.
    const Case cases[] = {
        {"notes missing", "notes", nullptr},
        {"category in lower case", "category", "databases"},
        {"category in the singular", "category", "Database"},
        {"integrity by case name", "integrity", "good"},
        {"byteOffset negative", "byteOffset", -1},
        {"extent with a text length", "extents", host::parseJson(R"([{"offset":0,"length":"1","isSparse":false}])")},
    };
    for (const auto& c : cases) {
        auto json = itemJson();
        if (c.value.is_null()) {
            json.erase(c.key);
        } else {
            json[c.key] = c.value;
        }
        EXPECT_THROW(host::decodeJson<RecoverableFileItem>(json.dump()), host::JsonDecodeError) << c.what;
    }
    // The notes key has to be present, but its text may be empty. This is the counterpart of the
    // first case above.
    auto emptyNotes = itemJson();
    emptyNotes["notes"] = "";
    EXPECT_NO_THROW(host::decodeJson<RecoverableFileItem>(emptyNotes.dump()));
}

TEST(RecoverableFileItem, EqualItemsHashEqualAndDifferingOnesAreKeptApart) {
    auto withExtents = bareItem(4096);
    // An empty extent list is not the same as no list, so this item differs from bareItem(4096)
    // although neither has an extent.
    withExtents.extents = std::vector<FileByteExtent>{};
    const std::unordered_set<RecoverableFileItem> items{bareItem(4096), bareItem(4096), withExtents, bareItem(1)};
    // Four items go in and three stay: the two bare ones of 4096 bytes are equal and collapse,
    // while the one with an empty list and the one of length 1 remain. Equality and hash must
    // agree for this to hold.
    EXPECT_EQ(items.size(), 3u);
    // The extent's constructor clamps a negative length to 0 as well.
    EXPECT_EQ(FileByteExtent(0, -3, true), FileByteExtent(0, 0, true));
}

TEST(RescueEnumerations, RawValuesLabelsAndOrder) {
    testsupport::expectRawValuesRoundTrip<RescueFileCategory>();
    testsupport::expectRawValuesRoundTrip<RescueIntegrity>();
    // The unqualified call is found through the enum's namespace, because the enum is a template
    // argument of the tag. The tag itself carries only the type.
    const auto& categories = allCases(host::Tag<RescueFileCategory>{});
    ASSERT_EQ(categories.size(), 8u);
    EXPECT_EQ(categories.front(), RescueFileCategory::photo);
    EXPECT_EQ(categories.back(), RescueFileCategory::other);
    EXPECT_EQ(fromRawValue(host::Tag<RescueFileCategory>{}, "Databases"), RescueFileCategory::database);
    // Raw values match by exact case, so "databases" is no category at all.
    EXPECT_EQ(fromRawValue(host::Tag<RescueFileCategory>{}, "databases"), std::nullopt);
    EXPECT_EQ(id(RescueFileCategory::rawPhoto), "RAW");
    EXPECT_EQ(labelTR(RescueFileCategory::archive), "Arşivler");
    EXPECT_EQ(symbolName(RescueFileCategory::database), "cylinder.split.1x2.fill");
    EXPECT_EQ(labelTR(RescueIntegrity::partial), "Kısmi");
    EXPECT_EQ(fromRawValue(host::Tag<RescueSourceKind>{}, "documentRevisions"), RescueSourceKind::documentRevisions);
    EXPECT_EQ(fromRawValue(host::Tag<pelorin::MediaRepairKind>{}, "ffmpegRemux"), pelorin::MediaRepairKind::ffmpegRemux);
}

TEST(SectorCellState, WrittenAsIntegersAndUnknownNumbersRefused) {
    // Listed in numeric order, 0 to 4. The numbers are the stored form, so reordering or inserting
    // a state would change what existing data means.
    const std::vector<SectorCellState> cells{SectorCellState::pending, SectorCellState::empty,
                                             SectorCellState::scannedData, SectorCellState::hitFound,
                                             SectorCellState::badSector};
    EXPECT_EQ(host::encodeJson(cells, host::JsonStyle::compact), "[0,1,2,3,4]");
    EXPECT_EQ(host::decodeJson<std::vector<SectorCellState>>("[4,0]"),
              (std::vector<SectorCellState>{SectorCellState::badSector, SectorCellState::pending}));
    // 5 and -1 lie just outside the range on either side. They are refused, not mapped to a nearby
    // state.
    EXPECT_THROW(host::decodeJson<std::vector<SectorCellState>>("[5]"), host::JsonDecodeError);
    EXPECT_THROW(host::decodeJson<std::vector<SectorCellState>>("[-1]"), host::JsonDecodeError);
}

TEST(CarveScanProgress, FractionAndRemainingTime) {
    struct Case {
        std::uint64_t scanned, total;
        double rate;
        double fraction;
        std::optional<double> remaining;
    };
    // Remaining time is the bytes left divided by the rate: 1,048,576 / 2048 = 512 s. No estimate
    // is given when nothing is left, when the rate is 1024 or less, or when the result reaches
    // 1,209,600 s, which is 14 days of 86,400 s. With 2048 bytes already scanned the last case
    // falls one second below that bound and gets its estimate.
    const Case cases[] = {
        {0, 0, 4096, 0, std::nullopt},                      // empty range
        {150, 100, 4096, 1, std::nullopt},                  // over-reporting scan, nothing remains
        {0, 1'048'576, 2048, 0, 512},                       // 1 MiB at 2 KiB/s
        {0, 1'048'576, 1024, 0, std::nullopt},              // rate must exceed 1 KiB/s
        {100, 100, 1e9, 1, std::nullopt},                   // done
        {0, 2048ull * 1'209'600, 2048, 0, std::nullopt},    // exactly two weeks
        {2048, 2048ull * 1'209'600, 2048, 0, 1'209'599},    // a second under two weeks
    };
    for (const auto& c : cases) {
        pelorin::CarveScanProgress progress{c.scanned, c.total, 0, c.rate, 1, {}, "Scanning"};
        // The tolerance matters for the last case, whose true fraction is 1 / 1,209,600, about
        // 8.3e-7, and is listed as 0.
        EXPECT_NEAR(progress.fractionCompleted(), c.fraction, 1e-6) << c.scanned << "/" << c.total;
        EXPECT_EQ(progress.estimatedRemainingSeconds(), c.remaining) << c.scanned << "/" << c.total;
    }
}

TEST(ForensicImageMap, RescuePercentageAndJson) {
    pelorin::ForensicImageMap map{"/dev/rdisk5", "/Volumes/Rescue/disk5.img", 0, 0, 0, {}, std::nullopt,
                                  *host::iso8601::parse("2025-06-01T08:00:00Z"),
                                  *host::iso8601::parse("2025-06-01T09:30:00Z")};
    // With a total of 0 there is nothing to divide by, and an empty source counts as fully
    // rescued.
    EXPECT_EQ(map.rescuePercentage(), 100);
    map.totalBytes = 1000;
    map.rescuedBytes = 250;
    EXPECT_EQ(map.rescuePercentage(), 25);
    // 4000 of 1000 bytes would be 400 percent; the result is capped at 100.
    map.rescuedBytes = 4000;
    EXPECT_EQ(map.rescuePercentage(), 100);

    map.badRanges = {{512, 4096}};
    map.badBytes = 4096;
    const auto json = host::parseJson(host::encodeJson(map));
    EXPECT_FALSE(json.contains("sha256"));
    EXPECT_EQ(json["badRanges"][0]["length"], 4096);
    EXPECT_EQ(host::decodeJson<pelorin::ForensicImageMap>(json.dump()), map);
}

TEST(SnapshotDiffEntry, ClampsSizeAndWritesStatusByCaseName) {
    const pelorin::SnapshotDiffEntry entry(kItemID, "com.apple.TimeMachine.2025-05-01-101010.local", "Notes/a.md",
                                           "/tmp/snap/Notes/a.md", "/Users/x/Notes/a.md", -1, std::nullopt,
                                           pelorin::SnapshotDiffEntry::DiffStatus::modifiedInLive,
                                           RescueFileCategory::document);
    // The size of -1 given to the constructor is clamped to 0.
    EXPECT_EQ(entry.fileSize, 0);
    const auto json = host::parseJson(host::encodeJson(entry));
    EXPECT_EQ(json["status"], "modifiedInLive");
    EXPECT_EQ(host::decodeJson<pelorin::SnapshotDiffEntry>(json.dump()), entry);
}

TEST(PelorinSettings, DefaultsEmptyCategoriesAndStrictReading) {
    const pelorin::PelorinSettings defaults;
    EXPECT_TRUE(defaults.deduplicateBySHA256);
    EXPECT_TRUE(defaults.enforceSameVolumeGuard);
    EXPECT_FALSE(defaults.hideDockIcon);
    EXPECT_EQ(defaults.enabledCategories.size(), 8u);
    EXPECT_EQ(host::decodeJson<pelorin::PelorinSettings>(host::encodeJson(defaults)), defaults);

    pelorin::PelorinSettings none = defaults;
    // Switching every category off is a valid choice: it must be written as an empty array and
    // must not come back as the default eight.
    none.enabledCategories.clear();
    const auto json = host::parseJson(host::encodeJson(none));
    EXPECT_EQ(json["enabledCategories"], host::Json::array());
    EXPECT_EQ(host::decodeJson<pelorin::PelorinSettings>(json.dump()), none);

    auto duplicated = json;
    // The categories are held in a set, so a repeated name is accepted and collapses to one.
    duplicated["enabledCategories"] = {"Audio", "Audio", "Photos"};
    EXPECT_EQ(host::decodeJson<pelorin::PelorinSettings>(duplicated.dump()).enabledCategories,
              (std::set<RescueFileCategory>{RescueFileCategory::audio, RescueFileCategory::photo}));
    auto unknown = json;
    // One unknown name refuses the whole settings object; "Audio" is not kept on its own.
    unknown["enabledCategories"] = {"Audio", "Music"};
    EXPECT_THROW(host::decodeJson<pelorin::PelorinSettings>(unknown.dump()), host::JsonDecodeError);
}

}  // namespace
