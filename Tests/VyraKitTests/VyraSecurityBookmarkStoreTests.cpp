/*
 * Tests the store that keeps file bookmarks in user defaults, and the bookmarks based on file
 * identity that it can save. The fixture works on real files and looks at the stored dictionary
 * directly, so a test can tell what was saved apart from what still resolves. Saving and removing
 * both rewrite one dictionary under one key, which is why damaged values and concurrent saves have
 * their own tests. The scoped access test swaps in a recording platform to check the order of
 * start, work and stop.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <thread>

#include "HostPlatform/Paths.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Utilities/FileIdentityBookmarks.hpp"
#include "VyraKit/Utilities/VyraSecurityBookmarkStore.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::writeFile;
using vyra::VyraSecurityBookmarkStore;
using Stored = std::map<std::string, std::vector<std::uint8_t>>;

constexpr const char* storageKey = "savedLocations";

struct BookmarkStoreTest : testing::Test {
    TempDir dir;
    // Declared before the store because members are built in this order and the store is given
    // these defaults.
    host::UserDefaults defaults{"com.brantovel.bookmarks-test"};
    VyraSecurityBookmarkStore store{storageKey, defaults};

    // Clears the key so that entries left by an earlier test or run can't be counted.
    void SetUp() override { defaults.remove(storageKey); }

    // A missing value and one of another shape both read as an empty map here, so a test that must
    // tell them apart asks the defaults directly.
    Stored stored() const { return defaults.dataDictionary(storageKey).value_or(Stored{}); }
    std::set<std::string> storedPaths() const {
        std::set<std::string> paths;
        for (const auto& [path, data] : stored()) paths.insert(path);
        return paths;
    }
    // Creates parent folders as needed and writes the name as the content. The returned path
    // serves as the expected key.
    fs::path make(const std::string& name) {
        fs::create_directories((dir / name).parent_path());
        writeFile(dir / name, name);
        return dir / name;
    }
    // A new file in place of the old one, as an editor saving through a temporary file does.
    void replace(const fs::path& file) {
        writeFile(file.string() + ".new", "new");
        // The rename puts a different file at the old path, where writing to it directly would
        // have kept the same one.
        fs::rename(file.string() + ".new", file);
    }
};

TEST_F(BookmarkStoreTest, SavingKeysEntriesByStandardizedPathAndReplacesAnEarlierOne) {
    const auto a = make("a.txt");
    fs::create_directory(dir / "folder");
    store.saveBookmark(a);
    // The "." and the trailing slash must vanish from the key, leaving the plain folder path.
    store.saveBookmark(dir.path() / "folder" / "." / "");
    EXPECT_EQ(storedPaths(), (std::set<std::string>{a.string(), (dir / "folder").string()}));

    // Kept to show below that saving again writes new data for the replaced file.
    const auto before = stored().at(a.string());
    replace(a);
    // Going through "folder/.." still leads to a.txt, so the entry is overwritten and the count
    // stays at two.
    store.saveBookmark(dir.path() / "folder" / ".." / "a.txt");
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_NE(stored().at(a.string()), before);

    // Unlike saving, removal doesn't standardize its argument, so callers must pass the key
    // exactly as stored. These two spellings match nothing.
    store.removeBookmark((dir / "folder" / "").string());
    store.removeBookmark((dir / "folder" / ".").string());
    EXPECT_EQ(stored().size(), 2u) << "the argument of a removal is taken as it stands";
    store.removeBookmark((dir / "folder").string());
    EXPECT_EQ(storedPaths(), (std::set<std::string>{a.string()}));
}

TEST_F(BookmarkStoreTest, ALocationWithoutBookmarkStoresNothing) {
    store.saveBookmark(make("kept"));
    const auto before = stored();
    // The failure has to come before anything is written, leaving the earlier entry as it was.
    EXPECT_THROW(store.saveBookmark(dir / "missing"), fs::filesystem_error);
    EXPECT_EQ(stored(), before);
}

TEST_F(BookmarkStoreTest, ResolvedLocationsComeInPlainTextOrderAndUnresolvableOnesStayStored) {
    EXPECT_TRUE(store.resolveAllBookmarks().empty());

    // Saved out of order; "B" before "a" and "a10" before "a9" in plain text order; an "é" made of "e" and an
    // accent sorts as the composed letter.
    const std::string decomposed = "e\xCC\x81", composed = "\xC3\xA9";
    for (const auto* name : {"b", "a9", "a10", "B"}) store.saveBookmark(make(name));
    store.saveBookmark(make(decomposed + "2"));
    store.saveBookmark(make(composed + "1"));
    // Saved while it exists and deleted afterwards, which gives an entry that can't be resolved.
    const auto gone = make("gone");
    store.saveBookmark(gone);
    fs::remove(gone);

    const auto d = dir.path();
    // "B" (42) sorts before "a" (61), and "a10" before "a9" because "1" is less than "9". By raw
    // bytes the decomposed name would come before the composed one, as "e" is below C3. Treated as
    // the same letter, the digits decide and "1" comes first.
    EXPECT_EQ(store.resolveAllBookmarks(), (std::vector<fs::path>{d / "B", d / "a10", d / "a9", d / "b",
                                                                   d / (composed + "1"), d / (decomposed + "2")}));
    // Resolving leaves out the lost file but doesn't delete its entry.
    EXPECT_TRUE(stored().contains(gone.string()));
}

TEST_F(BookmarkStoreTest, AStoredValueOfAnotherShapeReadsAsEmptyAndIsOverwritten) {
    for (const char* value : {R"({"/a": "text"})", R"("text")", R"([{"data": "AQI="}])"}) {
        // Writes the defaults file behind the store's back, so the store has to notice the new
        // content when it next reads. The values are a dictionary holding text, a bare text and an
        // array.
        writeFile(defaults.file(), std::string(R"({")") + storageKey + R"(": )" + value + "}");
        EXPECT_TRUE(store.resolveAllBookmarks().empty()) << value;
        store.saveBookmark(make("only"));
        // The "/a" entry of the first value must be gone too: a value of the wrong shape is
        // dropped whole, not merged.
        EXPECT_EQ(storedPaths(), (std::set<std::string>{(dir / "only").string()})) << value;
    }
    writeFile(defaults.file(), std::string(R"({")") + storageKey + R"(": 5})");
    store.removeBookmark("/nothing");
    // Removing from a bare number leaves an empty dictionary, which differs from having no value
    // at all.
    EXPECT_EQ(defaults.dataDictionary(storageKey), Stored{});
}

TEST_F(BookmarkStoreTest, ConcurrentSavesLoseNoEntry) {
    std::vector<fs::path> files;
    // The files exist before the threads start, so the threads share the list for reading only.
    for (int i = 0; i < 24; ++i) files.push_back(make("file" + std::to_string(i)));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Thread t takes t, t + 4 and so on, six files each with no overlap. Thread 1 saves 1,
            // 5, 9, 13, 17 and 21.
            for (int i = t; i < 24; i += 4) store.saveBookmark(files[i]);
        });
    }
    for (auto& thread : threads) thread.join();
    // A save reads the dictionary, adds to it and writes it back. Two that overlapped without a
    // lock could drop an entry and leave fewer than 24.
    EXPECT_EQ(stored().size(), 24u);
}

TEST(FileIdentityBookmarks, ABookmarkGoesStaleWhenItsFileIsReplacedAndLeadsNowhereOnceItIsGone) {
    TempDir dir;
    writeFile(dir / "report.txt", "old");
    vyra::FileIdentityBookmarks bookmarks;
    // The same data is resolved after each change below, so the differences come from the file
    // alone.
    const auto data = bookmarks.bookmarkData(dir / "report.txt");

    auto resolved = bookmarks.resolveBookmarkData(data);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->location, dir / "report.txt");
    EXPECT_FALSE(resolved->isStale);

    // New content in the same file keeps its identity, so the bookmark isn't stale.
    writeFile(dir / "report.txt", "rewritten in place");
    EXPECT_FALSE(bookmarks.resolveBookmarkData(data)->isStale);

    // Both files exist at the same time, so the replacement can't have been given the old file's
    // identity.
    writeFile(dir / "replacement", "new");
    fs::rename(dir / "replacement", dir / "report.txt");
    resolved = bookmarks.resolveBookmarkData(data);
    ASSERT_TRUE(resolved);
    // A stale bookmark still resolves; the flag only tells the caller to save a new one.
    EXPECT_TRUE(resolved->isStale);

    fs::remove(dir / "report.txt");
    EXPECT_FALSE(bookmarks.resolveBookmarkData(data));

    // Takes the first 24 bytes of real data and puts "x" after them, without a leading slash.
    std::vector<std::uint8_t> relative(data.begin(), data.begin() + 24);
    relative.push_back('x');
    std::vector<std::uint8_t> withNul = bookmarks.bookmarkData(dir.path());
    // Appends a zero byte and more text to a good bookmark. It has to be refused, not read up to
    // the zero.
    withNul.insert(withNul.end(), {0, '/', 'x'});
    for (const auto& bad : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(40, 'V'), relative, withNul}) {
        EXPECT_FALSE(bookmarks.resolveBookmarkData(bad));
    }
    // Access is granted even for a file that doesn't exist, as no check is made here.
    EXPECT_TRUE(bookmarks.startAccessingSecurityScopedResource(dir / "anything"));
}

// Grants or refuses access as told and records what it was asked.
class RecordingPlatform final : public vyra::VyraBookmarkPlatform {
public:
    // Tests flip this to see how the store behaves when access is refused.
    bool grants = true;
    std::vector<std::string> calls;

    std::vector<std::uint8_t> bookmarkData(const fs::path&) override { return {}; }
    std::optional<vyra::VyraResolvedBookmark> resolveBookmarkData(const std::vector<std::uint8_t>&) override {
        return std::nullopt;
    }
    bool startAccessingSecurityScopedResource(const fs::path& location) override {
        calls.push_back("start " + location.string());
        return grants;
    }
    void stopAccessingSecurityScopedResource(const fs::path& location) noexcept override {
        calls.push_back("stop " + location.string());
    }
};

TEST(VyraSecurityBookmarkStore, ScopedAccessEndsWhateverTheWorkDoes) {
    // Shared with the store, so the test can still read the calls and change the answer
    // afterwards.
    auto platform = std::make_shared<RecordingPlatform>();
    VyraSecurityBookmarkStore store(storageKey, host::UserDefaults("com.brantovel.bookmarks-test"), platform);

    // The work's own return value comes back through the store, and the work runs between start
    // and stop.
    EXPECT_EQ(store.withScopedAccess("/data", [&] {
        platform->calls.push_back("work");
        return 42;
    }),
              42);
    EXPECT_EQ(platform->calls, (std::vector<std::string>{"start /data", "work", "stop /data"}));

    platform->calls.clear();
    try {
        // The explicit int return type sends the failing work through the same value-returning
        // form as above. Access must end, and the exception must arrive with its type and message
        // unchanged.
        store.withScopedAccess("/data", [&]() -> int { throw std::out_of_range("no such entry"); });
        FAIL() << "the failure was swallowed";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "no such entry");
    }
    EXPECT_EQ(platform->calls, (std::vector<std::string>{"start /data", "stop /data"}));

    platform->calls.clear();
    platform->grants = false;
    store.withScopedAccess("/data", [&] { platform->calls.push_back("work"); });
    // When access is refused the work still runs, but there is no stop, because no start succeeded
    // to pair it with.
    EXPECT_EQ(platform->calls, (std::vector<std::string>{"start /data", "work"}));
}

}  // namespace
