/*
 * Runs the view model's volume tests and self-tests against a scripted bench and checks what the
 * tab would see: busy flags, progress, results and toasts. A table of runners lets one loop start,
 * watch and stop different volume tests through member pointers. A test scripts the bench's
 * answers, starts a run, runs posted work until the busy flag falls and then reads the outcome.
 * The calls recorded by the bench show which target and sizes reached the engine. Results and
 * calls pile up within a test, so their order and counts depend on what ran before.
 */
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "DrevonAppTests/StudioFixture.hpp"
#include "DrevonCore/Engine/CapacityVerifyError.hpp"
#include "Support/ScopedEnv.hpp"
#include "VyraKit/System/VyraProcessError.hpp"

namespace drevon::app::testing {
namespace {

using VM = RedidIvuzuvViewModel;
using State = IntegrityBenchState;
using Flag = IntegrityBenchEngines::Flag;

// One volume test of the bench, as the tab sees it.
struct VolumeRunner {
    // The key that runner() looks up, and the label shown in failure traces.
    const char* name;
    void (VM::*start)(const ferrow::DiskVolumeInfo&);
    // A pointer to the member rather than a copied value, so the flag can be read afresh from the
    // state at any moment of a run.
    bool State::*busy;
    // None for the verification, which has no stop request; loops that stop tests have to skip it
    // before dereferencing.
    std::optional<BenchTest> stop;
    std::string unmountedRefusal;  // empty: runs on an unmounted volume
    std::string readOnlyRefusal;   // after the volume name; empty: runs on a read-only volume
    // The fraction of the shown progress; none for a test without one.
    std::function<std::optional<double>(const State&)> progress;
};

// The progress fields have different types that share a fraction member. The type is deduced from
// the member pointer and hidden behind one function type, so the runners fit in one table. The
// returned function gives no value while the field is empty.
template <class Progress>
std::function<std::optional<double>(const State&)> fractionOf(std::optional<Progress> State::*field) {
    return [field](const State& state) -> std::optional<double> {
        if (!(state.*field)) return std::nullopt;
        return (state.*field)->fraction;
    };
}

// Starts with a space because the volume name is put before it. It has to stay above the table,
// which copies it: objects in one source file are initialised in the order they are written.
const std::string mountedReadOnly = " is mounted read-only (e.g. NTFS). Choose a writable volume.";

// The order matters: the test of the engine arguments runs the table from top to bottom and reads
// the recorded calls by position, from 0 for verify to 5 for seekProfile.
const VolumeRunner volumeRunners[] = {
    {"verify", &VM::runVolumeVerify, &State::isVerifyingVolume, std::nullopt, "", "", {}},
    {"benchmark", &VM::runThermalStressBenchmark, &State::isRunningBenchmark, BenchTest::benchmark,
     "Volume must be mounted to run a non-destructive speed test.", mountedReadOnly,
     fractionOf(&State::benchmarkProgress)},
    {"capacity", &VM::runCapacityIntegrityTest, &State::isVerifyingCapacity, BenchTest::capacity,
     "Volume must be mounted for capacity verification.", mountedReadOnly, fractionOf(&State::capacityProgress)},
    {"consistency", &VM::runDataConsistencyCheck, &State::isCheckingConsistency, BenchTest::consistency,
     "Volume must be mounted for double-read consistency check.", "", fractionOf(&State::consistencyProgress)},
    {"cacheProfile", &VM::runSustainedCacheProfile, &State::isProfilingSLCCache, BenchTest::cacheProfile,
     "Volume must be mounted for SLC cache profiling.", " is read-only. Choose a writable volume.",
     fractionOf(&State::slcProfileProgress)},
    {"seekProfile", &VM::runRandomSeekProfile, &State::isProfilingRandomSeek, BenchTest::seekProfile,
     "Volume must be mounted for read-only seek profiling.", "", fractionOf(&State::randomSeekProgress)},
};

// Compares text, not pointers, and returns a reference into the table, which stays valid for the
// whole test. An unknown name throws, so a typing mistake fails the test instead of running
// something else.
const VolumeRunner& runner(std::string_view name) {
    for (const auto& candidate : volumeRunners) {
        if (candidate.name == name) return candidate;
    }
    throw std::invalid_argument(std::string(name));
}

// The mounted flag is derived from the mount point, so the two can't contradict each other;
// passing no mount point gives an unmounted volume with the same id and name.
ferrow::DiskVolumeInfo volume(std::optional<std::string> mountPoint, bool readOnly = false) {
    ferrow::DiskVolumeInfo info;
    info.id = "disk4s1";
    info.wholeDiskID = "disk4";
    info.name = "Stick";
    info.mountPoint = std::move(mountPoint);
    info.isMounted = info.mountPoint.has_value();
    info.isReadOnly = readOnly;
    return info;
}

class IntegrityBenchTests : public StudioFixture {
protected:
    // Toasts are compared word for word, so the language is fixed to English; a test that needs
    // another one sets it itself.
    IntegrityBenchTests() { viewModel().setLanguage(vyra::VyraLanguage::en); }

