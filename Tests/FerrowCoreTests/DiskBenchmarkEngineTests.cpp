/*
 * Runs the disk benchmark against a scripted storage and a clock moved by hand, so that sizes,
 * rates, refusals and failures can be checked exactly, and in some tests against real files and
 * the system clock. A run goes through sequential write, sequential read, random write and random
 * read in that order and returns one result. The storage records the transfers and asks the test's
 * script about them: an empty answer leaves the transfer to the storage, a number becomes its
 * outcome. Tests that put a file on disk also check that the folder no longer holds it afterwards.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <regex>
#include <set>

#include "FerrowCore/Engine/DiskBenchmarkEngine.hpp"
#include "FerrowCore/Models/DiskOperationError.hpp"
#include "ScriptedBenchmarkStorage.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/System/VyraProcessError.hpp"

namespace {

using ferrow::DiskBenchmarkEngine;
using ferrow::DiskBenchmarkProgress;
using ferrow::DiskBenchmarkResult;
using ferrow::DiskOperationError;
using ferrowtest::ScriptedBenchmarkStorage;
using ferrowtest::Transfer;
using Backing = ScriptedBenchmarkStorage::Backing;
using namespace std::chrono_literals;

constexpr std::int64_t kMiB = 1'048'576;

// The folder of runs whose storage writes nothing: they hold a real folder all the same.
const std::filesystem::path& unwrittenFolder() {
    // Static, so the runs share one folder that lasts until the program ends; they can, since
    // their storage puts no file in it.
    static const testsupport::TempDir folder("bench");
    return folder.path();
}

// Dot files are listed too, which matters because the benchmark's own file name begins with a dot.
// The order of the names is unspecified, so callers compare only lists of at most one name.
std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

TEST(DiskBenchmarkEngine, RunsOnATemporaryPrivateFileAndReportsEveryPass) {
    testsupport::TempDir folder("bench");
    DiskBenchmarkEngine engine;
    std::vector<DiskBenchmarkProgress> reports;
    std::vector<std::string> filesSeen;
    mode_t mode = 0;

    const auto result = engine.runBenchmark(folder.path(), "Scratch", 8, nullptr, [&](const auto& progress) {
        reports.push_back(progress);
        // The scratch file is gone once runBenchmark returns, so the folder has to be read from
        // inside a callback. If no file is found, mode stays 0 and the check for 0600 fails.
        if (reports.size() == 1) {
            filesSeen = folderEntries(folder.path());
            struct stat st {};
            // The mask drops the file type but keeps the setuid, setgid and sticky bits, so one of
            // those would also fail the comparison with 0600.
            if (filesSeen.size() == 1 && ::stat((folder / filesSeen[0]).c_str(), &st) == 0) mode = st.st_mode & 07777;
        }
    });

    ASSERT_EQ(filesSeen.size(), 1u);
    // The name holds the process id and an upper-case UUID, which keeps runs at the same time in
    // one folder from meeting on a name.
    EXPECT_TRUE(
        std::regex_match(filesSeen[0], std::regex(R"(\.ferrow-bench-)" + std::to_string(::getpid()) +
                                                      R"(-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\.tmp)")))
        << filesSeen[0];
    EXPECT_EQ(filesSeen[0].find(result.id.uuidString()), std::string::npos);  // the result has an id of its own
    EXPECT_EQ(mode, 0600);
    EXPECT_TRUE(folderEntries(folder.path()).empty());

    EXPECT_EQ(result.volumeName, "Scratch");
    EXPECT_EQ(result.targetPath, folder.path().string());
    EXPECT_EQ(result.sampleSizeMB, 8);
    for (double figure :
         {result.sequentialWriteMBps, result.sequentialReadMBps, result.random4KWriteMBps, result.random4KReadMBps,
          result.random4KWriteIOPS, result.random4KReadIOPS, result.elapsedSeconds}) {
        EXPECT_TRUE(std::isfinite(figure) && figure > 0) << figure;
    }

    // The opening report of each pass, in order, with no rate yet.
    std::vector<DiskBenchmarkProgress> openings;
    // A rate of exactly 0 is what tells an opening report from the reports made as blocks are
    // done, which carry a measured rate.
    for (const auto& report : reports) {
        if (report.currentMBps == 0) openings.push_back(report);
    }
    EXPECT_EQ(openings, (std::vector<DiskBenchmarkProgress>{
                            {0.05, "Sequential Write (1 MiB)…", "Sıralı Yazma (1 MiB)…", 0},
                            {0.42, "Sequential Read (1 MiB)…", "Sıralı Okuma (1 MiB)…", 0},
                            {0.78, "Random 4 KiB Write…", "Rastgele 4 KiB Yazma…", 0},
                            {0.9, "Random 4 KiB Read…", "Rastgele 4 KiB Okuma…", 0},
                        }));
    // The closing report repeats the sequential read rate, not that of the random read pass that
    // ran last.
    EXPECT_EQ(reports.back(),
              DiskBenchmarkProgress(1.0, "Benchmark complete", "Hız testi tamamlandı", result.sequentialReadMBps));
    // Equal fractions are allowed, but progress must not step back.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end(),
                               [](const auto& a, const auto& b) { return a.fraction < b.fraction; }));
    // Four openings, one report for each of the 8 blocks in both sequential passes, and the
    // closing one make 21. The random passes report nothing beyond their openings.
    EXPECT_EQ(reports.size(), 4u + 8u + 8u + 1u);
}

TEST(DiskBenchmarkEngine, SampleSizeDecidesFileSizeReportsAndRandomTransfers) {
    struct Case {
        std::int64_t requested;
        std::int64_t blocks;
        std::vector<std::int64_t> reportedBlocks;  // of each sequential pass
        std::size_t randomTransfers;
    };
    // Builds the block counts at which reports are due: the first, then each step, and the last in
    // any case. every(1, 5, 64) gives 1, 6, 11 and so on to 61, then 64. The strict comparison
    // keeps the last from being listed twice when a step lands on it.
    auto every = [](std::int64_t first, std::int64_t step, std::int64_t last) {
        std::vector<std::int64_t> blocks;
        for (auto b = first; b < last; b += step) blocks.push_back(b);
        blocks.push_back(last);
        return blocks;
    };
    // Sizes are held between 8 and 4096 blocks. The report steps match blocks / 12 rounded down,
    // but at least 1: 128 gives 10, 8 gives 1. Random transfers match four per block, held between
    // 256 and 2048: 511 gives 2044, 8 is raised to 256 and 4096 is cut to 2048.
    const Case cases[] = {
        {0, 8, every(1, 1, 8), 256},         {-3, 8, every(1, 1, 8), 256},
        {7, 8, every(1, 1, 8), 256},         {23, 23, every(1, 1, 23), 256},
        {24, 24, every(1, 2, 24), 256},      {64, 64, every(1, 5, 64), 256},
        {128, 128, every(1, 10, 128), 512},  {511, 511, every(1, 42, 511), 2044},
        {512, 512, every(1, 42, 512), 2048}, {5000, 4096, every(1, 341, 4096), 2048},
    };
    host::ManualClock clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        auto storage = std::make_shared<ScriptedBenchmarkStorage>(Backing::none);
        // An unknown capacity lets the run go ahead, so the large samples are not refused for lack
        // of space.
        storage->capacity = std::optional<std::int64_t>{};
        std::vector<std::int64_t> writeReports;
        std::vector<std::int64_t> readReports;
        const auto result =
            DiskBenchmarkEngine(storage, clock)
                .runBenchmark(unwrittenFolder(), "Big", c.requested, nullptr,
                              [&](const DiskBenchmarkProgress& progress) {
                                  // Leaves only the block reports by dropping the openings and the
                                  // closing one. The clock stands still in this test, yet block
                                  // reports must still carry a rate above 0, or the lists below
                                  // would come out empty.
                                  if (progress.currentMBps == 0 || progress.fraction == 1.0) return;
                                  // A report does not say how many blocks are done, so the number
                                  // of transfers the storage has recorded at that moment is used
                                  // instead.
                                  if (progress.phaseEN.starts_with("Sequential Write"))
                                      writeReports.push_back(static_cast<std::int64_t>(storage->count(true, true)));
                                  if (progress.phaseEN.starts_with("Sequential Read"))
                                      readReports.push_back(static_cast<std::int64_t>(storage->count(false, true)));
                              });
        EXPECT_EQ(result.sampleSizeMB, c.blocks);
        EXPECT_EQ(storage->count(true, true), static_cast<std::size_t>(c.blocks));
        EXPECT_EQ(writeReports, c.reportedBlocks);
        EXPECT_EQ(readReports, c.reportedBlocks);
        EXPECT_EQ(storage->count(true, false), c.randomTransfers);
        EXPECT_EQ(storage->count(false, false), c.randomTransfers);
        for (const auto& t : storage->transfers) {
            // Each transfer must start on a 4 KiB boundary and end inside the file, so that a
            // random write cannot make it grow and a random read cannot run into its end.
            ASSERT_EQ(t.offset % 4096, 0u);
            ASSERT_LE(t.offset + t.count, static_cast<std::uint64_t>(c.blocks * kMiB));
        }
    }
}

TEST(DiskBenchmarkEngine, SameSizeWritesTheSameBytesToTheSamePlaces) {
    host::ManualClock clock;
    // A new storage for each run keeps the recorded transfers of the two runs apart.
    auto run = [&](std::int64_t size) {
        auto storage = std::make_shared<ScriptedBenchmarkStorage>(Backing::none);
        storage->capacity = std::optional<std::int64_t>{};
        DiskBenchmarkEngine(storage, clock).runBenchmark(unwrittenFolder(), "X", size, nullptr, {});
        return storage;
    };
    const auto first = run(100);
    const auto second = run(100);
    // Without this check two empty records would compare equal and the test would prove nothing.
    ASSERT_EQ(first->firstBlockWritten.size(), static_cast<std::size_t>(kMiB));
    EXPECT_EQ(first->firstBlockWritten, second->firstBlockWritten);
    auto randomOffsets = [](const ScriptedBenchmarkStorage& s) {
        std::vector<std::uint64_t> offsets;
        for (const auto& t : s.transfers) {
            if (!t.sequential()) offsets.push_back(t.offset);
        }
        return offsets;
    };
    // By the four-per-block rule, 100 blocks give 400 random writes and 400 random reads, so the
    // list has 800 offsets. More than 300 different places among them rules out passes that keep
    // to a few spots.
    const auto offsets = randomOffsets(*first);
    EXPECT_EQ(offsets, randomOffsets(*second));
    // Pseudo-random, not a constant fill: a compressing or deduplicating drive must not flatter itself.
    const std::set<std::uint8_t> distinct(first->firstBlockWritten.begin(), first->firstBlockWritten.end());
    // A byte has 256 possible values, so more than 200 of them in one block rules out a constant
    // or short repeated fill.
    EXPECT_GT(distinct.size(), 200u);
    const std::set<std::uint64_t> places(offsets.begin(), offsets.end());
    EXPECT_GT(places.size(), 300u);
}

TEST(DiskBenchmarkEngine, FiguresFollowTheTimedWindows) {
    host::ManualClock clock;
    auto storage = std::make_shared<ScriptedBenchmarkStorage>(Backing::none);
    storage->capacity = std::optional<std::int64_t>{};
    // Time passes only here and in the two flush hooks, so each window is an exact sum: the
    // sequential write takes 8 x 10 ms + 20 ms = 100 ms and the sequential read 8 x 5 ms = 40 ms.
    storage->script = [&](const Transfer& t) -> std::optional<ssize_t> {
        clock.advance(t.sequential() ? (t.write ? 10ms : 5ms) : (t.write ? 1ms : 500us));
        return std::nullopt;
    };
    storage->onFullSync = [&] { clock.advance(20ms); };
    storage->onSync = [&] { clock.advance(4ms); };

    // No progress callback: the figures are computed all the same.
    const auto result = DiskBenchmarkEngine(storage, clock).runBenchmark(unwrittenFolder(), "X", 8, nullptr, {});
    EXPECT_DOUBLE_EQ(result.sequentialWriteMBps, 8 / 0.1);  // eight writes and the full flush
    EXPECT_DOUBLE_EQ(result.sequentialReadMBps, 8 / 0.04);
    EXPECT_DOUBLE_EQ(result.random4KWriteIOPS, 256 / 0.26);  // 256 writes and the sync
    // 256 transfers of 4 KiB are exactly 1 MiB, moved in 256 x 1 ms + 4 ms = 260 ms. The reads
    // take 256 x 0.5 ms = 128 ms, with no flush to add.
    EXPECT_DOUBLE_EQ(result.random4KWriteMBps, 1 / 0.26);
    EXPECT_DOUBLE_EQ(result.random4KReadIOPS, 256 / 0.128);
    EXPECT_DOUBLE_EQ(result.random4KReadMBps, 1 / 0.128);
    // The four windows add up to 100 + 40 + 260 + 128 = 528 ms.
    EXPECT_NEAR(result.elapsedSeconds, 0.528, 1e-9);
    EXPECT_EQ(result.timestamp, clock.wallNow());

    // Passes that take no time at all still give finite figures.
    storage->script = {};
    storage->onFullSync = {};
    storage->onSync = {};
    const auto instant = DiskBenchmarkEngine(storage, clock).runBenchmark(unwrittenFolder(), "X", 8, nullptr, {});
    // A pass counts as at least 0.0005 s, which avoids a division by zero: 8 MiB then come out as
    // 16000 MiB/s. The elapsed time has its own lower bound of 0.001 s; it is not the sum of the
    // four pass bounds, which would be 0.002 s.
    EXPECT_DOUBLE_EQ(instant.sequentialWriteMBps, 8 / 0.0005);
    EXPECT_DOUBLE_EQ(instant.random4KReadIOPS, 256 / 0.0005);
    EXPECT_DOUBLE_EQ(instant.elapsedSeconds, 0.001);
}

TEST(DiskBenchmarkEngine, RefusesAVolumeWithoutTwiceTheSampleFree) {
    host::ManualClock clock;
    // The runs below ask for 5, which is raised to 8 MiB, and the space needed follows the raised
    // size: 2 x 8 = 16 MiB, not 10.
    const std::int64_t twice = 16 * kMiB;
    // Neither an unknown capacity nor a reported 0 stops the run. Exactly twice the sample is
    // enough; one byte less is refused.
    const std::pair<std::optional<std::int64_t>, bool> cases[] = {
        {std::nullopt, true}, {0, true}, {twice, true}, {twice - 1, false}, {1, false},
    };
    for (const auto& [available, runs] : cases) {
        auto storage = std::make_shared<ScriptedBenchmarkStorage>(Backing::none);
        storage->capacity = available;
        const DiskBenchmarkEngine engine(storage, clock);
        if (runs) {
            EXPECT_NO_THROW(engine.runBenchmark(unwrittenFolder(), "X", 5, nullptr, {}));
            continue;
        }
        try {
            engine.runBenchmark(unwrittenFolder(), "X", 5, nullptr, {});
            ADD_FAILURE() << "ran with " << *available << " bytes free";
        } catch (const DiskOperationError& error) {
            EXPECT_EQ(error.errorCase(),
                      DiskOperationError::Case(DiskOperationError::InsufficientDiskSpace{twice, *available}));
        }
        // The refusal comes before the file is made, so there is nothing to remove.
        EXPECT_EQ(storage->filesCreated, 0);
    }

    testsupport::TempDir folder("bench");
    try {
        // The engine must pass on the system's error and must not make the missing folder itself,
        // which the empty parent shows.
        DiskBenchmarkEngine().runBenchmark(folder / "missing", "X", 8, nullptr, {});
        ADD_FAILURE() << "ran in a missing folder";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
    EXPECT_TRUE(folderEntries(folder.path()).empty());
}

// Where a fault or a cancel strikes: the n-th transfer of one kind.
struct Strike {
    const char* name;
    // The wording the engine's error message uses for the pass; the failed transfer test compares
    // it with the start of that message.
    const char* pass;
    bool write;
    bool sequential;
    // Counted from zero within the transfers of that kind.
    std::size_t index;
};

// The indexes must stay below what a run of size 8 makes, 8 transfers in a sequential pass and 256
// in a random one, or the strike would never happen.
constexpr Strike kStrikes[] = {
    {"first sequential write", "sequential write", true, true, 0},
    {"fourth sequential write", "sequential write", true, true, 3},
    {"sequential read", "sequential read", false, true, 2},
    {"random write", "random write", true, false, 100},
    {"random read", "random read", false, false, 200},
};

// The storage has already recorded the transfer when the script is asked, so the count is one
// above the index: index 3 strikes when the count is 4. The strike is copied, but the storage is
// held by reference and must outlive the returned function.
std::function<bool(const Transfer&)> strikesAt(const Strike& strike, const ScriptedBenchmarkStorage& storage) {
    return [&storage, strike](const Transfer& t) {
        return t.write == strike.write && t.sequential() == strike.sequential &&
               storage.count(strike.write, strike.sequential) == strike.index + 1;
    };
}

TEST(DiskBenchmarkEngine, CancellationInAnyPassStopsAndLeavesNoFileBehind) {
    for (const auto& strike : kStrikes) {
        SCOPED_TRACE(strike.name);
        testsupport::TempDir folder("bench");
        // A real file on disk is needed here, or the check that none is left behind would hold
        // even without a cleanup.
        auto storage = std::make_shared<ScriptedBenchmarkStorage>(Backing::disk);
        vyra::VyraProcessCancellation cancellation;
        const auto hits = strikesAt(strike, *storage);
        std::size_t transfersAtCancel = 0;
        storage->script = [&](const Transfer& t) -> std::optional<ssize_t> {
            if (hits(t)) {
                cancellation.cancel();
                // The struck transfer is already in this count and is allowed to finish, so an
                // equal count after the run means that no other transfer began.
                transfersAtCancel = storage->transfers.size();
            }
            return std::nullopt;
        };
        try {
            DiskBenchmarkEngine(storage, host::SystemClock::shared())
                .runBenchmark(folder.path(), "X", 8, &cancellation, [](const auto&) {});
            ADD_FAILURE() << "not cancelled";
        } catch (const vyra::VyraProcessError& error) {
            EXPECT_EQ(error.errorCase(), vyra::VyraProcessError::Case::cancelled);
        }
        EXPECT_EQ(storage->transfers.size(), transfersAtCancel);  // seen before the next transfer
        EXPECT_TRUE(folderEntries(folder.path()).empty());
    }

    // A cancel that comes before the run starts must end it in the same way as one in the middle.
    vyra::VyraProcessCancellation early;
    early.cancel();
    testsupport::TempDir folder("bench");
    EXPECT_THROW(DiskBenchmarkEngine().runBenchmark(folder.path(), "X", 8, &early, {}), vyra::VyraProcessError);
    EXPECT_TRUE(folderEntries(folder.path()).empty());
}

TEST(DiskBenchmarkEngine, FailedTransfersFailTheRunWithTheSystemsError) {
    // Paired with kStrikes by position, so a new strike needs an error here too, or the index runs
    // past the end.
    const int errors[] = {EIO, ENOSPC, ENXIO, EIO, EIO};
    for (std::size_t i = 0; i < std::size(kStrikes); ++i) {
        const auto& strike = kStrikes[i];
        SCOPED_TRACE(strike.name);
        testsupport::TempDir folder("bench");
        auto storage = std::make_shared<ScriptedBenchmarkStorage>(Backing::disk);
        const auto hits = strikesAt(strike, *storage);
        std::optional<std::uint64_t> struck;
        storage->script = [&](const Transfer& t) -> std::optional<ssize_t> {
            if (!hits(t)) return std::nullopt;
            struck = t.offset;
            // Setting errno and returning -1 is how a failed system read or write reports itself.
            errno = errors[i];
            return -1;
        };
        try {
            DiskBenchmarkEngine(storage, host::SystemClock::shared()).runBenchmark(folder.path(), "X", 8, nullptr, {});
            ADD_FAILURE() << "reported success";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), std::error_code(errors[i], std::generic_category()));
            // Where on the medium it failed, not only in which pass.
            ASSERT_TRUE(struck);
            // A random read struck at offset 8192 must give a message that opens with "random read
            // at byte 8192: ".
            EXPECT_TRUE(std::string(error.what()).starts_with(fmt::format("{} at byte {}: ", strike.pass, *struck)))
                << error.what();
        }
        EXPECT_TRUE(folderEntries(folder.path()).empty());
    }
}

// A medium that refuses write-back: the flush after a pass is its only word, and the run reports it.
TEST(DiskBenchmarkEngine, AFailedFlushFailsTheRunWithTheSystemsError) {
    const struct {
        const char* name;
        // A pointer to member picks the flush that is to fail, so one loop body serves both: the
        // full sync after the sequential write and the plain sync after the random writes.
        std::optional<int> ScriptedBenchmarkStorage::*flush;
        int error;
    } cases[] = {{"after the sequential write", &ScriptedBenchmarkStorage::fullSyncError, EIO},
                 {"after the random writes", &ScriptedBenchmarkStorage::syncError, ENOSPC}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder("bench");
        auto storage = std::make_shared<ScriptedBenchmarkStorage>(Backing::disk);
        (*storage).*c.flush = c.error;
        try {
            DiskBenchmarkEngine(storage, host::SystemClock::shared()).runBenchmark(folder.path(), "X", 8, nullptr, {});
            ADD_FAILURE() << "reported success";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), std::error_code(c.error, std::generic_category()));
        }
        EXPECT_TRUE(folderEntries(folder.path()).empty());
    }
}

TEST(DiskBenchmarkEngine, ShortWritesFailAndOnlyAnEndOfFileCutsTheReadShort) {
    testsupport::TempDir folder("bench");
    auto storage = std::make_shared<ScriptedBenchmarkStorage>(Backing::disk);
    storage->script = [&](const Transfer& t) -> std::optional<ssize_t> {
        // The second block write claims just 4096 bytes of its 1 MiB and leaves errno at 0. With
        // no system error to pass on, the engine has to report an I/O error of its own.
        if (t.write && t.sequential() && storage->count(true, true) == 2) {
            errno = 0;
            return 4096;
        }
        return std::nullopt;
    };
    try {
        DiskBenchmarkEngine(storage, host::SystemClock::shared()).runBenchmark(folder.path(), "X", 8, nullptr, {});
        ADD_FAILURE() << "a short write went unnoticed";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::io_error);
    }
    EXPECT_TRUE(folderEntries(folder.path()).empty());

    // The counts start again from zero with a new storage, which the fourth-read condition below
    // relies on.
    storage = std::make_shared<ScriptedBenchmarkStorage>(Backing::disk);
    storage->script = [&](const Transfer& t) -> std::optional<ssize_t> {
        // A read of 0 bytes means end of file, not an error: the pass ends after three full blocks
        // and its rate must still be finite and above 0.
        if (!t.write && t.sequential() && storage->count(false, true) == 4) return 0;
        return std::nullopt;
    };
    std::optional<DiskBenchmarkProgress> last;
    const auto result = DiskBenchmarkEngine(storage, host::SystemClock::shared())
                            .runBenchmark(folder.path(), "X", 8, nullptr, [&](const auto& p) { last = p; });
    // The read that met the end is counted as the fourth; the other four of the eight blocks are
    // not tried.
    EXPECT_EQ(storage->count(false, true), 4u);
    EXPECT_TRUE(std::isfinite(result.sequentialReadMBps) && result.sequentialReadMBps > 0);
    EXPECT_EQ(last->currentMBps, result.sequentialReadMBps);
    EXPECT_EQ(storage->count(false, false), 256u);  // the run went on
    EXPECT_TRUE(folderEntries(folder.path()).empty());
}

TEST(DiskBenchmarkEngine, AFileThatCannotBeCreatedFailsWithItsErrno) {
    testsupport::TempDir folder("bench");
    // A file of the user's own, there before the run, must survive the failure.
    testsupport::writeFile(folder / "keep.txt", "mine");
    auto storage = std::make_shared<ScriptedBenchmarkStorage>(Backing::disk);
    storage->createError = EACCES;
    try {
        DiskBenchmarkEngine(storage, host::SystemClock::shared()).runBenchmark(folder.path(), "X", 8, nullptr, {});
        ADD_FAILURE() << "ran without a file";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::permission_denied);
    }
    // Comparing the whole list shows both that the user's file is still there and that no scratch
    // file was added.
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"keep.txt"});
}

}  // namespace
