/*
 * Tests writing, reading and moving aside of stored files on a real temporary folder. Most write
 * tests compare the folder's names or its whole content afterwards, so a forgotten temporary file
 * fails them as surely as wrong content does. Failures are provoked with real means: links, FIFOs,
 * a lowered file-size limit, a held lock and competing threads.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <set>
#include <system_error>
#include <thread>

#include "HostPlatform/FileStorage.hpp"
#include "Support/TempDir.hpp"

namespace {

using namespace std::chrono;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Returns a set because directory_iterator promises no order.
std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// Every file and folder below `root` with the content of each file.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const auto name = std::filesystem::relative(entry.path(), root).string();
        // Whatever is not a regular file gets the marker, a FIFO included, and is not opened:
        // reading a FIFO without a writer would block. A link to a file is followed and shows its
        // target's content.
        tree[name] = entry.is_regular_file() ? readFile(entry.path()) : "<folder>";
    }
    return tree;
}

// Lowers the file-size limit so a write fails half-way with EFBIG, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. It must be
        // ignored before the limit drops; then the write returns EFBIG instead.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        // The limit goes back up before the signal's old handling returns, so no write in between
        // can end the process.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int);
};

TEST(FileStorage, WritesNewFilesIntoMissingFoldersAndReplacesOldOnes) {
    TempDir dir;
    const auto path = dir / "a/b/store.json";
    host::writeFileAtomically(path, std::string_view("first"));
    EXPECT_EQ(readFile(path), "first");
    // The zero byte in the middle shows that the length decides what is written, not a terminator.
    const std::vector<std::uint8_t> bytes{'s', 0, 'c'};
    host::writeFileAtomically(path, bytes);
    EXPECT_EQ(readFile(path), std::string("s\0c", 3));
    // The file must be alone in its folder: no temporary file is left after either write.
    EXPECT_EQ(namesIn(dir / "a/b"), std::set<std::string>{"store.json"});
}

TEST(FileStorage, FailedWriteLeavesTheOldStateAndNoTemporaryFile) {
    struct Case {
        const char* what;
        const char* target;
        // Builds the state that the failed write must leave untouched, inside a fresh folder for
        // each case.
        std::function<void(const std::filesystem::path&)> prepare;
        std::size_t size;
        bool limitFileSize;
    };
    const Case cases[] = {
        {"target is a folder", "store.json",
         [](const auto& root) { writeFile(root / "store.json/inside", "kept"); }, 10, false},
        {"a folder on the way is a file", "blocker/store.json",
         [](const auto& root) { writeFile(root / "blocker", "kept"); }, 10, false},
        {"the disk fills up during the write", "store.json",
         [](const auto& root) { writeFile(root / "store.json", "old content"); }, 1 << 20, true},
        // Only a regular file is ever replaced.
        {"target is a link", "store.json",
         [](const auto& root) {
             writeFile(root / "elsewhere", "kept");
             std::filesystem::create_symlink("elsewhere", root / "store.json");
         },
         10, false},
        {"target is a FIFO", "store.json", [](const auto& root) { ::mkfifo((root / "store.json").c_str(), 0600); },
         10, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        c.prepare(dir.path());
        // Taken after prepare and before the write, so the comparison at the end covers the target
        // and everything around it.
        const auto before = snapshot(dir.path());
        const std::string payload(c.size, 'n');
        try {
            // Declared inside the try block so that unwinding restores the limit before the
            // handler runs; the checks below then work under the normal limit.
            std::optional<FileSizeLimit> limit;
            // The payload of this case is 1 << 20 = 1048576 bytes, so the write gets through 4096
            // of them at most.
            if (c.limitFileSize) limit.emplace(4096);
            host::writeFileAtomically(dir / c.target, payload);
            // Reached only if the write did not throw.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::system_error& e) {
            // The error has to name the target, for example "blocker/store.json", so that a user
            // can tell which file failed.
            EXPECT_NE(std::string(e.what()).find(c.target), std::string::npos) << c.what << ": " << e.what();
        }
        EXPECT_EQ(snapshot(dir.path()), before) << c.what;
    }
}

TEST(FileStorage, AWriteRemovesLeftoversOfKilledWritesButNoTemporaryFileInUse) {
    TempDir dir;
    writeFile(dir / "store.json", "old");
    // Nobody holds a lock on this one, which marks it as a leftover.
    writeFile(dir / ".store.json.tmp-0123456789ab", "left by a killed writer");
    writeFile(dir / ".other.json.tmp-0123456789ab", "another target's");
    writeFile(dir / ".store.json.tmp-ba9876543210", "being written");
    // A writer that is still at work holds the lock on its temporary file.
    const int writing = ::open((dir / ".store.json.tmp-ba9876543210").c_str(), O_RDONLY | O_CLOEXEC);
    // flock locks belong to the open file, not to the process, so this descriptor can play another
    // writer within the same test.
    ASSERT_EQ(::flock(writing, LOCK_EX), 0);

    host::writeFileAtomically(dir / "store.json", std::string_view("new"));
    EXPECT_EQ(readFile(dir / "store.json"), "new");
    // Only the unlocked leftover of store.json is gone; the locked file and the one of other.json
    // stay.
    EXPECT_EQ(namesIn(dir.path()),
              (std::set<std::string>{"store.json", ".other.json.tmp-0123456789ab", ".store.json.tmp-ba9876543210"}));

    ::close(writing);
    host::writeFileAtomically(dir / "store.json", std::string_view("newer"));
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"store.json", ".other.json.tmp-0123456789ab"}));
}

TEST(FileStorage, WritersOfOneFileAtOnceNeverRemoveEachOthersTemporaryFile) {
    TempDir dir;
    const auto path = dir / "store.json";
    std::set<std::string> contents;
    std::vector<std::thread> writers;
    std::atomic<int> failures = 0;
    for (int writer = 0; writer < 4; ++writer) {
        // Each writer repeats a letter of its own, 'a' to 'd', so a mixture of two writes would
        // match none of the expected contents.
        const auto content = std::string(4096, static_cast<char>('a' + writer));
        contents.insert(content);
        // content is copied because it ends with the loop pass while the thread runs on; the rest
        // may be references, as the threads are joined before those variables go.
        writers.emplace_back([&, content] {
            for (int round = 0; round < 200; ++round) {
                try {
                    host::writeFileAtomically(path, content);
                } catch (const std::system_error&) {
                    // An exception leaving a thread would end the whole program, so failures are
                    // counted and checked after the join.
                    ++failures;
                }
            }
        });
    }
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(failures, 0);
    // Which writer comes last is open, so any one complete content is accepted.
    EXPECT_TRUE(contents.contains(readFile(path)));
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"store.json"});
}

TEST(FileStorage, ReadTellsAMissingFileFromAnUnreadableOne) {
    TempDir dir;
    EXPECT_EQ(host::readFileIfExists(dir / "missing"), std::nullopt);
    writeFile(dir / "present", std::string("a\0b", 3));
    EXPECT_EQ(host::readFileIfExists(dir / "present"), std::string("a\0b", 3));
    // A folder exists but cannot be read as a file, so it must throw and not pass for a missing
    // one.
    EXPECT_THROW(host::readFileIfExists(dir.path()), std::system_error);
}

TEST(FileStorage, OwnFilesAreReadOnlyWhenRegularAndNeverThroughALinkOrAFifo) {
    TempDir dir;
    EXPECT_EQ(host::readOwnFileIfExists(dir / "missing"), std::nullopt);
    writeFile(dir / "store.json", "{}");
    EXPECT_EQ(host::readOwnFileIfExists(dir / "store.json"), "{}");

    std::filesystem::create_symlink(dir / "store.json", dir / "link.json");
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);  // no writer: an ordinary open would wait for ever
    // The link leads to the store.json that was just read, so it is refused for being a link; "."
    // stands for the folder itself.
    for (const auto* name : {"link.json", "fifo.json", "."}) {
        EXPECT_THROW(host::readOwnFileIfExists(dir / name), std::system_error) << name;
    }
}

TEST(FileStorage, MoveAsideKeepsTheContentUnderATimestampedUniqueName) {
    TempDir dir;
    // The 900 ms show that the time is cut to whole seconds: the name ends in 042734Z, not
    // 042735Z.
    const auto when = sys_days{2026y / 12 / 14} + 4h + 27min + 34s + 900ms;
    writeFile(dir / "baselines.json", "{not json");
    const auto first = host::moveAside(dir / "baselines.json", when);
    EXPECT_EQ(first, dir / "baselines.json.corrupt-20261214T042734Z");
    EXPECT_EQ(readFile(first), "{not json");

    writeFile(dir / "baselines.json", "second");
    // The same time is passed again on purpose; the name is taken, so "-2" is added and the first
    // file stays as it was.
    const auto second = host::moveAside(dir / "baselines.json", when);
    EXPECT_EQ(second, dir / "baselines.json.corrupt-20261214T042734Z-2");
    EXPECT_EQ(readFile(second), "second");
    EXPECT_EQ(readFile(first), "{not json");
    EXPECT_FALSE(std::filesystem::exists(dir / "baselines.json"));

    // With nothing to move the call throws instead of returning a name that does not exist.
    EXPECT_THROW(host::moveAside(dir / "missing.json", when), std::system_error);
}

}  // namespace
