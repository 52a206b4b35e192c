// A program saving a store is killed at random moments; the store must then read as what it held before the save
// or as what the save wrote, and the next save must work and leave no temporary file behind.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "HostPlatform/BuildPaths.hpp"
#include "DrevonCore/Services/DriveBaselineStore.hpp"
#include "DrevonCore/Services/DriveLabelStore.hpp"
#include "DrevonCore/Services/HealthHistoryStore.hpp"
#include "DrevonCore/Services/SmartSettingsStore.hpp"
#include "DrevonCore/Services/SurfaceScanHistoryStore.hpp"
#include "HostPlatform/FolderEvents.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/StartedProgram.hpp"
#include "Support/TempDir.hpp"

namespace {

using namespace std::chrono;
using testsupport::StartedProgram;

// A store as the test program reads it: its file, and its content in a form that two loads compare by.
struct StoreUnderTest {
    const char* name;  // as the saving program takes it
    std::function<std::filesystem::path()> file;
    std::function<std::string()> content;
};

// Points and records get a new random id whenever they are added, so the ids are left out of the comparison.
template <class Items>
std::string withoutIds(Items items) {
    for (auto& item : items) item.id = host::Uuid();
    return host::encodeJson(items);
}

void PrintTo(const StoreUnderTest& store, std::ostream* out) { *out << store.name; }

host::UserDefaults settingsDefaults() { return host::UserDefaults("com.brantovel.drevon"); }

const StoreUnderTest stores[] = {
    {"baselines", [] { return drevon::DriveBaselineStore().fileURL(); },
     [] { return host::encodeJson(drevon::DriveBaselineStore().loadAll()); }},
    {"notes", [] { return drevon::DriveLabelStore().fileURL(); },
     [] { return host::encodeJson(drevon::DriveLabelStore().loadAll()); }},
    {"history", [] { return drevon::HealthHistoryStore(std::nullopt, 20).fileURL(); },
     [] { return withoutIds(drevon::HealthHistoryStore(std::nullopt, 20).loadSnapshots()); }},
    {"scan-records", [] { return drevon::SurfaceScanHistoryStore(std::nullopt, 10).fileURL(); },
     [] { return withoutIds(drevon::SurfaceScanHistoryStore(std::nullopt, 10).loadRecords()); }},
    {"settings", [] { return settingsDefaults().file(); },
     [] { return host::encodeJson(drevon::SmartSettingsStore(settingsDefaults()).load()); }},
};

constexpr int killsPerStore = 40;

std::vector<std::filesystem::path> temporaryFilesOf(const std::filesystem::path& file) {
    const auto prefix = "." + file.filename().string() + ".tmp-";
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    }
    return found;
}

// The saving program, which takes its commands line by line.
class StoreSaver {
public:
    explicit StoreSaver(const std::string& store)
        : program_(std::filesystem::path(buildpaths::testProgramsDir) / "store-saver", {store}) {}

    std::string answer() { return program_.readLine(seconds(60)).value_or("<no answer>"); }
    std::string ask(const std::string& command) {
        program_.send(command + "\n");
        return answer();
    }

private:
    StartedProgram program_;
};

// Counts the changes in a folder, so the test can wait for the next one.
class FolderChanges {
public:
    explicit FolderChanges(const std::filesystem::path& folder)
        : monitor_(host::makeFolderEventMonitor([this] {
              const std::lock_guard lock(mutex_);
              ++count_;
              changed_.notify_all();
          })) {
        if (!monitor_->watch(folder)) throw std::runtime_error("cannot watch " + folder.string());
    }

