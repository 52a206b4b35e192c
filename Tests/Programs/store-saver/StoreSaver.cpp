// Saves one of the user's stores, for tests that kill a save at random moments. Every save puts the other of two
// fixed contents into the store, so whatever the store holds when a save dies must read as one of the two.
//
//   store-saver <store>
//
// <store> is one of baselines, notes, history, scan-records, settings, kept where the programs keep it (the XDG
// folders of the environment). The program brings the store to its steady size and answers "ready", then takes
// one command per line on its standard input and answers each with one line:
//   save <n>   saves n times here and now: "saved", or "failed: <why>"
//   worker     starts a copy of itself that saves until it is killed: its process id
//   wait       waits for that copy to end: "killed" when SIGKILL ended it, else "ended <status>"
// It ends at the end of its input, and takes a copy still saving with it.

#include <fmt/format.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "DrevonCore/Services/DriveBaselineStore.hpp"
#include "DrevonCore/Services/DriveLabelStore.hpp"
#include "DrevonCore/Services/HealthHistoryStore.hpp"
#include "DrevonCore/Services/SmartSettingsStore.hpp"
#include "DrevonCore/Services/SurfaceScanHistoryStore.hpp"
#include "HostPlatform/Clock.hpp"

namespace {

using Error = std::optional<std::string>;

// Every content is stamped with this moment, so the two contents stay the same from save to save.
const std::chrono::system_clock::time_point savedAt{std::chrono::seconds(1797222454)};

// The two contents differ in a score (or a count) that is one of these.
constexpr std::int64_t firstScore = 90;
constexpr std::int64_t secondScore = 91;

std::int64_t scoreOf(bool second) { return second ? secondScore : firstScore; }

drevon::DriveDiagnosticReport drive(int number, std::int64_t healthScore) {
    drevon::DriveDiagnosticReport report;
    report.id = fmt::format("disk{}", number + 2);
    report.physicalDisk.id = report.id;
    report.physicalDisk.mediaName = fmt::format("Crash Test SSD {}", number);
    report.serialNumber = fmt::format("CRASH{:04}", number);
    // A measured score, which the history and the baseline keep (an estimate of nothing read they leave out).
    report.smartSource = drevon::SmartTelemetrySource::smartctlJSON;
    report.healthScore = healthScore;
    report.temperatureCelsius = 38;
    report.powerOnHours = 1200 + number;
    return report;
}

std::vector<drevon::DriveDiagnosticReport> drives(int count, std::int64_t healthScore) {
    std::vector<drevon::DriveDiagnosticReport> reports;
    for (int number = 0; number < count; ++number) reports.push_back(drive(number, healthScore));
    return reports;
}

// One store. `holdsSecond` reads which of the two contents it holds; `save` writes one of them (the second when
// given true); `fill` brings the store to its steady size.
struct Store {
    std::function<bool()> holdsSecond;
    std::function<Error(bool second)> save;
    std::function<Error(const Store&)> fill = [](const Store&) { return Error(); };
};

// Saves `count` times, or until an error without a count, every time the content the store does not hold.
Error saveTimes(const Store& store, std::optional<long> count) {
    bool second = !store.holdsSecond();
    for (long done = 0; !count || done < *count; ++done, second = !second) {
        if (auto error = store.save(second)) return error;
    }
    return std::nullopt;
}

// Saves until the store holds `capacity` items.
template <class Load>
Error saveUntilFull(const Store& store, Load load, std::size_t capacity) {
    while (load().size() < capacity) {
        if (auto error = saveTimes(store, 1)) return error;
    }
    return std::nullopt;
}

Store baselines() {
    // Twenty-five drives, of which the first one's baseline is reset back and forth.
    constexpr int driveCount = 25;
    const auto key = drevon::DriveBaselineSnapshot::stableDriveKey(drive(0, firstScore));
    return {.holdsSecond =
                [key] {
                    const auto all = drevon::DriveBaselineStore().loadAll();
                    return all.contains(key) && all.at(key).healthScore == secondScore;
                },
            .save =
                [](bool second) {
                    drevon::DriveBaselineStore store;
                    return store.resetBaseline(drive(0, scoreOf(second)), savedAt).writeError;
                },
            .fill =
                [](const Store&) {
                    drevon::DriveBaselineStore store;
                    return store.evaluateAndSeed(drives(driveCount, firstScore), savedAt).writeError;
                }};
}

Store notes() {
    constexpr std::size_t noteSize = 10 << 10;
    const std::string key = "sn:CRASH0000";
    return {.holdsSecond =
                [key] {
                    const auto all = drevon::DriveLabelStore().loadAll();
                    return all.contains(key) && all.at(key).notes.starts_with('b');
                },
            .save =
                [key](bool second) {
                    const std::string text(noteSize, second ? 'b' : 'a');
                    drevon::DriveLabelStore store;
                    return store.saveNote(key, "Crash test drive", "Rack 2, slot 4", text, savedAt).writeError;
                }};
}

Store history() {
    // Each save adds a point per drive and drops the oldest ones: once full, the history alternates between
    // two contents.
    constexpr int driveCount = 5;
    constexpr std::int64_t capacity = 30;
    const auto load = [] { return drevon::HealthHistoryStore(std::nullopt, capacity).loadSnapshots(); };
    return {.holdsSecond =
                [load] {
                    const auto points = load();
                    return !points.empty() && points.back().healthScore == secondScore;
                },
            .save =
                [](bool second) {
                    host::ManualClock clock(savedAt);
                    drevon::HealthHistoryStore store(std::nullopt, capacity, clock);
                    return store.record(drives(driveCount, scoreOf(second)), 0).writeError;
                },
            .fill = [load](const Store& store) { return saveUntilFull(store, load, capacity); }};
}

Store scanRecords() {
    constexpr std::int64_t capacity = 20;
    const auto load = [] { return drevon::SurfaceScanHistoryStore(std::nullopt, capacity).loadRecords(); };
    return {.holdsSecond =
                [load] {
                    const auto records = load();
                    return !records.empty() && records.front().badBlockCount == 1;
                },
            .save =
                [](bool second) {
                    drevon::SurfaceScanSummary summary;
                    summary.targetDisplayName = "Crash Test SSD 0";
                    summary.targetPath = "/dev/rdisk2";
                    summary.totalBytes = summary.scannedBytes = 500107862016;
                    summary.totalCells = summary.completedCells = 256;
                    summary.badBlockCount = second ? 1 : 0;
                    summary.avgLatencyMs = 0.42;
                    summary.p95LatencyMs = 1.3;
                    summary.p99LatencyMs = 2.7;
                    summary.avgThroughputMBps = 512.5;
                    summary.elapsedSeconds = 61.5;
                    summary.scannedAt = savedAt;
                    drevon::SurfaceScanHistoryStore store(std::nullopt, capacity);
                    return store.append(summary, "sn:CRASH0000", "disk2").writeError;
                },
            .fill = [load](const Store& store) { return saveUntilFull(store, load, capacity); }};
}

Store settings() {
    const auto defaults = [] { return host::UserDefaults("com.brantovel.drevon"); };
    return {.holdsSecond =
                [defaults] {
                    return drevon::SmartSettingsStore(defaults()).load().healthWarningThreshold == secondScore;
                },
            .save =
                [defaults](bool second) {
                    drevon::SmartMonitorSettings settings;
                    settings.healthWarningThreshold = scoreOf(second);
                    return drevon::SmartSettingsStore(defaults()).save(settings);
                },
            // The settings share their file with the program's other defaults, which make it larger.
            .fill =
                [defaults](const Store&) {
                    try {
                        if (!defaults().data("crash-test.padding")) {
                            defaults().setData("crash-test.padding", std::vector<std::uint8_t>(8 << 10, 0x5a));
                        }
                    } catch (const std::exception& error) {
                        return Error(error.what());
                    }
                    return Error();
                }};
}

void answer(const std::string& line) {
    // Unbuffered, so nothing waits in a buffer that a copy of the program would inherit.
    const auto text = line + "\n";
    if (::write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::exit(1);
}

// Saves until killed; dies with `parent` too.
[[noreturn]] void saveForever(const Store& store, pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    const auto error = saveTimes(store, std::nullopt);
    fmt::print(stderr, "store-saver: {}\n", error.value_or("stopped saving"));
    ::_exit(1);
}

std::string waitFor(pid_t worker) {
    int status = 0;
    while (::waitpid(worker, &status, 0) < 0) {
        if (errno != EINTR) return "ended without a status";
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return "killed";
    return fmt::format("ended {}", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

std::optional<long> countIn(std::string_view text) {
    long count = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count < 0) return std::nullopt;
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    const std::map<std::string, std::function<Store()>> stores{{"baselines", baselines},
                                                               {"notes", notes},
                                                               {"history", history},
                                                               {"scan-records", scanRecords},
                                                               {"settings", settings}};
    const auto found = argc == 2 ? stores.find(argv[1]) : stores.end();
    if (found == stores.end()) {
        fmt::print(stderr, "usage: store-saver baselines|notes|history|scan-records|settings\n");
        return 2;
    }
    const auto store = found->second();
    if (auto error = store.fill(store)) {
        answer("failed: " + *error);
        return 1;
    }
    answer("ready");

    std::optional<pid_t> worker;
    for (std::string command; std::getline(std::cin, command);) {
        if (command.starts_with("save ") && countIn(command.substr(5))) {
            const auto error = saveTimes(store, *countIn(command.substr(5)));
            answer(error ? "failed: " + *error : "saved");
        } else if (command == "worker" && !worker) {
            const pid_t parent = ::getpid();
            const pid_t pid = ::fork();
            if (pid == 0) saveForever(store, parent);
            if (pid < 0) {
                answer("failed: cannot start a copy");
                continue;
            }
            worker = pid;
            answer(std::to_string(pid));
        } else if (command == "wait" && worker) {
            answer(waitFor(*worker));
            worker.reset();
        } else {
            answer("failed: not a command now: " + command);
        }
    }
    if (worker) {
        ::kill(*worker, SIGKILL);
        waitFor(*worker);
    }
    return 0;
}
