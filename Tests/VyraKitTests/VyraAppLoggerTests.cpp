/*
 * Exercises the file logger from the redaction of a message to the JSON line on disk and back
 * through the readers. Most tests build a logger over a temporary folder with a fixed version,
 * then write to the live file directly to set up sizes or foreign content that logging alone would
 * not give. Rotation is decided before an entry is appended, and reading decodes the live file
 * line by line, skipping what it cannot decode. The last tests cover threads, failed writes and
 * the shared loggers.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <thread>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Paths.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/System/VyraAppLogger.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using vyra::VyraAppLogger;
using vyra::VyraAppVersion;
using vyra::VyraLogLevel;

// A fixed version keeps the entries independent of the bundle that the test program runs from.
VyraAppLogger::VersionProvider fixedVersion() {
    return [] { return VyraAppVersion{"1.4.2", "120"}; };
}

// The default of 4096 bytes is also the smallest limit the logger accepts, so rotation can be
// provoked with small files.
std::unique_ptr<VyraAppLogger> makeLogger(const fs::path& dir, std::uint64_t maxBytes = 4096, std::int64_t copies = 5) {
    return std::make_unique<VyraAppLogger>("Drevon", dir, maxBytes, copies, fixedVersion());
}

std::vector<std::string> messages(const std::vector<vyra::VyraLogEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.message);
    return out;
}

TEST(VyraAppLoggerRedaction, ReplacesSecretsAndKeepsTheWordsAroundThem) {
    // Each pair holds the input and the expected text. Words, separators and spacing around a
    // secret stay as written, and the names match in either case. Eight characters after Bearer
    // are enough, as in the first pair. In the address, the value runs on to the semicolon, so
    // "&x=1" disappears together with "abc123".
    const std::pair<const char*, const char*> cases[] = {
        {"Authorization: Bearer abcdefgh", "Authorization: Bearer [REDACTED]"},
        {"BEARER \t a.b_c-d1234 then more", "BEARER \t [REDACTED] then more"},
        {"Bearer abcdefg", "Bearer abcdefg"},  // seven characters are not a credential
        {"xbearer abcdefghij", "xbearer [REDACTED]"},
        {"key sk-abcdEFGH_12-x used", "key [REDACTED_KEY] used"},
        {"sk-short1", "sk-short1"},
        {"task-abcdefghijklmnop", "task-abcdefghijklmnop"},  // prefix inside a word
        {"maps AIzaSyA1b2C3d4E5f6G7h8 ok", "maps [REDACTED_KEY] ok"},
        {"AIzaShort123", "AIzaShort123"},
        {"password = hunter2, retry", "password = [REDACTED], retry"},
        {"password=\"quoted\" and token='x'", "password=\"quoted\" and token='x'"},
        {"GET /cb?access_token=abc123&x=1;y", "GET /cb?access_token=[REDACTED];y"},
        {"API-KEY: xyz apikey:q Api_Key=w SECRET :s", "API-KEY: [REDACTED] apikey:[REDACTED] Api_Key=[REDACTED] SECRET :[REDACTED]"},
        {"token:", "token:"},
        {"no secrets here", "no secrets here"},
    };
    for (const auto& [text, redacted] : cases) EXPECT_EQ(VyraAppLogger::redactSecrets(text), redacted) << text;
}

TEST(VyraAppLogger, ClampsLimitsAndNamesFilesAfterTheApplication) {
    // The limit of 100 bytes is raised to 4096 and the 0 copies to 1. The folder keeps the name
    // "My App", while the file and the subsystem use "my-app".
    const VyraAppLogger logger("My App", std::nullopt, 100, 0, fixedVersion());
    EXPECT_EQ(logger.maxFileBytes(), 4096u);
    EXPECT_EQ(logger.maxRotatedFiles(), 1);
    EXPECT_EQ(logger.logDirectoryURL(), host::paths::applicationSupport() / "Brantovel" / "My App" / "logs");
    EXPECT_EQ(logger.currentLogFileURL(), logger.logDirectoryURL() / "my-app.log");
    EXPECT_EQ(logger.systemLogSubsystem(), "com.brantovel.my-app");
    // Building a logger leaves the disk alone; the folder appears with the first entry.
    EXPECT_FALSE(fs::exists(logger.logDirectoryURL()));
}

TEST(VyraAppLogger, WritesOneRedactedJsonLinePerEntry) {
    TempDir dir;
    auto logger = makeLogger(dir / "logs");
    logger->info("disk2 appeared at /Volumes/Backup with token=s3cr3t", "hardware");

    const std::string content = readFile(dir / "logs" / "drevon.log");
    // A single newline proves that one entry makes one line, and it lets the whole file be decoded
    // as one entry below.
    ASSERT_EQ(std::count(content.begin(), content.end(), '\n'), 1);
    const auto entry = host::decodeJson<vyra::VyraLogEntry>(content);
    EXPECT_EQ(entry.message, "disk2 appeared at /Volumes/Backup with token=[REDACTED]");
    EXPECT_EQ(entry.level, VyraLogLevel::info);
    EXPECT_EQ(entry.category, "hardware");
    EXPECT_EQ(entry.version, "1.4.2");
    EXPECT_EQ(entry.build, "120");
    EXPECT_TRUE(std::regex_match(entry.timestamp, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
    // The pattern asks for an upper-case UUID of version 4, hence the literal 4 that opens the
    // third group.
    EXPECT_TRUE(std::regex_match(entry.id, std::regex(R"([0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[0-9A-F]{4}-[0-9A-F]{12})")));
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // It fixes the key order, which begins alphabetically.
    EXPECT_EQ(content.rfind(R"({"build":"120","category":"hardware","id":")", 0), 0u);
    // Slashes are written with a backslash before them, so a plain text search of the file has to
    // expect that form.
    EXPECT_NE(content.find(R"("message":"disk2 appeared at \/Volumes\/Backup with token=[REDACTED]")"),
              std::string::npos);
}

TEST(VyraAppLogger, RotatesOnlyOnceTheLiveFileHasReachedTheLimit) {
    TempDir dir;
    auto logger = makeLogger(dir.path());
    const fs::path live = logger->currentLogFileURL();

    // At 4095 bytes the file is one short of the limit. The size is checked before the append, so
    // the entry still goes into the old file.
    writeFile(live, std::string(4095, 'x'));
    logger->info("appended", "test");
    EXPECT_FALSE(fs::exists(dir / "drevon.log.1"));
    EXPECT_GT(fs::file_size(live), 4096u);  // may exceed the limit by one entry

    // Exactly 4096 bytes counts as full. The live file becomes copy 1, each copy moves up by one,
    // and the former copy 5 is dropped, so no copy 6 appears.
    writeFile(live, std::string(4096, 'y'));
    for (int n = 1; n <= 5; ++n) writeFile(dir / ("drevon.log." + std::to_string(n)), "copy " + std::to_string(n));
    logger->info("after rotation", "test");
    EXPECT_EQ(readFile(dir / "drevon.log.1"), std::string(4096, 'y'));
    for (int n = 2; n <= 5; ++n) EXPECT_EQ(readFile(dir / ("drevon.log." + std::to_string(n))), "copy " + std::to_string(n - 1));
    EXPECT_FALSE(fs::exists(dir / "drevon.log.6"));
    EXPECT_EQ(messages(logger->recentEntries(10, VyraLogLevel::debug)), std::vector<std::string>{"after rotation"});
}

TEST(VyraAppLogger, KeepsAtLeastOneRotatedCopy) {
    TempDir dir;
    auto logger = makeLogger(dir.path(), 1, 0);
    // The second round must push "b" over "a" in the single copy instead of opening a second one.
    for (const char* filler : {"a", "b"}) {
        writeFile(logger->currentLogFileURL(), std::string(4096, *filler));
        logger->info("next", "test");
    }
    EXPECT_EQ(readFile(dir / "drevon.log.1"), std::string(4096, 'b'));
    EXPECT_FALSE(fs::exists(dir / "drevon.log.2"));
}

TEST(VyraAppLogger, RecentEntriesFilterByLevelNewestFirstSkippingForeignLines) {
    TempDir dir;
    // The limit of 1 MiB keeps rotation out of this test.
    auto logger = makeLogger(dir.path(), 1 << 20);
    logger->debug("d1", "c");
    logger->warn("w1", "c");
    logger->info("i1", "c");
    logger->error("e1", "c");
    {
        // Adds a line that is not JSON, a blank line, and an entry whose level "fatal" the reader
        // does not accept. Reading must go on past them to the entries logged afterwards.
        std::ofstream out(logger->currentLogFileURL(), std::ios::app);
        out << "not json\n\n"
            << R"({"build":"1","category":"c","id":"X","level":"fatal","message":"f","timestamp":"t","version":"1"})"
            << "\n";
    }
    logger->info("i2", "c");
    logger->warn("w2", "c");

    // The limit counts entries that pass the level filter. The newer "i2" lies between "w2" and
    // "e1" but does not use up a place.
    EXPECT_EQ(messages(logger->recentEntries(2, VyraLogLevel::warn)), (std::vector<std::string>{"w2", "e1"}));
    EXPECT_EQ(messages(logger->recentEntries(100, VyraLogLevel::warn)), (std::vector<std::string>{"w2", "e1", "w1"}));
    EXPECT_EQ(messages(logger->recentEntries(100, VyraLogLevel::debug)),
              (std::vector<std::string>{"w2", "i2", "e1", "i1", "w1", "d1"}));

    const std::string exported = logger->exportPlainText(2, VyraLogLevel::warn);
    // The export picks the same two newest entries but prints them oldest first, "e1" before "w2".
    // The whole text must match, so there is no newline after the last line.
    const std::regex shape(R"(\[[^\]]+Z\] \[ERROR\] \[v1\.4\.2#120\] \[c\] e1\n\[[^\]]+Z\] \[WARN\] \[v1\.4\.2#120\] \[c\] w2)");
    EXPECT_TRUE(std::regex_match(exported, shape)) << exported;
}

TEST(VyraAppLogger, ReadingAnEmptyMissingOrForeignFileGivesNothing) {
    TempDir dir;
    auto logger = makeLogger(dir.path());
    EXPECT_TRUE(logger->recentEntries(10, VyraLogLevel::debug).empty());
    EXPECT_EQ(logger->exportPlainText(10, VyraLogLevel::debug), "");
    writeFile(logger->currentLogFileURL(), "");
    EXPECT_TRUE(logger->recentEntries(10, VyraLogLevel::debug).empty());
    // The byte 0xFF cannot occur in UTF-8, so the line is skipped although its other fields are
    // well formed.
    writeFile(logger->currentLogFileURL(),
              "{\"build\":\"1\",\"category\":\"c\",\"id\":\"X\",\"level\":\"info\",\"message\":\"\xff\",\"timestamp\":\"t\","
              "\"version\":\"1\"}\n");
    EXPECT_TRUE(logger->recentEntries(10, VyraLogLevel::debug).empty());
}

TEST(VyraAppLogger, ClearDeletesTheLogButKeepsTheFolder) {
    TempDir dir;
    auto logger = makeLogger(dir / "logs");
    logger->info("one", "c");
    writeFile(dir / "logs" / "drevon.log.1", "old");
    // Copies 2 to 4 are absent, so clearing must not stop at the first gap in the numbers.
    writeFile(dir / "logs" / "drevon.log.5", "older");
    writeFile(dir / "logs" / "other.txt", "not ours");
    logger->clear();
    EXPECT_TRUE(fs::is_directory(dir / "logs"));
    for (const char* gone : {"drevon.log", "drevon.log.1", "drevon.log.5"}) EXPECT_FALSE(fs::exists(dir / "logs" / gone));
    EXPECT_TRUE(fs::exists(dir / "logs" / "other.txt"));
    EXPECT_TRUE(logger->recentEntries(10, VyraLogLevel::debug).empty());
}

TEST(VyraAppLogger, ConcurrentEntriesLandAsWholeLines) {
    TempDir dir;
    auto logger = makeLogger(dir.path(), 1 << 24);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes it. The logger can be
        // captured by reference, since the threads are joined before it goes away.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) logger->info(fmt::format("thread {} entry {}", t, i), "load");
        });
    }
    for (auto& thread : threads) thread.join();
    // Four threads with 100 entries each give 400. A torn or mixed line would not decode and would
    // lower the count.
    EXPECT_EQ(logger->recentEntries(1000, VyraLogLevel::debug).size(), 400u);
}

TEST(VyraAppLogger, AFailedWriteDropsTheEntryAndSaysSoOnStandardError) {
    TempDir dir;
    // A regular file takes the place of the parent folder, so the log folder cannot be created.
    writeFile(dir / "blocked", "a file where the log folder should be");
    auto logger = makeLogger(dir / "blocked" / "logs");
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(logger->error("lost", "c"));
    const std::string printed = testing::internal::GetCapturedStderr();
    // Only the start is fixed, because the rest of the message depends on the system's error text.
    EXPECT_EQ(printed.rfind("[VyraAppLogger:Drevon] write failed: ", 0), 0u) << printed;
    EXPECT_EQ(printed.back(), '\n');
    EXPECT_TRUE(logger->recentEntries(10, VyraLogLevel::debug).empty());
}

TEST(VyraAppLogger, SharedLoggersAreOnePerExactName) {
    const auto first = VyraAppLogger::shared("Shared Test", fixedVersion());
    // The second call gives no version provider and still gets the existing logger.
    EXPECT_EQ(VyraAppLogger::shared("Shared Test"), first);
    EXPECT_NE(VyraAppLogger::shared("shared test"), first);
    // 2097152 bytes are 2 MiB.
    EXPECT_EQ(first->maxFileBytes(), 2'097'152u);
    EXPECT_EQ(first->maxRotatedFiles(), 5);
    EXPECT_EQ(first->currentLogFileURL(),
              host::paths::applicationSupport() / "Brantovel" / "Shared Test" / "logs" / "shared-test.log");

    // Test programs run outside the application bundle, so the version falls back.
    const auto unbundled = VyraAppLogger::shared("Unbundled Test");
    unbundled->info("started", "lifecycle");
    // This log is under the application support folder and not in a TempDir, so it may hold
    // entries from earlier runs. Asking for one entry gives the newest.
    const auto entries = unbundled->recentEntries(1, VyraLogLevel::debug);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].version, "1.0.0");
    EXPECT_EQ(entries[0].build, "100");
}

}  // namespace
