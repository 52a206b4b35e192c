/*
 * Checks that a scan session written to disk by RescueSessionStore comes back equal, and that
 * damaged or absent files are refused with distinct errors. Both tests start from scan(), which
 * builds the same session on each call, so a loaded session can be compared with a freshly built
 * one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <system_error>

#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "PelorinCore/Services/RescueSessionStore.hpp"
#include "Support/TempDir.hpp"

namespace {

using namespace pelorin;

RescueScanSession scan() {
    RescueScanSession session;
    // Ids and dates are fixed literals; a generated id or the current time would make two calls of
    // scan() unequal.
    session.id = *host::Uuid::parse("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");
    session.savedAt = *host::iso8601::parse("2026-12-14T04:27:34Z");
    session.sourcePath = "/dev/rdisk4";
    session.sourceIsImageFile = false;
    session.items.emplace_back(*host::Uuid::parse("11111111-2222-4333-8444-555555555555"), "IMG_0042.jpg", "jpg",
                               RescueFileCategory::photo, RescueSourceKind::rawCarve, "/dev/rdisk4", std::nullopt,
                               1'048'576, 524'288, std::nullopt, RescueIntegrity::good, std::nullopt,
                               host::iso8601::parse("2026-11-02T10:15:00Z"), "carved");
    session.sectorCells = {SectorCellState::pending, SectorCellState::scannedData, SectorCellState::badSector};
    return session;
}

TEST(RescueSessionStore, SavesIntoNewFoldersAndReadsTheSameScanBack) {
    testsupport::TempDir dir("pelorin-session");
    // None of these parent folders exist yet, so save has to create them.
    const auto file = dir / "scans" / "2026" / "disk4.json";
    RescueSessionStore::save(scan(), file);
    EXPECT_EQ(RescueSessionStore::load(file), scan());

    const std::string text = testsupport::readFile(file);
    // The spaces around the colon belong to the file's layout, so this checks the indented style
    // as well as the date format.
    EXPECT_NE(text.find("\"savedAt\" : \"2026-12-14T04:27:34Z\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"modifiedAt\" : \"2026-11-02T10:15:00Z\""), std::string::npos) << text;
    const auto json = host::parseJson(text);
    EXPECT_EQ(json["sectorCells"], host::parseJson("[0, 2, 4]"));
    EXPECT_EQ(json.begin().key(), "id");  // keys sorted
}

TEST(RescueSessionStore, RefusesFilesThatAreNotWholeScans) {
    testsupport::TempDir dir("pelorin-session");
    auto badCell = host::parseJson(host::encodeJson(scan()));
    // 0 is a valid cell and 7 is not; one bad cell is enough to refuse the file.
    badCell["sectorCells"] = {0, 7};
    auto withoutSavedAt = host::parseJson(host::encodeJson(scan()));
    withoutSavedAt.erase("savedAt");
    for (const auto& json : {badCell, withoutSavedAt}) {
        testsupport::writeFile(dir / "scan.json", json.dump());
        EXPECT_THROW(RescueSessionStore::load(dir / "scan.json"), host::JsonDecodeError) << json.dump();
    }
    // A file that cannot be opened raises a system error instead of a decode error, so callers can
    // tell the two apart.
    EXPECT_THROW(RescueSessionStore::load(dir / "missing.json"), std::system_error);
}

}  // namespace
