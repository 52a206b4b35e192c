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

std::int64_t otherScore(std::optional<std::int64_t> held) { return held == firstScore ? secondScore : firstScore; }

drevon::DriveDiagnosticReport drive(int number, std::int64_t healthScore) {
    drevon::DriveDiagnosticReport report;
    report.id = fmt::format("disk{}", number + 2);
    report.physicalDisk.id = report.id;
    report.physicalDisk.mediaName = fmt::format("Crash Test SSD {}", number);
    report.serialNumber = fmt::format("CRASH{:04}", number);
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

// One store: `fill` brings it to its steady size, `saveOther` writes the content it does not hold.
struct Store {
    std::function<Error()> fill;
    std::function<Error()> saveOther;
};

Store baselines() {
    // Forty drives, of which the first one's baseline is reset back and forth.
    constexpr int driveCount = 40;
    return {[] {
                drevon::DriveBaselineStore store;
                return store.evaluateAndSeed(drives(driveCount, firstScore), savedAt).writeError;
            },
            [] {
                drevon::DriveBaselineStore store;
                const auto all = store.loadAll();
                const auto first = all.find(drevon::DriveBaselineSnapshot::stableDriveKey(drive(0, firstScore)));
                const auto held = first == all.end() ? std::nullopt : first->second.healthScore;
                return store.resetBaseline(drive(0, otherScore(held)), savedAt).writeError;
            }};
}

Store notes() {
    constexpr std::size_t noteSize = 16 << 10;
    const std::string key = "sn:CRASH0000";
    return {[] { return Error(); },
            [key] {
                drevon::DriveLabelStore store;
                const auto all = store.loadAll();
                const bool holdsA = all.contains(key) && all.at(key).notes.starts_with('a');
                const std::string text(noteSize, holdsA ? 'b' : 'a');
                return store.saveNote(key, "Crash test drive", "Rack 2, slot 4", text, savedAt).writeError;
            }};
}

Store history() {
    // Each save adds a point per drive and drops the oldest ones: once full, the history alternates between
    // two contents.
    constexpr int driveCount = 5;
    constexpr std::int64_t capacity = 50;
    const auto saveOther = [] {
        host::ManualClock clock(savedAt);
        drevon::HealthHistoryStore store(std::nullopt, capacity, clock);
        const auto points = store.loadSnapshots();
        const auto held = points.empty() ? std::nullopt : points.back().healthScore;
        return store.record(drives(driveCount, otherScore(held)), 0).writeError;
    };
    return {[saveOther] {
                while (drevon::HealthHistoryStore(std::nullopt, capacity).loadSnapshots().size() < capacity) {
                    if (auto error = saveOther()) return error;
                }
                return Error();
            },
            saveOther};
}

Store scanRecords() {
    constexpr std::int64_t capacity = 30;
    const auto saveOther = [] {
        drevon::SurfaceScanHistoryStore store(std::nullopt, capacity);
        const auto records = store.loadRecords();
        drevon::SurfaceScanSummary summary;
        summary.targetDisplayName = "Crash Test SSD 0";
        summary.targetPath = "/dev/rdisk2";
        summary.totalBytes = summary.scannedBytes = 500107862016;
        summary.totalCells = summary.completedCells = 256;
        summary.badBlockCount = records.empty() || records.front().badBlockCount != 0 ? 0 : 1;
        summary.avgLatencyMs = 0.42;
        summary.p95LatencyMs = 1.3;
        summary.p99LatencyMs = 2.7;
        summary.avgThroughputMBps = 512.5;
        summary.elapsedSeconds = 61.5;
        summary.scannedAt = savedAt;
        return store.append(summary, "sn:CRASH0000", "disk2").writeError;
    };
    return {[saveOther] {
                while (drevon::SurfaceScanHistoryStore(std::nullopt, capacity).loadRecords().size() < capacity) {
                    if (auto error = saveOther()) return error;
                }
                return Error();
            },
            saveOther};
}

Store settings() {
    // The settings share their file with the program's other defaults, which make it larger.
    const auto defaults = [] { return host::UserDefaults("com.brantovel.drevon"); };
    return {[defaults] {
                try {
                    if (!defaults().data("crash-test.padding")) {
                        defaults().setData("crash-test.padding", std::vector<std::uint8_t>(12 << 10, 0x5a));
                    }
                } catch (const std::exception& error) {
                    return Error(error.what());
                }
                return Error();
            },
            [defaults] {
                drevon::SmartSettingsStore store(defaults());
                auto next = store.load();
                next.healthWarningThreshold = otherScore(next.healthWarningThreshold);
                return store.save(next);
            }};
}

void answer(const std::string& line) {
    // Unbuffered, so nothing waits in a buffer that a copy of the program would inherit.
    const auto text = line + "\n";
    if (::write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::exit(1);
}

Error saveTimes(const Store& store, long count) {
    for (long done = 0; done < count; ++done) {
        if (auto error = store.saveOther()) return error;
    }
    return std::nullopt;
}

// Saves until killed; dies with `parent` too.
[[noreturn]] void saveForever(const Store& store, pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    for (;;) {
        if (auto error = store.saveOther()) {
            fmt::print(stderr, "store-saver: {}\n", *error);
            ::_exit(1);
        }
    }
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
    if (auto error = store.fill()) {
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
