/*
 * Checks the state behind the version and logs view: which entries it lists, what it copies, how
 * it clears the log, and which release records it shows. The fixture gives it a real logger in a
 * temporary folder, and replaces the release loader and the clipboard with plain members. A test
 * logs first, then calls reloadAll(), and reads the result from the state.
 */
#include <gtest/gtest.h>

#include "Support/TempDir.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraVersionLogsState.hpp"

namespace {

using vyra::VyraLogLevel;

// The order of the members matters: the logger's path is made from the folder, so the folder must
// be declared first, and it is then also destroyed last.
struct LogFixture : ::testing::Test {
    testsupport::TempDir folder{"vyra-logs"};
    std::shared_ptr<vyra::VyraAppLogger> logger = std::make_shared<vyra::VyraAppLogger>(
        "Drevon", folder / "logs", 2 * 1024 * 1024, 5, [] { return vyra::VyraAppVersion{"1.0.0", "100"}; });
    std::string clipboard;
    std::vector<vyra::VyraReleaseLogRecord> bundled;

    // Both callbacks look at the fixture's members when they are called, so a test can change the
    // bundled records after the state is built and see them on the next reload.
    vyra::VyraVersionLogsState state(std::vector<vyra::VyraReleaseLogRecord> fallback = {}) {
        return vyra::VyraVersionLogsState(
            "Drevon", logger, std::move(fallback), [this](const std::string&) { return bundled; },
            [this](const std::string& text) { clipboard = text; });
    }
};

TEST_F(LogFixture, FilterListsNewestFirstAndCopyTakesOldestFirst) {
    // Even numbers are warnings and odd ones debug lines, 150 of each; with the error below that
    // makes 301 entries.
    for (int i = 0; i < 300; ++i) {
        logger->log(i % 2 == 0 ? VyraLogLevel::warn : VyraLogLevel::debug, "scan", "line " + std::to_string(i));
    }
    logger->log(VyraLogLevel::error, "scan", "last");
    auto view = state();
    view.reloadAll();
    // The list stops at 120 entries, whereas a copy takes up to 250.
    ASSERT_EQ(view.entries().size(), 120u);
    EXPECT_EQ(view.entries().front().message, "last");
    // The last line ends without a line break, hence the 1 added.
    const auto lineCount = [&] { return std::count(clipboard.begin(), clipboard.end(), '\n') + 1; };

    EXPECT_FALSE(view.copiedToast());
    view.copy();
    EXPECT_TRUE(view.copiedToast());
    EXPECT_EQ(lineCount(), 250);
    EXPECT_TRUE(clipboard.starts_with("[")) << clipboard.substr(0, 80);
    EXPECT_NE(clipboard.find("] line 51\n"), std::string::npos) << "the oldest of the newest 250 comes first";
    EXPECT_TRUE(clipboard.ends_with("[ERROR] [v1.0.0#100] [scan] last"));

    view.selectMinLevel(VyraLogLevel::warn);
    ASSERT_EQ(view.entries().size(), 120u);
    for (const auto& entry : view.entries()) EXPECT_GE(entry.level, VyraLogLevel::warn);
    EXPECT_EQ(view.entries()[1].message, "line 298");
    view.copy();
    // 150 warnings and one error. The copy follows the level filter and is not held to the 120
    // listed entries.
    EXPECT_EQ(lineCount(), 151);
    EXPECT_EQ(clipboard.find("line 1\n"), std::string::npos);
}

TEST_F(LogFixture, ClearEmptiesAtOnceAndReleasesFallBack) {
    logger->log(VyraLogLevel::info, "lifecycle", "started");
    vyra::VyraReleaseLogRecord fallback;
    fallback.app = "Drevon";
    fallback.timestamp = "2025-03-01T12:00:00Z";
    auto view = state({fallback});
    int changes = 0;
    QObject::connect(&view, &vyra::VyraVersionLogsState::changed, [&] { ++changes; });
    view.reloadAll();
    // The loader returns nothing yet, so the fallback records are shown.
    EXPECT_EQ(view.releases(), std::vector{fallback});
    EXPECT_EQ(view.entries().size(), 1u);

    view.clear();
    EXPECT_TRUE(view.entries().empty());
    EXPECT_FALSE(std::filesystem::exists(logger->currentLogFileURL()));
    // One change from reloadAll() and one from clear(), which empties the list without a second
    // reload.
    EXPECT_EQ(changes, 2);

    // Once the loader has a record, the reload must show it in place of the fallback.
    bundled = {vyra::VyraReleaseLogRecord{}};
    view.reloadAll();
    EXPECT_EQ(view.releases(), bundled);

    // Copy with nothing to export still says it copied.
    view.copy();
    EXPECT_EQ(clipboard, "");
    EXPECT_TRUE(view.copiedToast());
}

TEST(VyraVersionLogsRows, TimeColumn) {
    // The time starts after the "T", or at the beginning if there is none, and takes at most eight
    // characters, which cuts off the fraction. A shorter rest, such as "12:3", stays as it is.
    const struct {
        const char* timestamp;
        const char* time;
    } cases[] = {{"2025-03-01T12:34:56.789Z", "12:34:56"}, {"2025-03-01T12:3", "12:3"}, {"12:34:56.7", "12:34:56"},
                 {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(vyra::logRowTime(c.timestamp), c.time) << c.timestamp;
}

}  // namespace
