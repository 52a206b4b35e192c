// verify-capacity, cache-cliff and scan interrupted with SIGINT and SIGTERM at random moments of their
// start-up, their work and their end. Whenever the signal comes, nothing a run wrote is left behind but
// its finished output. A signal the program has taken over ends it with 128 + the signal, unless the
// command had already done its work; one that lands before the program could take signals at all (while
// the system still loads it) may only end it as that signal does.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "HostPlatform/BuildPaths.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"
#include "Support/TextOccurrences.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

struct Command {
    std::string name;
    // "{work}" stands for the run's work folder, "{image}" for the disk image.
    std::vector<std::string> arguments;
    std::size_t linesWhenFinished;
    // What a finished run leaves in its work folder, if anything.
    std::string finishedOutput;
};

std::vector<Command> commands() {
    return {
        {"verify-capacity", {"{work}", "--mb", "16"}, 2, ""},
        {"cache-cliff", {"{work}", "--mb", "64"}, 3, ""},
        {"scan", {"{image}", "--mode", "full", "--csv-out", "{work}/map.csv"}, 6, "map.csv"},
    };
}

// A disk image of 128 MiB of varied bytes, so that a full scan reads for a while.
fs::path writeImage(const fs::path& folder) {
    fs::create_directories(folder);
    const auto image = folder / "disk.img";
    std::ofstream out(image, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (int mebibyte = 0; mebibyte < 128; ++mebibyte) {
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131 + mebibyte) & 0xff);
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return image;
}

// A run with a work folder and a TMPDIR of its own, watched from outside through /proc.
class CommandRun {
public:
    CommandRun(const Command& command, const fs::path& folder, const fs::path& image)
        : command_(&command), work_(folder / "work"), tmp_(folder / "tmp"), imageFolder_(image.parent_path()) {
        fs::create_directories(work_);
        fs::create_directories(tmp_);
        std::vector<std::string> arguments{command.name};
        for (auto argument : command.arguments) {
            if (argument == "{image}") argument = image.string();
            if (argument.starts_with("{work}")) argument = work_.string() + argument.substr(6);
            arguments.push_back(argument);
        }
        testsupport::ProgramOptions options;
        options.environment["TMPDIR"] = tmp_.string();
        program_.emplace(fs::path(buildpaths::bundleDir) / "Contents/MacOS/drevon", arguments, options);
        started_ = Clock::now();
    }

    const Command& command() const { return *command_; }
    Clock::time_point started() const { return started_; }
    testsupport::RunningProgram& program() { return *program_; }

    // At work: it has files of its own in the work folder, or a file open there or on the image.
    bool isAtWork() const {
        for (const auto& entry : fs::directory_iterator(work_)) {
            if (entry.path().filename() != command_->finishedOutput) return true;
        }
        std::error_code error;
        for (const auto& descriptor : fs::directory_iterator(proc() / "fd", error)) {
            const auto target = fs::read_symlink(descriptor.path(), error).parent_path();
            if (!error && (target == work_ || target == imageFolder_)) return true;
        }
        return false;
    }

    // Whether the program has taken `signal` over (blocked it for a watcher, or catches it).
    bool takesSignal(int signal) const {
        const auto taken = sumOf(proc() / "status", {"SigBlk:", "SigCgt:"}, 16);
        return ((taken >> (signal - 1)) & 1) != 0;
    }

    // Bytes read and written so far: a command that has done its work has moved megabytes.
    std::uint64_t bytesMoved() const { return sumOf(proc() / "io", {"rchar:", "wchar:"}, 10); }

    // What is in the work folder and TMPDIR other than a finished output.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& folder : {work_, tmp_}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                const bool finished = folder == work_ && entry.path().filename() == command_->finishedOutput &&
                                      fs::file_size(entry.path()) > 0;
                if (!finished) names.push_back(entry.path().string());
            }
        }
        return names;
    }

    bool printedEverything(const testsupport::ProgramRun& run) const {
        return testsupport::linesOf(run.standardOutput).size() == command_->linesWhenFinished;
    }

private:
    fs::path proc() const { return fs::path("/proc") / std::to_string(program_->pid()); }

    // The numbers after the given field names, OR-ed for masks (base 16) and added for counts.
    static std::uint64_t sumOf(const fs::path& file, std::initializer_list<std::string_view> fields, int base) {
        std::ifstream in(file);
        std::uint64_t total = 0;
        for (std::string line; std::getline(in, line);) {
            for (const auto field : fields) {
                if (!line.starts_with(field)) continue;
                const auto value = std::stoull(line.substr(field.size()), nullptr, base);
                total = base == 16 ? (total | value) : total + value;
            }
        }
        return total;
    }

    const Command* command_;
    fs::path work_;
    fs::path tmp_;
    fs::path imageFolder_;
    std::optional<testsupport::RunningProgram> program_;
    Clock::time_point started_;
};

