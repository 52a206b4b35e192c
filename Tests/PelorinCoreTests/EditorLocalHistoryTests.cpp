/*
 * Writes editor history folders into a temporary directory and checks which stored copies the scan
 * offers for a project folder. Tests build an entries.json text, usually through manifest(), and
 * history() puts it with its copies where an editor would keep them; scan() then searches the
 * settings folder on behalf of the project folder. Whether the original still exists in the
 * project decides the wording of the notes, so tests create it there or leave it out on purpose.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "HostPlatform/JsonCodec.hpp"
#include "PelorinCore/Engine/EditorLocalHistory.hpp"
#include "PelorinCore/Models/EditorHistoryManifest.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using pelorin::RecoverableFileItem;

class EditorLocalHistoryTest : public ::testing::Test {
protected:
    // The settings folder is not made here: it first appears when history() writes into it. The
    // body can use dir_ although it is declared last, since members are initialized before the
    // constructor body runs.
    EditorLocalHistoryTest() { fs::create_directories(project()); }

    fs::path settings() const { return dir_ / "config"; }
    fs::path project() const { return dir_ / "Project"; }
    std::string url(const fs::path& path) const { return "file://" + path.string(); }

    // A history folder of `editor` holding `manifest` as written and copies named `copies` (a copy
    // named "empty" holds nothing).
    fs::path history(const std::string& editor, const std::string& folder, const std::string& manifest,
                     const std::vector<std::string>& copies = {}) {
        const fs::path at = settings() / editor / "User/History" / folder;
        fs::create_directories(at);
        testsupport::writeFile(at / "entries.json", manifest);
        for (const auto& copy : copies) testsupport::writeFile(at / copy, copy == "empty" ? "" : "copy of " + copy);
        return at;
    }
    // Goes through the real encoder, so it can only express well-formed manifests; cases with a
    // missing or mistyped field spell out their JSON by hand.
    std::string manifest(const std::string& resource,
                         const std::vector<pelorin::EditorHistoryManifest::Entry>& entries) {
        return host::encodeJson(pelorin::EditorHistoryManifest{resource, entries});
    }

    std::vector<RecoverableFileItem> scan(std::int64_t max = 100) {
        return pelorin::EditorLocalHistory::scan(settings(), project().string(), max);
    }

    testsupport::TempDir dir_{"pelorin-history"};
};

TEST_F(EditorLocalHistoryTest, ADeletedFileGivesItsNewestCopy) {
    const auto at = history("Code", "a1",
                            manifest(url(project() / "src/Main.Swift"),
                                     {{"old.swift", 1000.0}, {"new.swift", 3000.0}, {"undated.swift", std::nullopt}}),
                            {"old.swift", "new.swift", "undated.swift"});

    const auto items = scan();

    ASSERT_EQ(items.size(), 1u);
    const auto& item = items[0];
    EXPECT_EQ(item.displayName, "Main.Swift");
    EXPECT_EQ(item.fileExtension, "swift");
    EXPECT_EQ(item.sourceKind, pelorin::RescueSourceKind::documentRevisions);
    EXPECT_EQ(item.sourcePath, (at / "new.swift").string());
    EXPECT_EQ(item.relativeOriginalPath, "src/Main.Swift");
    EXPECT_EQ(item.byteLength, static_cast<std::int64_t>(std::string("copy of new.swift").size()));
    EXPECT_EQ(item.integrity, pelorin::RescueIntegrity::excellent);
    // Timestamps are in milliseconds: 3000.0 becomes 3 seconds after the epoch. The undated copy
    // does not win over a dated one.
    EXPECT_EQ(item.modifiedAt, std::chrono::system_clock::time_point(std::chrono::seconds(3)));
    EXPECT_EQ(item.notes, "VS Code History · Deleted from folder");
}

TEST_F(EditorLocalHistoryTest, AnExistingFileGivesAPreviousSnapshot) {
    testsupport::writeFile(project() / "notes.md", "now");
    history("Cursor", "b2", manifest(url(project() / "notes.md"), {{"c1.md", std::nullopt}}), {"c1.md"});

    const auto items = scan();

    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].notes, "Cursor History · Previous snapshot");
    // A lone copy without a timestamp is still offered, just without a date.
    EXPECT_FALSE(items[0].modifiedAt);
}

TEST_F(EditorLocalHistoryTest, PathsMatchWhateverTheirUnicodeComposition) {
    const fs::path composed = dir_ / "Caf\u00e9";
    fs::create_directories(composed);
    // Here the accent is a combining mark after a plain e, while the folder searched uses the
    // single code point; the next history percent-encodes that code point and adds dot segments
    // through a folder that is never created.
    history("Code", "c", manifest("file://" + (dir_ / "Cafe\u0301/menu.txt").string(), {{"m.txt", 1.0}}), {"m.txt"});
    history("Code", "d", manifest("file://" + (dir_ / "Caf%C3%A9/./deep/../card.txt").string(), {{"k.txt", 1.0}}),
            {"k.txt"});

    const auto items = pelorin::EditorLocalHistory::scan(settings(), composed.string(), 100);

    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].relativeOriginalPath, "menu.txt");
    EXPECT_EQ(items[1].relativeOriginalPath, "card.txt");
}

TEST_F(EditorLocalHistoryTest, HistoriesThatGiveNoItem) {
    struct Case {
        const char* what;
        std::string manifest;
        std::vector<std::string> copies;
    };
    const std::string inside = url(project() / "a.txt");
    // Five steps up from config/Code/User/History/h lead to the temporary directory, so the id
    // leaving the folder names this existing file. Without it that case would come out empty
    // merely because nothing was there to read.
    testsupport::writeFile(dir_ / "secret", "not a history copy");
    const std::vector<Case> cases = {
        {"newest copy missing", manifest(inside, {{"old", 1.0}, {"gone", 2.0}}), {"old"}},
        {"empty copy", R"({"resource":")" + inside + R"(","entries":[{"id":"empty"}]})", {"empty"}},
        {"entry without id", R"({"resource":")" + inside + R"(","entries":[{"timestamp":5}]})", {"x"}},
        {"timestamp of the wrong type",
         R"({"resource":")" + inside + R"(","entries":[{"id":"x","timestamp":"5"}]})",
         {"x"}},
        {"no entries", R"({"resource":")" + inside + R"("})", {}},
        {"no resource", R"({"entries":[{"id":"x"}]})", {"x"}},
        {"not a file URL", manifest("https://example.com" + (project() / "a.txt").string(), {{"x", 1.0}}), {"x"}},
        {"sibling folder", manifest(url(dir_ / "Project2/a.txt"), {{"x", 1.0}}), {"x"}},
        {"the folder itself", manifest(url(project()), {{"x", 1.0}}), {"x"}},
        {"not JSON", "{", {"x"}},
        {"id leaving the folder", manifest(inside, {{"../../../../../secret", 1.0}}), {}},
        {"id of the parent", manifest(inside, {{"..", 1.0}}), {}},
    };
    for (const auto& c : cases) {
        // Leaves one history per case, so an item can only come from the case named in the
        // message.
        fs::remove_all(settings());
        history("Code", "h", c.manifest, c.copies);
        EXPECT_TRUE(scan().empty()) << c.what;
    }
}

TEST_F(EditorLocalHistoryTest, StopsAtTheLimitInEditorAndFolderOrder) {
    const std::string resource = url(project() / "a.txt");
    history("Code", "a", manifest(resource, {{"x", 1.0}}), {"x"});
    history("Antigravity", "b", manifest(resource, {{"y", 1.0}}), {"y"});
    // This folder's original lies outside the project. It gives no item and does not use up the
    // limit: scan(1) still reaches "y" in folder b.
    history("Antigravity", "a", manifest(url(dir_ / "elsewhere/a.txt"), {{"z", 1.0}}), {"z"});

    const auto one = scan(1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].notes, "Antigravity History · Deleted from folder");
    EXPECT_EQ(fs::path(one[0].sourcePath).filename(), "y");
    // Both editors hold a copy of the same original, and each gives its own item.
    EXPECT_EQ(scan(2).size(), 2u);
    EXPECT_TRUE(scan(0).empty());
}

}  // namespace