    const State& shown() { return viewModel().integrityBench(); }
    void start(const VolumeRunner& test, const ferrow::DiskVolumeInfo& target) { (viewModel().*test.start)(target); }
    // Runs posted work until this test's own flag falls. Results and toasts are to be read after
    // it, since a run's start returns while the test is still busy.
    void finish(const VolumeRunner& test) {
        runPostedUntil([&] { return !(shown().*test.busy); });
    }
    // Compares text and tone together, because the same toast could be shown with the wrong tone.
    void expectToast(const std::string& message, bool isError) {
        EXPECT_EQ(viewModel().toastMessage(), message);
        EXPECT_EQ(viewModel().toastIsError(), isError);
    }
    // Every stoppable test of the bench waits for its stop request.
    void holdUntilStopped() {
        bench->selfTest = [](const Flag& stop) { FakeBench::waitForStop(stop); return SmartSelfTestReport{}; };
        // The benchmark gets a cancellation token instead of a flag, so the token is wrapped in a
        // callable that the same wait can ask. The verification isn't held, as it has no stop to
        // wait for.
        bench->benchmark = [](const vyra::VyraProcessCancellation* token) {
            FakeBench::waitForStop([token] { return token->isCancelled(); });
            return ThermalStressResult{};
        };
        bench->capacity = [](const Flag& stop) { FakeBench::waitForStop(stop); return CapacityVerifyResult{}; };
        bench->consistency = [](const Flag& stop) { FakeBench::waitForStop(stop); return DataConsistencyResult{}; };
        bench->cacheProfile = [](const Flag& stop) { FakeBench::waitForStop(stop); return SustainedCacheProfileResult{}; };
        bench->seekProfile = [](const Flag& stop) { FakeBench::waitForStop(stop); return RandomSeekProfileResult{}; };
    }