std::string describe(const testsupport::ProgramRun& run) {
    return "exit " + std::to_string(run.exitCode) + " signal " + std::to_string(run.terminatingSignal) +
           "\nstdout:\n" + run.standardOutput + "stderr:\n" + run.standardError;
}

// How long an uninterrupted run of a command starts up, works and takes to end after its work.
struct Phases {
    Seconds startUp{0};
    Seconds work{0};
    Seconds end{0};
};

// The phases of a run, as the poller sees them.
struct Progress {
    std::optional<Clock::time_point> workFrom;
    std::optional<Clock::time_point> workUntil;

    void update(const CommandRun& run) {
        const bool atWork = run.isAtWork();
        if (atWork && !workFrom) workFrom = Clock::now();
        if (!atWork && workFrom && !workUntil) workUntil = Clock::now();
    }
};

const auto kPoll = std::chrono::milliseconds(2);

// Runs each command once, uninterrupted and side by side, and times its phases.
std::vector<Phases> timeUninterrupted(const std::vector<Command>& all, const fs::path& root, const fs::path& image) {
    std::vector<CommandRun> runs;
    for (const auto& command : all) runs.emplace_back(command, root / ("uninterrupted-" + command.name), image);
    std::vector<Progress> progress(runs.size());
    std::vector<std::optional<Clock::time_point>> ended(runs.size());
    while (std::count(ended.begin(), ended.end(), std::nullopt) > 0) {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (ended[i]) continue;
            if (runs[i].program().hasEnded()) {
                ended[i] = Clock::now();
            } else {
                progress[i].update(runs[i]);
            }
        }
        std::this_thread::sleep_for(kPoll);
    }
    std::vector<Phases> phases;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(all[i].name);
        const auto run = runs[i].program().finish();
        EXPECT_EQ(run.exitCode, 0) << describe(run);
        EXPECT_TRUE(runs[i].printedEverything(run)) << describe(run);
        EXPECT_EQ(runs[i].leftovers(), std::vector<std::string>{});
        EXPECT_TRUE(progress[i].workFrom) << "never seen at work";
        const auto workFrom = progress[i].workFrom.value_or(*ended[i]);
        const auto workUntil = progress[i].workUntil.value_or(*ended[i]);
        phases.push_back({workFrom - runs[i].started(), workUntil - workFrom, *ended[i] - workUntil});
    }
    return phases;
}

enum class Phase { startUp, work, end };

enum class Landing { afterTheEnd, beforeSignalsWereTaken, whileStarting, atWork, afterTheWork };

const char* nameOf(Landing landing) {
    constexpr const char* names[] = {"after the end", "before signals were taken", "while starting", "at work",
                                     "after the work"};
    return names[static_cast<int>(landing)];
}

// Less than any command here reads or writes in its work, more than any reads while starting.
constexpr std::uint64_t kWorkBytes = 8 << 20;

// A run to interrupt in a phase, a random fraction into it. The work phase is cut short a little, since a
// run timed alone may work faster than this one; the end phase stretches past the end.
struct Interruption {
    const Command* command;
    const Phases* phases;
    int signal;
    Phase phase;
    double fraction;
    int attempt = 1;

    std::optional<Clock::time_point> moment(const CommandRun& run, const Progress& progress) const {
        const auto into = [&](Clock::time_point from, Seconds length) {
            return from + std::chrono::duration_cast<Clock::duration>(length * fraction);
        };
        switch (phase) {
            case Phase::startUp:
                return into(run.started(), phases->startUp);
            case Phase::work:
                if (!progress.workFrom) return std::nullopt;
                return into(*progress.workFrom, phases->work * 0.8);
            case Phase::end:
                if (!progress.workUntil) return std::nullopt;
                return into(*progress.workUntil, phases->end * 1.5);
        }
        return std::nullopt;
    }
};

struct InterruptedRun {
    Interruption interruption;
    CommandRun run;
    Progress progress;
    std::optional<Landing> landing;
};

