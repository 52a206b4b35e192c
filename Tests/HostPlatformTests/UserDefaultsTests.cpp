/*
 * Checks a typed key-value store kept in one JSON file per domain. Most tests set values through
 * one object and read them back through the same or a second one; others overwrite the file
 * directly to present content the setters would not produce. Getters answer with an empty optional
 * for a missing key or a wrong type, whereas bad domain names and unstorable numbers throw. The
 * tests share a domain name and therefore a file, so the fixture clears the folder before each.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <thread>

#include "HostPlatform/Paths.hpp"
#include "HostPlatform/UserDefaults.hpp"
#include "Support/TempDir.hpp"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

class UserDefaultsTest : public testing::Test {
protected:
    void SetUp() override {
        // A folder that does not exist yet is no error for remove_all, so the first run passes
        // too.
        std::filesystem::remove_all(host::paths::config() / "Brantovel");
    }
};

TEST_F(UserDefaultsTest, ValuesRoundTripThroughTheSharedFile) {
    host::UserDefaults writer("com.brantovel.test");
    writer.setString("name", "Drevon");
    writer.setBoolean("enabled", true);
    // This is -(2^53 + 1), which a double cannot hold; passing through one would give
    // -9007199254740992.
    writer.setInteger("limit", -9007199254740993);
    writer.setReal("ratio", 0.25);
    writer.setData("blob", {0, 255, 7});
    // The order must be kept: sorting as text would put "disk10" first.
    writer.setStringArray("disks", {"disk2", "disk10"});

    host::UserDefaults reader("com.brantovel.test");  // another process would see the same
    EXPECT_EQ(reader.string("name"), "Drevon");
    EXPECT_EQ(reader.boolean("enabled"), true);
    EXPECT_EQ(reader.integer("limit"), -9007199254740993);
    EXPECT_EQ(reader.real("ratio"), 0.25);
    EXPECT_EQ(reader.data("blob"), (std::vector<std::uint8_t>{0, 255, 7}));
    EXPECT_EQ(reader.stringArray("disks"), (std::vector<std::string>{"disk2", "disk10"}));
    EXPECT_EQ(reader.file(), host::paths::config() / "Brantovel" / "com.brantovel.test.json");

    writer.remove("name");
    // The reader was created before the removal, so it must not answer from values it loaded
    // earlier.
    EXPECT_EQ(reader.string("name"), std::nullopt);
    EXPECT_EQ(host::UserDefaults("com.brantovel.other").boolean("enabled"), std::nullopt);
}

TEST_F(UserDefaultsTest, WrongTypeOrMissingKeyReadsAbsent) {
    host::UserDefaults defaults("com.brantovel.test");
    defaults.setString("text", "AAEC");
    defaults.setInteger("number", 1);
    // A whole-numbered real must stay a real in the file: if 1.0 were written as 1, the integer
    // read below would succeed.
    defaults.setReal("fraction", 1.0);
    defaults.setStringArray("list", {"a"});
    EXPECT_EQ(defaults.integer("text"), std::nullopt);
    EXPECT_EQ(defaults.data("text"), std::nullopt);  // base64-looking text is still text
    EXPECT_EQ(defaults.real("number"), 1.0);  // an integer widens to a double, never the other way
    EXPECT_EQ(defaults.boolean("number"), std::nullopt);
    EXPECT_EQ(defaults.string("number"), std::nullopt);
    EXPECT_EQ(defaults.integer("fraction"), std::nullopt);
    EXPECT_EQ(defaults.string("list"), std::nullopt);
    EXPECT_EQ(defaults.stringArray("text"), std::nullopt);
    EXPECT_EQ(defaults.string("absent"), std::nullopt);

    // The file is replaced beneath a live object. One non-string spoils the whole list, and
    // 18446744073709551615 is 2^64 - 1, above the largest signed 64-bit integer.
    writeFile(defaults.file(), R"({"mixed": ["a", 1], "huge": 18446744073709551615})");
    EXPECT_EQ(defaults.stringArray("mixed"), std::nullopt);
    EXPECT_EQ(defaults.integer("huge"), std::nullopt);
}

TEST_F(UserDefaultsTest, DataDictionariesReadBackOnlyWhenEveryValueIsData) {
    host::UserDefaults defaults("com.brantovel.test");
    // The empty value for "/b" must come back as empty data, not vanish from the map.
    const std::map<std::string, std::vector<std::uint8_t>> entries = {{"/a", {1, 2}}, {"/b", {}}};
    defaults.setDataDictionary("bookmarks", entries);
    EXPECT_EQ(defaults.dataDictionary("bookmarks"), entries);
    defaults.setDataDictionary("empty", {});
    EXPECT_EQ(defaults.dataDictionary("empty"), (std::map<std::string, std::vector<std::uint8_t>>{}));

    // Data is stored as an object with a "data" key holding base64, "AQI=" being the bytes 1 and
    // 2. One plain text among the values makes the whole dictionary absent, and a list is not
    // taken for a dictionary.
    writeFile(defaults.file(), R"({"mixed": {"/a": {"data": "AQI="}, "/b": "text"}, "list": [{"data": "AQI="}]})");
    EXPECT_EQ(defaults.dataDictionary("mixed"), std::nullopt);
    EXPECT_EQ(defaults.dataDictionary("list"), std::nullopt);
    EXPECT_EQ(defaults.dataDictionary("absent"), std::nullopt);
}

TEST_F(UserDefaultsTest, UndecodableFileReadsEmptyAndIsMovedAsideBeforeTheNextWrite) {
    host::UserDefaults defaults("com.brantovel.test");
    // The first text is cut off and does not parse; the second is valid JSON, but an array rather
    // than an object at the top.
    for (const char* broken : {"{\"name\": ", "[1, 2]"}) {
        // Clearing the folder keeps the aside file of the previous round out of the count below.
        std::filesystem::remove_all(defaults.file().parent_path());
        writeFile(defaults.file(), broken);
        EXPECT_EQ(defaults.string("name"), std::nullopt);
        defaults.setString("name", "fresh");
        EXPECT_EQ(defaults.string("name"), "fresh");
        std::vector<std::filesystem::path> asides;
        for (const auto& entry : std::filesystem::directory_iterator(defaults.file().parent_path())) {
            if (entry.path().filename().string().starts_with("com.brantovel.test.json.corrupt-")) {
                asides.push_back(entry.path());
            }
        }
        // One write leaves exactly one aside file, with the unreadable bytes preserved for
        // recovery.
        ASSERT_EQ(asides.size(), 1u) << broken;
        EXPECT_EQ(readFile(asides.front()), broken);
    }
}

// Each thread has its own object on the same file, and the 30 keys are distinct. A key can thus go
// missing only if one writer saves over a change it had not read.
TEST_F(UserDefaultsTest, ConcurrentWritersLoseNoChange) {
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([w] {
            host::UserDefaults defaults("com.brantovel.test");
            for (int i = 0; i < 15; ++i) defaults.setInteger("k" + std::to_string(w) + "-" + std::to_string(i), i);
        });
    }
    for (auto& t : writers) t.join();
    host::UserDefaults defaults("com.brantovel.test");
    for (int w = 0; w < 2; ++w) {
        for (int i = 0; i < 15; ++i) EXPECT_EQ(defaults.integer("k" + std::to_string(w) + "-" + std::to_string(i)), i);
    }
}

TEST_F(UserDefaultsTest, RefusesDomainsThatAreNotPlainNamesAndValuesWithoutJsonForm) {
    // The domain becomes a file name, so a separator or dot name would lead to another path.
    for (const char* bad : {"", ".", "..", "../evil", "a/b"}) {
        EXPECT_THROW(host::UserDefaults{bad}, std::invalid_argument) << bad;
    }
    host::UserDefaults defaults("com.brantovel.test");
    EXPECT_THROW(defaults.setReal("x", std::nan("")), std::invalid_argument);
    // JSON has no NaN; the refusal must come before anything is written, so not even an empty file
    // appears.
    EXPECT_FALSE(std::filesystem::exists(defaults.file()));
}

}  // namespace