    // Members are initialised before the constructor body, so the viewModel() call there already
    // runs with both folders pointing into the test's own folder.
    testsupport::ScopedEnv cache{"XDG_CACHE_HOME", (folder / "cache").string()};
    testsupport::ScopedEnv home{"HOME", (folder / "home").string()};
};

TEST_F(IntegrityBenchTests, AVolumeATestCannotUseIsRefusedWithItsOwnTextAndNothingStarts) {
    for (const auto& test : volumeRunners) {
        SCOPED_TRACE(test.name);
        // Counted anew for each runner, so a start that wrongly reached the engine is reported
        // under the name of its test.
        const auto callsBefore = bench->calls().size();
        if (!test.unmountedRefusal.empty()) {
            start(test, volume(std::nullopt));
            expectToast(test.unmountedRefusal, true);
            // Checked without running posted work: the refusal has to come from the start call
            // itself.
            EXPECT_FALSE(shown().*test.busy);
        }
        if (!test.readOnlyRefusal.empty()) {
            start(test, volume("/media/stick", true));
            // The name stands between a first strong isolate and a pop directional isolate, the
            // Unicode marks that keep a right-to-left name from reordering the sentence around it.
            expectToast("\u2068Stick\u2069" + test.readOnlyRefusal, true);
            EXPECT_FALSE(shown().*test.busy);
        }
        EXPECT_EQ(bench->calls().size(), callsBefore);
    }
    // The reading tests do run on a read-only volume, and the verification on an unmounted one, by its id.
    for (const auto* name : {"consistency", "seekProfile"}) {
        start(runner(name), volume("/media/stick", true));
        finish(runner(name));
    }
    start(runner("verify"), volume(std::nullopt));
    finish(runner("verify"));
    const auto calls = bench->calls();
    // The refused starts above recorded nothing, so positions count just the accepted ones: 0 is
    // consistency, 1 is seekProfile and 2 is the verification. The last has no mount point to use
    // and so gets the volume's id.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].target, "/media/stick");
    EXPECT_EQ(calls[2].target, "disk4s1");
}

TEST_F(IntegrityBenchTests, ARunShowsItsStartThenKeepsItsLastProgressAndGivesTheEngineItsArguments) {
    // Four different sizes, so that swapped ones would show. In order they reach the benchmark,
    // the capacity test, the consistency check and the cache profile, as the recorded calls
    // confirm further down.
    viewModel().setBenchSizes({256, 32, 128, 1024});
    for (const auto& test : volumeRunners) {
        SCOPED_TRACE(test.name);
        start(test, volume("/media/stick"));
        // Read before any posted work runs, so the flag and the first progress must be set within
        // the start call.
        EXPECT_TRUE(shown().*test.busy);
        EXPECT_TRUE(viewModel().hasActiveLongRunningWork());
        EXPECT_TRUE(viewModel().hasActiveIntegrityTabWork());
        if (test.progress) {
            // The name is turned into a string because comparing two character pointers would
            // compare addresses.
            EXPECT_EQ(test.progress(shown()), test.name == std::string("benchmark") ? 0.02 : 0.01);
        }
        finish(test);
        if (test.progress) {
            // The fraction is still there after the busy flag has fallen: the end of a run doesn't
            // clear its progress.
            EXPECT_EQ(test.progress(shown()), 0.5);
        }
        EXPECT_FALSE(viewModel().hasActiveLongRunningWork());
        EXPECT_FALSE(viewModel().hasActiveIntegrityTabWork());
    }
    EXPECT_EQ(shown().verifyingVolumeLabel, "");
    // Six tests ran but one of them was a verification, so a single report is kept.
    EXPECT_EQ(shown().verifyReports.size(), 1u);
    ASSERT_TRUE(shown().thermalStressResult && shown().capacityResult && shown().consistencyResult &&
                shown().slcProfileResult && shown().randomSeekResult);

    const auto calls = bench->calls();
    // One call for each runner, in table order, which is what the positions below rely on.
    ASSERT_EQ(calls.size(), 6u);
    const std::optional<std::string> disk = "disk4";
    EXPECT_EQ(calls[0].operation, "verify");
    EXPECT_EQ(calls[0].volumeName, "Stick");
    EXPECT_EQ(calls[1].disk, disk);
    EXPECT_EQ(calls[1].size, 256);
    EXPECT_EQ(calls[2].size, 32);
    EXPECT_EQ(calls[3].size, 128);
    EXPECT_EQ(calls[4].disk, disk);
    EXPECT_EQ(calls[4].size, 1024);
    EXPECT_EQ(calls[4].chunk, 16);
    EXPECT_EQ(calls[5].size, 40);  // samples per read size
    for (const auto& call : calls) EXPECT_EQ(call.target, "/media/stick") << call.operation;
}

TEST_F(IntegrityBenchTests, TestsOnTheSystemVolumeWriteInTheCachesFolderAndReadTheHomeFolderWhenItHoldsEnough) {
    const auto homeFolder = folder / "home";
    // Lies under the folder that XDG_CACHE_HOME was pointed to. The test itself never makes it.
    const auto scratch = folder / "cache" / "com.brantovel.drevon";
    // A new account's home folder: a few small files, too little to read; then one with a large file in it.
    std::filesystem::create_directories(homeFolder / "Documents");
    testsupport::writeFile(homeFolder / ".profile", "export PATH\n");
    testsupport::writeFile(homeFolder / "Documents" / "note.txt", "hello");
    // The small home folder must come first, since the second pass overwrites the note with the
    // large file and nothing shrinks it again.
    for (const bool homeHoldsEnough : {false, true}) {
        SCOPED_TRACE(homeHoldsEnough ? "a home folder with enough to read" : "a new account's home folder");
        // 64 shifted left by 20 is 67,108,864 bytes, or 64 MiB, in place of the five bytes of the
        // first pass.
        if (homeHoldsEnough) testsupport::writeFile(homeFolder / "Documents" / "note.txt", std::string(64 << 20, 'n'));
        // Calls pile up over both passes. The first pass looks at them from 0 and the second from
        // 6, past the six of the first.
        const auto before = bench->calls().size();
        for (const auto& test : volumeRunners) {
            start(test, volume("/"));
            finish(test);
        }
        // Nothing above creates this folder, so it has to come from starting the tests that write.
        EXPECT_TRUE(std::filesystem::is_directory(scratch));
        // The list is kept in a variable so that both iterators of the loop belong to the same
        // container.
        const auto calls = bench->calls();
        for (auto call = calls.begin() + static_cast<std::ptrdiff_t>(before); call != calls.end(); ++call) {
            SCOPED_TRACE(call->operation);
            if (call->operation == "verify") {
                // The verification is about the volume itself, so neither folder takes its place.
                EXPECT_EQ(call->target, "/");
            } else if (call->operation == "consistency" || call->operation == "seekProfile") {
                // The two tests that just read use the home folder if it holds enough, and
                // otherwise fall back to the root of the volume.
                EXPECT_EQ(call->target, homeHoldsEnough ? homeFolder.string() : "/");
            } else {
                // What remains are the benchmark, the capacity test and the cache profile, the
                // tests refused on a read-only volume.
                EXPECT_EQ(call->target, scratch.string());
            }
        }
    }
}

TEST_F(IntegrityBenchTests, ASecondStartWhileATestRunsChangesNothingAndAStopEndsItOnlyWhenTheEngineReturns) {
    // Without the hold a run could end by itself, and the second start would then be a legitimate
    // new one.
    holdUntilStopped();
    for (const auto& test : volumeRunners) {
        if (!test.stop) continue;
        SCOPED_TRACE(test.name);
        start(test, volume("/media/stick"));
        // A marker toast: if it is still there after the second start, that start didn't even show
        // a refusal.
        viewModel().showToast("before", false);
        // Uses another mount point, so that a second run could be told apart in the recorded
        // calls.
        start(test, volume("/media/other"));
        expectToast("before", false);
        viewModel().requestBenchStop(*test.stop);
        // A stop is a request. The flag may not fall until finish() has run the posted work that
        // ends the test.
        EXPECT_TRUE(shown().*test.busy);
        finish(test);
    }
    for (const auto& call : bench->calls()) EXPECT_EQ(call.target, "/media/stick") << call.operation;
    // Six runners less the verification, with one call each: the second starts added none.
    EXPECT_EQ(bench->calls().size(), 5u);
}

TEST_F(IntegrityBenchTests, AStoppedTestEndsAsItsEngineEnds) {
    // A benchmark that succeeded before is kept when the next one is stopped.
    bench->benchmark = [](const vyra::VyraProcessCancellation*) {
        ferrow::DiskBenchmarkResult result;
        // The decimals are chosen to show rounding: 512.4 becomes 512 and 480.6 becomes 481 in the
        // toast, where cutting off would give 480.
        result.sequentialReadMBps = 512.4;
        result.sequentialWriteMBps = 480.6;
        return ThermalStressResult(result, std::nullopt, std::nullopt, std::nullopt, false);
    };
    start(runner("benchmark"), volume("/media/stick"));
    finish(runner("benchmark"));
    expectToast("Speed test done: Read 512 MB/s · Write 481 MB/s", false);

    // Engines end a stop in two ways. This one and the capacity test throw, so no result comes
    // back; the other three return what they have with the cancelled mark set.
    bench->benchmark = [](const vyra::VyraProcessCancellation* token) -> ThermalStressResult {
        FakeBench::waitForStop([token] { return token->isCancelled(); });
        throw vyra::VyraProcessError::cancelled();
    };
    bench->capacity = [](const Flag& stop) -> CapacityVerifyResult {
        FakeBench::waitForStop(stop);
        throw CapacityVerifyError::cancelled();
    };
    bench->consistency = [](const Flag& stop) {
        FakeBench::waitForStop(stop);
        DataConsistencyResult result;
        // Three files without a mismatch would count as a success in a full run, so the error tone
        // expected below comes from the cancellation.
        result.filesVerified = 3;
        result.wasCancelled = true;
        return result;
    };
    bench->cacheProfile = [](const Flag& stop) {
        FakeBench::waitForStop(stop);
        SustainedCacheProfileResult result;
        result.wasCancelled = true;
        return result;
    };
    bench->seekProfile = [](const Flag& stop) {
        FakeBench::waitForStop(stop);
        RandomSeekProfileResult result;
        // The read errors make this stop an error, while the cache profile, which carries just the
        // cancelled mark, ends without one.
        result.readErrors = 2;
        result.wasCancelled = true;
        return result;
    };
    struct Case {
        const char* runner;
        std::string toast;
        bool isError;
    };
    // The verification can't be listed here, because the loop dereferences the runner's stop.
    const Case cases[] = {
        {"benchmark", "Operation cancelled.", true},
        {"capacity", "Capacity integrity test cancelled (temporary test files removed).", true},
        {"consistency", "Double-read consistency check cancelled by user.", true},
        {"cacheProfile", "Sustained SLC cache profile stopped by user.", false},
        // Stopped, yet what it read before failed.
        {"seekProfile", "Random access & seek profiler stopped by user.", true},
    };
    for (const auto& stopped : cases) {
        SCOPED_TRACE(stopped.runner);
        const auto& test = runner(stopped.runner);
        start(test, volume("/media/stick"));
        viewModel().requestBenchStop(*test.stop);
        finish(test);
        // Only the start of the toast is compared, which leaves room for details after it.
        EXPECT_TRUE(viewModel().toastMessage()->starts_with(stopped.toast)) << *viewModel().toastMessage();
        EXPECT_EQ(viewModel().toastIsError(), stopped.isError);
    }
    // The thrown cancellation left the earlier benchmark in place. The capacity test had no
    // earlier result, so it has none now. The three results that were returned are kept although
    // their runs were stopped.
    ASSERT_TRUE(shown().thermalStressResult);
    EXPECT_EQ(shown().thermalStressResult->benchmark.sequentialReadMBps, 512.4);
    EXPECT_FALSE(shown().capacityResult);
    EXPECT_TRUE(shown().consistencyResult && shown().consistencyResult->wasCancelled);
    EXPECT_TRUE(shown().slcProfileResult);
    EXPECT_TRUE(shown().randomSeekResult && shown().randomSeekResult->wasCancelled);
}

TEST_F(IntegrityBenchTests, TheToastIsAnErrorExactlyWhenTheResultFoundAFault) {
    struct Case {
        const char* runner;
        // Installs the engine's answer in the bench, so that a row can describe any of the tests
        // despite their different result types.
        std::function<void(FakeBench&)> answer;
        bool isError;
    };
    // Builds a row's answer in two steps: the outer call fixes the counts, and the function it
    // returns puts the engine in place. Both inner functions copy the counts, because the
    // parameters are gone by the time the row runs.
    const auto consistency = [](std::int64_t files, std::int64_t mismatches, std::int64_t readErrors) {
        return [=](FakeBench& fake) {
            fake.consistency = [=](const Flag&) {
                DataConsistencyResult result;
                result.filesVerified = files;
                result.hashMismatchCount = mismatches;
                result.readErrorCount = readErrors;
                return result;
            };
        };
    };
    const auto capacity = [](bool passed) {
        return [=](FakeBench& fake) {
            fake.capacity = [=](const Flag&) {
                CapacityVerifyResult result;
                result.passed = passed;
                return result;
            };
        };
    };
    // The verification must stay last, since its toast is checked after the loop.
    const Case cases[] = {
        {"consistency", consistency(3, 0, 0), false},
        {"consistency", consistency(0, 0, 0), true},  // nothing compared proves nothing
        {"consistency", consistency(3, 1, 0), true},
        {"consistency", consistency(3, 0, 2), true},
        {"capacity", capacity(true), false},
        {"capacity", capacity(false), true},
        {"cacheProfile", [](FakeBench& fake) { fake.cacheProfile = [](const Flag&) {
             SustainedCacheProfileResult result;
             // The profile ran to its end without an exception; the detected throttling alone
             // makes the toast an error.
             result.throttlingDetected = true;
             return result;
         }; }, true},
        {"seekProfile", [](FakeBench& fake) { fake.seekProfile = [](const Flag&) {
             RandomSeekProfileResult result;
             result.readErrors = 1;
             return result;
         }; }, true},
        {"seekProfile", [](FakeBench& fake) { fake.seekProfile = [](const Flag&) { return RandomSeekProfileResult{}; }; },
         false},
        {"verify", [](FakeBench& fake) { fake.verify = [] {
             VolumeVerifyReport report;
             // The passed mark isn't set here, so the row relies on a new report counting as
             // failed. The toast shows the summary.
             report.summaryEN = "Corrupt catalog";
             return report;
         }; }, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.runner);
        // Replaces the answer of an earlier row for the same engine, so the rows don't affect each
        // other's outcome.
        row.answer(*bench);
        start(runner(row.runner), volume("/media/stick"));
        finish(runner(row.runner));
        EXPECT_EQ(viewModel().toastIsError(), row.isError) << *viewModel().toastMessage();
    }
    EXPECT_EQ(viewModel().toastMessage(), "Corrupt catalog");
}

TEST_F(IntegrityBenchTests, AVerificationThatCouldNotLookAtTheVolumeIsANoticeAndNoEvidenceAgainstItsFileSystem) {
    // The drive holds the verified volume and has to be selected, because the fault isolation is
    // read for the selected drive.
    inspection->setDrives({makeDrive("disk4", "Stick", {"/media/stick"})});
    refresh();
    viewModel().setSelectedDriveID("disk4");
    struct Case {
        const char* name;
        bool passed;
        std::optional<std::string> notCheckedReason;
        ToastTone tone;
        std::int64_t fileSystemScore;
    };
    // Three rows have not passed, and the reason tells them apart: with one, the toast is a notice
    // and the score stays at 100; without one, it is an error and the score falls to 55. Reports
    // of earlier rows stay in the list, so the row with issues stands last and no expected 100
    // follows a failed report.
    const Case cases[] = {
        {"passed", true, std::nullopt, ToastTone::confirmation, 100},
        {"in use", false, "the volume is mounted and in use", ToastTone::notice, 100},
        {"refused", false, "the system refused the device", ToastTone::notice, 100},
        {"issues", false, std::nullopt, ToastTone::error, 55},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Holding the row by reference is fine because the run is waited for within the same turn
        // of the loop.
        bench->verify = [&row] {
            VolumeVerifyReport report;
            report.targetIdentifier = "/media/stick";
            report.passed = row.passed;
            report.notCheckedReason = row.notCheckedReason;
            // Issues are listed just for a check that took place and failed; a report with a
            // reason carries none.
            if (!row.passed && !row.notCheckedReason) report.detectedIssues = {"Invalid node structure"};
            report.summaryEN = row.notCheckedReason ? "Not checked: " + *row.notCheckedReason + "." : row.name;
            return report;
        };
        start(runner("verify"), viewModel().selectedDrive()->physicalDisk.volumes.front());
        finish(runner("verify"));
        EXPECT_EQ(viewModel().toastTone(), row.tone);
        // New reports go to the front, so the first one belongs to this row.
        EXPECT_EQ(viewModel().toastMessage(), shown().verifyReports.front().summaryEN);
        const auto isolation = viewModel().selectedDriveFaultIsolation();
        // Stops the test before the empty value would be dereferenced below; the same goes for the
        // search result that follows.
        ASSERT_TRUE(isolation);
        const auto fileSystem = std::ranges::find(isolation->pillars, FaultDomainKind::filesystemAPFS,
                                                  &FaultPillarVerdict::domain);
        ASSERT_NE(fileSystem, isolation->pillars.end());
        EXPECT_EQ(fileSystem->score, row.fileSystemScore);
        // Compares two truths: the file system is named as the main cause exactly in the row where
        // its score is below 100.
        EXPECT_EQ(isolation->primaryCauseDomain == FaultDomainKind::filesystemAPFS, row.fileSystemScore < 100);
    }
}

TEST_F(IntegrityBenchTests, ASelfTestThatSkippedAStageIsANoticeUnlessAnotherStageFailed) {
    inspection->setDrives({makeDrive("disk2", "Archive")});
    refresh();
    // A stage that wasn't skipped carries no value rather than false. The texts are the same in
    // each stage, so the tone can't depend on them.
    const auto stage = [](bool passed, bool skipped) {
        return SmartSelfTestStageResult{"surface-probe", "Probe", "Sondaj", passed, "Skipped file surface probe (no files).",
                                        "Dosya yüzey sondajı atlandı (dosya yok).",
                                        skipped ? std::optional<bool>(true) : std::nullopt};
    };
    struct Case {
        const char* name;
        std::vector<SmartSelfTestStageResult> stages;
        ToastTone tone;
    };
    // The middle row has a stage that is both passed and skipped, which is enough to turn the
    // confirmation into a notice. In the last row the failure outweighs the skip.
    const Case cases[] = {
        {"all succeeded", {stage(true, false), stage(true, false)}, ToastTone::confirmation},
        {"one skipped", {stage(true, false), stage(true, true)}, ToastTone::notice},
        {"one failed, one skipped", {stage(false, false), stage(true, true)}, ToastTone::error},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        bench->selfTest = [&row](const Flag&) {
            SmartSelfTestReport report;
            report.stages = row.stages;
            // Derived from the failed stages alone, so the report with a skipped stage still
            // counts as passed and its notice must come from the skip.
            report.passed = report.stageCounts().failed == 0;
            report.summaryEN = row.name;
            return report;
        };
        viewModel().runSelfTest(SmartSelfTestKind::short_);
        // Self-tests aren't in the runner table, so their flag is waited for directly.
        runPostedUntil([&] { return !shown().isRunningSelfTest; });
        EXPECT_EQ(viewModel().toastMessage(), row.name);
        EXPECT_EQ(viewModel().toastTone(), row.tone);
    }
}

TEST_F(IntegrityBenchTests, AnEngineErrorEndsTheTestWithItsTextAndNoResult) {
    bench->capacity = [](const Flag&) -> CapacityVerifyResult {
        // The first number is the space needed and the second the space available, as the toast
        // below shows.
        throw CapacityVerifyError::insufficientFreeSpace(64, 10);
    };
    start(runner("capacity"), volume("/media/stick"));
    finish(runner("capacity"));
    expectToast("Not enough free space for capacity integrity test (need 64 MiB, available 10 MiB).", true);
    EXPECT_FALSE(shown().capacityResult);
    // An error leaves the last progress in place, just as a normal end does.
    EXPECT_EQ(shown().capacityProgress->fraction, 0.5);
}

TEST_F(IntegrityBenchTests, SelfTestsOfTheSelectedDriveKeepTheTenNewestAndVerificationsTheTwelveNewest) {
    viewModel().runSelfTest(SmartSelfTestKind::short_);
    // No posted work has run yet, so the start call itself must have turned the request down.
    EXPECT_FALSE(shown().isRunningSelfTest);  // without drives there is nothing to test
    EXPECT_TRUE(bench->calls().empty());

    inspection->setDrives({makeDrive("disk2", "Archive"), makeDrive("disk3", "Scratch")});
    refresh();
    // Picks the second drive, so that a self-test falling back to the first one in the list would
    // be noticed.
    viewModel().setSelectedDriveID("disk3");
    int run = 0;
    bench->selfTest = [&run](const Flag&) {
        SmartSelfTestReport report;
        report.passed = true;
        // Counts up after use, so the first report is "run 0". The counter is shared by reference
        // and outlives the runs, each of which is waited for.
        report.summaryEN = "run " + std::to_string(run++);
        return report;
    };
    viewModel().runSelfTest(SmartSelfTestKind::extended);
    // The opening text is set by the start call; once posted work runs, the engine's stages may
    // replace it.
    EXPECT_EQ(shown().selfTestStageText, "Initializing Extended Deep Self-Test…");
    runPostedUntil([&] { return !shown().isRunningSelfTest; });
    EXPECT_EQ(shown().selfTestStageText, "");
    for (int more = 0; more < 10; ++more) {
        viewModel().runSelfTest(SmartSelfTestKind::short_);
        runPostedUntil([&] { return !shown().isRunningSelfTest; });
    }
    // One extended and ten short runs make eleven reports, "run 0" to "run 10". The limit of ten
    // drops the oldest, which leaves "run 10" in front and "run 1" at the back.
    ASSERT_EQ(shown().selfTestReports.size(), 10u);
    EXPECT_EQ(shown().selfTestReports.front().summaryEN, "run 10");
    EXPECT_EQ(shown().selfTestReports.back().summaryEN, "run 1");
    expectToast("run 10", false);
    EXPECT_EQ(bench->calls().front().target, "disk3");

    for (int verification = 0; verification < 13; ++verification) {
        // The number is copied into the answer, so each report keeps the one of its own round.
        bench->verify = [verification] {
            VolumeVerifyReport report;
            report.summaryEN = std::to_string(verification);
            return report;
        };
        start(runner("verify"), volume("/media/stick"));
        // The label exists just while the verification runs, so it is read before finish().
        EXPECT_EQ(shown().verifyingVolumeLabel, "Stick (disk4s1)");
        finish(runner("verify"));
    }
    // Thirteen verifications are numbered 0 to 12. Twelve are kept, newest first, so number 0 is
    // the one dropped.
    ASSERT_EQ(shown().verifyReports.size(), 12u);
    EXPECT_EQ(shown().verifyReports.front().summaryEN, "12");
    EXPECT_EQ(shown().verifyReports.back().summaryEN, "1");
}

TEST_F(IntegrityBenchTests, TheSelfTestStageFollowsTheLanguageAndStopsWithTheStudio) {
    inspection->setDrives({makeDrive("disk2", "Archive")});
    refresh();
    viewModel().setLanguage(vyra::VyraLanguage::tr);
    // Keeps both tests below running until they are told to stop; otherwise the stage text could
    // be gone before it is seen and there would be nothing left to cancel.
    holdUntilStopped();
    viewModel().runSelfTest(SmartSelfTestKind::short_);
    EXPECT_EQ(shown().selfTestStageText, "Kısa Tanı Self-Test başlatılıyor…");
    // The stage named by the engine takes the place of the opening text, again in Turkish. The
    // wait can succeed only during the run, as the text is emptied at its end.
    runPostedUntil([&] { return shown().selfTestStageText == "Yokluyor"; });
    // A second kind of test runs beside the self-test, so that the one cancel call has to reach
    // both.
    start(runner("capacity"), volume("/media/stick"));
    viewModel().cancelAllWork();
    runPostedUntil([&] { return !shown().isRunningSelfTest && !shown().isVerifyingCapacity; });
    // A stopped self-test still ends with the report its engine returned.
    EXPECT_EQ(shown().selfTestReports.size(), 1u);
    EXPECT_EQ(shown().selfTestStageText, "");
    // A test still running when the studio goes does not hold it up.
    start(runner("seekProfile"), volume("/media/stick"));
    // The profile is still waiting for its stop at this point. If destroying the view model waited
    // for it without asking it to stop, the test would hang here.
    destroyViewModel();
}

}  // namespace
}  // namespace drevon::app::testing
