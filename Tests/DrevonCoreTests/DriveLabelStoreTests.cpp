/*
 * Checks how user notes about drives are trimmed, stored and found again, using a real file in a
 * temporary folder for each store test. DriveUserNote cleans the texts, and DriveLabelStore keeps
 * the notes by drive key in one JSON file, hands back the resulting map with any write error and
 * removes the file when the last note goes. A report finds its note through a key built from its
 * serial number.
 */
#include <gtest/gtest.h>

#include "DrevonCore/Services/DriveLabelStore.hpp"
#include "DrevonCoreTests/Samples/DriveStoreSamples.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/TempDir.hpp"

namespace {

using drevon::DriveLabelStore;
using drevon::DriveUserNote;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

const auto savedAt = samples::at("2026-11-01T08:00:00Z");
const auto laterAt = samples::at("2026-11-02T09:15:00Z");

TEST(DriveUserNote, TextsAreTrimmedAndOnlyTheyDecideEmptiness) {
    // The key is kept as given while the texts lose white space at both ends, including the
    // Unicode line separator U+2028, which an ASCII-only trim would leave.
    const DriveUserNote note(" sn:S1 ", "  Backup\t", "\n", " rack 2\u2028", savedAt);
    EXPECT_EQ(note.driveKey, " sn:S1 ");
    EXPECT_EQ(note.customLabel, "Backup");
    EXPECT_EQ(note.physicalLocation, "");
    EXPECT_EQ(note.notes, "rack 2");
    EXPECT_FALSE(note.isEmpty());
    EXPECT_TRUE(DriveUserNote("sn:S1", "   ", "\n", "", savedAt).isEmpty());

    auto json = host::parseJson(host::encodeJson(note));
    EXPECT_EQ(host::decodeJson<DriveUserNote>(json.dump()), note);
    // The date is required: decoding throws rather than inventing one.
    json.erase("updatedAt");
    EXPECT_THROW(host::decodeJson<DriveUserNote>(json.dump()), host::JsonDecodeError);
}

TEST(DriveLabelStore, SavesTrimmedNotesAndDeletesTheFileWithTheLastOne) {
    TempDir folder;
    DriveLabelStore store(folder.path());
    auto saved = store.saveNote("sn:S1", "  Backup  ", "\n", "", savedAt);
    EXPECT_FALSE(saved.writeError);
    EXPECT_EQ(saved.value.at("sn:S1"), DriveUserNote("sn:S1", "Backup", "", "", savedAt));
    EXPECT_EQ(store.saveNote("sn:S2", "", "Desk", "", savedAt).value.size(), 2u);

    // The same texts again: one note, dated by the later save.
    saved = store.saveNote("sn:S1", "Backup", "", "", laterAt);
    EXPECT_EQ(saved.value.at("sn:S1").updatedAt, laterAt);
    EXPECT_EQ(store.loadAll(), saved.value);

    // Texts that are only white space remove the note; removing the last one removes the file.
    EXPECT_EQ(store.saveNote("sn:S1", "   ", "", "", laterAt).value.count("sn:S1"), 0u);
    EXPECT_TRUE(std::filesystem::exists(store.fileURL()));
    const auto removed = store.removeNote("sn:S2");
    EXPECT_FALSE(removed.writeError);
    EXPECT_TRUE(removed.value.empty());
    EXPECT_FALSE(std::filesystem::exists(store.fileURL()));
    EXPECT_TRUE(std::filesystem::exists(folder.path()));
}

TEST(DriveLabelStore, RemovingAnUnknownKeyStillRewritesTheFile) {
    TempDir folder;
    DriveLabelStore store(folder.path());
    ASSERT_FALSE(store.saveNote("sn:S1", "Backup", "", "", savedAt).writeError);
    // Rewrites the file in compact form with the same notes, so that finding the pretty form
    // afterwards proves a write took place even though the map did not change.
    writeFile(store.fileURL(), host::encodeJson(store.loadAll(), host::JsonStyle::compact));

    const auto result = store.removeNote("sn:UNKNOWN");
    EXPECT_EQ(result.value.size(), 1u);
    EXPECT_EQ(readFile(store.fileURL()), host::encodeJson(result.value, host::JsonStyle::pretty));
}

TEST(DriveLabelStore, NoteForAReportFollowsItsTrimmedSerialNumber) {
    TempDir folder;
    DriveLabelStore store(folder.path());
    ASSERT_FALSE(store.saveNote("sn:WD-123", "Archive", "Shelf", "Bought 2021", savedAt).writeError);

    // disk7 plays no part in the match; the serial loses its white space and becomes the key
    // sn:WD-123.
    const auto note = store.note(samples::drive("disk7", " WD-123 \n"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->physicalLocation, "Shelf");
    EXPECT_FALSE(store.note(samples::drive("disk7", "OTHER")));
}

}  // namespace