    // Waits until `holds()` is true, checking after every change; false when it is not within `timeout`.
    bool waitUntil(const std::function<bool()>& holds, milliseconds timeout) {
        const auto deadline = steady_clock::now() + timeout;
        std::unique_lock lock(mutex_);
        for (;;) {
            const auto seen = count_;
            lock.unlock();
            if (holds()) return true;
            lock.lock();
            if (!changed_.wait_until(lock, deadline, [&] { return count_ != seen; })) return false;
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t count_ = 0;
    std::unique_ptr<host::FolderEventMonitor> monitor_;
};

// Waits until the process stands stopped (a stop signal takes effect when the process next runs); false when
// it ended instead.
bool waitUntilStopped(pid_t pid) {
    for (;;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return false;
        const auto state = line.find(") ");
        if (state == std::string::npos || state + 2 >= line.size()) return false;
        if (line[state + 2] == 'T' || line[state + 2] == 't') return true;
        if (line[state + 2] == 'Z' || line[state + 2] == 'X') return false;
        std::this_thread::yield();
    }
}

class StoreCrashSafety : public testing::TestWithParam<StoreUnderTest> {};

TEST_P(StoreCrashSafety, AKilledSaveLeavesTheOldOrTheNewContentAndTheNextSaveCleansUp) {
    const auto& store = GetParam();
    testsupport::TempDir home("drevon-crash");
    const testsupport::ScopedEnv data("XDG_DATA_HOME", (home / "data").string());
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", (home / "config").string());

    // Every save writes the other of two contents.
    StoreSaver saver(store.name);
    ASSERT_EQ(saver.answer(), "ready");
    ASSERT_EQ(saver.ask("save 1"), "saved");
    const auto first = store.content();
    ASSERT_EQ(saver.ask("save 1"), "saved");
    const auto second = store.content();
    ASSERT_NE(first, second);
    const auto start = steady_clock::now();
    ASSERT_EQ(saver.ask("save 5"), "saved");
    const auto oneSave = duration_cast<microseconds>(steady_clock::now() - start) / 5;
    ASSERT_EQ(store.content(), first);

    const auto seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    // Half the kills fall anywhere in the first save of a copy or early in its second; the other half land while a
    // save has its temporary file, a short step of a save but the one where a crash could do harm: the copy is
    // stopped the moment a new temporary file shows, and killed there if the file is still there once it stands.
    std::uniform_int_distribution<std::int64_t> anywhere(0, oneSave.count() * 5 / 4);
    FolderChanges changes(store.file().parent_path());
    int killedMidWrite = 0;
    for (int round = 0; round < killsPerStore; ++round) {
        const auto leftBefore = temporaryFilesOf(store.file());
        const auto worker = std::stoi(saver.ask("worker"));
        if (round % 2 == 0) {
            std::this_thread::sleep_for(microseconds(anywhere(random)));
        } else {
            const auto writing = [&] {
                return std::ranges::any_of(temporaryFilesOf(store.file()),
                                           [&](const auto& file) { return !std::ranges::count(leftBefore, file); });
            };
            const auto stoppedWriting = [&] {
                if (!writing()) return false;
                ::kill(worker, SIGSTOP);
                if (waitUntilStopped(worker) && writing()) return true;
                ::kill(worker, SIGCONT);  // the save ended before the stop took: the next one is caught
                return false;
            };
            // Only a hang guard: every save of the copy shows in the folder.
            ASSERT_TRUE(changes.waitUntil(stoppedWriting, minutes(5)))
                << "round " << round << ": no save was caught writing";
        }
        ::kill(worker, SIGKILL);
        ASSERT_EQ(saver.ask("wait"), "killed") << "round " << round;

        const auto content = store.content();
        ASSERT_TRUE(content == first || content == second) << "round " << round << ": " << content.substr(0, 300);
        // Each save removes what killed saves left before it, so only the last kill's temporary file can be there.
        const auto leftovers = temporaryFilesOf(store.file()).size();
        ASSERT_LE(leftovers, 1u) << "round " << round;
        killedMidWrite += static_cast<int>(leftovers);
    }
    // Every kill of a stopped save landed mid-write.
    EXPECT_GE(killedMidWrite, killsPerStore / 2);

    ASSERT_EQ(saver.ask("save 1"), "saved");
    const auto content = store.content();
    EXPECT_TRUE(content == first || content == second);
    EXPECT_EQ(temporaryFilesOf(store.file()), std::vector<std::filesystem::path>{});
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreCrashSafety, testing::ValuesIn(stores),
                         [](const testing::TestParamInfo<StoreUnderTest>& info) {
                             auto name = std::string(info.param.name);
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
