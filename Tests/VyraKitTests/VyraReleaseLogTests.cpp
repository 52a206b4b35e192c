/*
 * Checks release log records and the reader that loads them from a file with one JSON object per
 * line. Records are tested first: defaults for missing keys, the JSON round trip, and the choice
 * of a text for a language. The reader tests then build on that decoding, expecting lines that
 * fail it to be skipped and the rest to come in reverse file order. Files that can't be read give
 * an empty list instead of an error. The last test reads the log from a built bundle, which must
 * exist before it runs.
 */
#include <gtest/gtest.h>

#include "HostPlatform/BuildPaths.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/System/VyraReleaseLogReader.hpp"

namespace {

using vyra::VyraReleaseLogRecord;
namespace reader = vyra::VyraReleaseLogReader;
using testsupport::TempDir;
using testsupport::writeFile;

// Reduces records to their summaries, so a test can compare both selection and order in one step.
std::vector<std::string> summaries(const std::vector<VyraReleaseLogRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.summary);
    return out;
}

TEST(VyraReleaseLogRecord, MissingKeysTakeTheirDefaults) {
    const auto record = host::decodeJson<VyraReleaseLogRecord>(R"({"app":"Drevon"})");
    EXPECT_EQ(record.app, "Drevon");
    EXPECT_EQ(record.fromVersion, "0.0.0");
    EXPECT_EQ(record.toVersion, "1.0.0");
    EXPECT_EQ(record.fromBuild, 0);
    EXPECT_EQ(record.toBuild, 100);
    EXPECT_EQ(record.bumpKind, "patch");
    EXPECT_EQ(record.section, "Changed");
    EXPECT_TRUE(record.timestamp.empty() && record.summary.empty() && record.details.empty() &&
                record.summaryI18n.empty() && record.detailsI18n.empty() && record.gitCommit.empty());
    // Ties the decoder's defaults to those of the type, so changing one without the other fails.
    EXPECT_EQ(host::decodeJson<VyraReleaseLogRecord>("{}"), VyraReleaseLogRecord{});
}

TEST(VyraReleaseLogRecord, WritesAllKeysAndReadsThemBack) {
    // fromVersion, bumpKind, summary and others keep their defaults here, and the loop below
    // expects their keys in the text as well.
    VyraReleaseLogRecord record;
    record.timestamp = "2026-03-01T10:00:00Z";
    record.app = "Drevon";
    record.toVersion = "1.1.0";
    record.toBuild = 112;
    record.details = {"One", "Two"};
    record.summaryI18n = {{"en", "Sum"}, {"tr", "Özet"}};
    record.detailsI18n = {{"tr", {"Bir"}}};
    const std::string text = host::encodeJson(record, host::JsonStyle::compact);
    for (const char* key : {"timestamp", "app", "fromVersion", "toVersion", "fromBuild", "toBuild", "bumpKind",
                            "section", "summary", "details", "summary_i18n", "details_i18n", "gitCommit"}) {
        // The closing quote and colon keep "summary" from being found inside "summary_i18n". They
        // also rely on the compact style putting no space before the colon.
        EXPECT_NE(text.find(std::string("\"") + key + "\":"), std::string::npos) << key;
    }
    EXPECT_EQ(host::decodeJson<VyraReleaseLogRecord>(text), record);
    EXPECT_EQ(record.id(), "2026-03-01T10:00:00Z-Drevon-1.1.0-112");
}

TEST(VyraReleaseLogRecord, ShortDateIsTheFirstTenCharacters) {
    VyraReleaseLogRecord record;
    // Counts characters, not bytes: the last sample has twelve letters of two bytes, and the first
    // ten take 20 bytes. Shorter stamps come back whole.
    for (const auto& [stamp, date] : {std::pair{"2026-03-01T10:00:00Z", "2026-03-01"}, {"2026-03", "2026-03"},
                                      {"", ""}, {"ÇĞİÖŞÜçğıöşü", "ÇĞİÖŞÜçğıö"}}) {
        record.timestamp = stamp;
        EXPECT_EQ(record.shortDate(), date) << stamp;
    }
}