Landing interrupt(InterruptedRun& entry) {
    auto& run = entry.run;
    const int signal = entry.interruption.signal;
    const auto landing = !run.takesSignal(signal)         ? Landing::beforeSignalsWereTaken
                         : run.isAtWork()                 ? Landing::atWork
                         : run.bytesMoved() < kWorkBytes  ? Landing::whileStarting
                                                          : Landing::afterTheWork;
    ::kill(run.program().pid(), signal);
    return landing;
}

void check(InterruptedRun& entry, std::map<std::string, int>& atWork) {
    const auto& interruption = entry.interruption;
    const auto landing = entry.landing.value_or(Landing::afterTheEnd);
    SCOPED_TRACE(interruption.command->name + (interruption.signal == SIGINT ? " SIGINT " : " SIGTERM ") + "landed " +
                 nameOf(landing));
    const auto result = entry.run.program().finish();
    EXPECT_EQ(entry.run.leftovers(), std::vector<std::string>{}) << describe(result);
    const bool endedWithSignalStatus = result.terminatingSignal == 0 && result.exitCode == 128 + interruption.signal;
    const bool finished = result.terminatingSignal == 0 && result.exitCode == 0 && entry.run.printedEverything(result);
    switch (landing) {
        case Landing::afterTheEnd:
            EXPECT_TRUE(finished) << describe(result);
            break;
        case Landing::beforeSignalsWereTaken:
            EXPECT_TRUE(endedWithSignalStatus || result.terminatingSignal == interruption.signal) << describe(result);
            break;
        case Landing::atWork:
            ++atWork[interruption.command->name];
            [[fallthrough]];
        case Landing::whileStarting:
            EXPECT_TRUE(endedWithSignalStatus) << describe(result);
            break;
        case Landing::afterTheWork:
            // With its work done, the program may already be on its way out.
            EXPECT_TRUE(endedWithSignalStatus || finished) << describe(result);
            break;
    }
}

// Few at a time: the runs are timed against uninterrupted ones and should not crowd each other out.
constexpr std::size_t kSideBySide = 6;

// A run may work faster than the one it was timed against, so a signal meant for its work can land after
// it; such an interruption is tried again, earlier into the work, a few times.
constexpr int kWorkAttempts = 4;

std::optional<Interruption> retryOf(const InterruptedRun& entry) {
    const auto& interruption = entry.interruption;
    if (interruption.phase != Phase::work || entry.landing == Landing::atWork) return std::nullopt;
    if (interruption.attempt >= kWorkAttempts) return std::nullopt;
    auto retry = interruption;
    retry.fraction /= 4;
    ++retry.attempt;
    return retry;
}

TEST(InterruptedTestCommands, LeaveNothingBehindAndEndWithTheSignalStatus) {
    const auto seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> fraction(0, 1);
    testsupport::TempDir root("drevon-interrupted");
    const auto image = writeImage(root / "image");
    const auto all = commands();
    const auto phases = timeUninterrupted(all, root.path(), image);
    if (HasFailure()) return;

    std::deque<Interruption> waiting;
    for (std::size_t c = 0; c < all.size(); ++c) {
        for (const int signal : {SIGINT, SIGTERM}) {
            for (const auto phase : {Phase::startUp, Phase::work, Phase::end}) {
                waiting.push_back({&all[c], &phases[c], signal, phase, fraction(random)});
            }
        }
    }
    std::map<std::string, int> atWork;
    std::list<InterruptedRun> running;
    for (std::size_t started = 0; !waiting.empty() || !running.empty(); std::this_thread::sleep_for(kPoll)) {
        while (running.size() < kSideBySide && !waiting.empty()) {
            const auto& next = waiting.front();
            running.push_back({next, CommandRun(*next.command, root / std::to_string(started++), image), {}, {}});
            waiting.pop_front();
        }
        for (auto& entry : running) {
            if (entry.landing || entry.run.program().hasEnded()) continue;
            entry.progress.update(entry.run);
            const auto moment = entry.interruption.moment(entry.run, entry.progress);
            if (moment && Clock::now() >= *moment) entry.landing = interrupt(entry);
        }
        for (auto it = running.begin(); it != running.end();) {
            if (!it->run.program().hasEnded()) {
                ++it;
                continue;
            }
            check(*it, atWork);
            if (const auto retry = retryOf(*it)) waiting.push_back(*retry);
            it = running.erase(it);
        }
    }
    for (const auto& command : all) EXPECT_GT(atWork[command.name], 0) << command.name << " was never stopped at work";
}

}  // namespace