TEST(VyraReleaseLogRecord, LocalizedTextsFallBackThroughParentAndEnglish) {
    using vyra::VyraLanguage;
    VyraReleaseLogRecord record;
    record.summary = "plain";
    record.details = {"plain detail"};
    // The empty Turkish entry counts as missing, so Turkish falls to English. European Portuguese
    // has no entry and takes the Brazilian one before English is tried.
    record.summaryI18n = {{"pt-BR", "brasileiro"}, {"en", "english"}, {"tr", ""}, {"de", "deutsch"}};
    // An empty list is passed over like an empty text, so European Portuguese gets the English
    // details. Traditional Chinese takes the simplified ones.
    record.detailsI18n = {{"pt-BR", {}}, {"en", {"english detail"}}, {"zh-Hans", {"simplified"}}};

    EXPECT_EQ(record.localizedSummary(VyraLanguage::de), "deutsch");
    EXPECT_EQ(record.localizedSummary(VyraLanguage::ptPT), "brasileiro");
    EXPECT_EQ(record.localizedSummary(VyraLanguage::tr), "english");
    EXPECT_EQ(record.localizedDetails(VyraLanguage::ptPT), std::vector<std::string>{"english detail"});
    EXPECT_EQ(record.localizedDetails(VyraLanguage::zhHant), std::vector<std::string>{"simplified"});

    // With the English entry empty too, the plain summary is the last resort, as the plain details
    // are with no translations left.
    record.summaryI18n = {{"en", ""}};
    record.detailsI18n.clear();
    EXPECT_EQ(record.localizedSummary(VyraLanguage::fr), "plain");
    EXPECT_EQ(record.localizedDetails(VyraLanguage::fr), std::vector<std::string>{"plain detail"});
}

TEST(VyraReleaseLogReader, LoadsNewestFirstSkippingBadLinesAndOtherApps) {
    TempDir dir;
    // Between the good lines stand a blank one, a toBuild given as text, a line that isn't JSON
    // and an array. The "second" line ends in a carriage return and the last has no line end, yet
    // both must load.
    writeFile(dir / "release-log.jsonl",
              R"({"app":"Drevon","summary":"first"})"
              "\n\n"
              R"({"app":"Drevon","summary":"broken","toBuild":"101"})"
              "\n"
              "not json\n"
              R"({"app":"DREVON","summary":"second"})"
              "\r\n"
              R"({"app":"Ferrow","summary":"other"})"
              "\n"
              R"(["app","Drevon"])"
              "\n"
              R"({"app":"drevon","summary":"third"})");
    // The records have no timestamps, so "newest" means last in the file. The app name matches
    // regardless of case, which brings in "Drevon", "DREVON" and "drevon".
    EXPECT_EQ(summaries(reader::load(dir / "release-log.jsonl", "drevon")),
              (std::vector<std::string>{"third", "second", "first"}));
    EXPECT_EQ(summaries(reader::load(dir / "release-log.jsonl", std::nullopt)),
              (std::vector<std::string>{"third", "other", "second", "first"}));
    EXPECT_TRUE(reader::load(dir / "release-log.jsonl", "Pelorin").empty());
}

TEST(VyraReleaseLogReader, UnreadableFilesGiveNoRecords) {
    TempDir dir;
    writeFile(dir / "empty.jsonl", "");
    // A lone FC byte is not valid UTF-8, and it costs the whole file, not just its line.
    writeFile(dir / "latin1.jsonl", "{\"app\":\"Drevon\",\"summary\":\"G\xfcncelleme\"}\n");
    for (const char* name : {"missing.jsonl", "empty.jsonl", "latin1.jsonl"}) {
        EXPECT_TRUE(reader::load(dir / name, std::nullopt).empty()) << name;
    }
    // A directory in place of a file also gives an empty list.
    EXPECT_TRUE(reader::load(dir.path(), std::nullopt).empty());
}

TEST(VyraReleaseLogReader, TheBuiltBundleCarriesItsReleaseHistory) {
    const auto bundle = host::Bundle::at(buildpaths::bundleDir);
    ASSERT_TRUE(bundle);
    const auto records = reader::loadBundled("Drevon", *bundle);
    // Must stop the test here, since front() on an empty list is undefined.
    ASSERT_FALSE(records.empty());
    // Pins the record that comes first, so these numbers have to change when another release takes
    // its place.
    EXPECT_EQ(records.front().toVersion, "1.0.0");
    EXPECT_EQ(records.front().toBuild, 100);
    EXPECT_FALSE(records.front().localizedSummary(vyra::VyraLanguage::tr).empty());
    // Differing from the English text shows that the Turkish one is a translation and not the
    // fallback.
    EXPECT_NE(records.front().localizedSummary(vyra::VyraLanguage::tr),
              records.front().localizedSummary(vyra::VyraLanguage::en));

    TempDir dir;
    // A bundle with an Info.plist and no log opens normally and has an empty history.
    writeFile(dir / "Bare.app/Contents/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleName</key><string>Bare</string></dict></plist>
)");
    const auto bare = host::Bundle::at(dir / "Bare.app");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(reader::loadBundled(std::nullopt, *bare).empty());
}

}  // namespace
