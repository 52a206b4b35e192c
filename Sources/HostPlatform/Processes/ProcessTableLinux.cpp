#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string_view>
#include <system_error>

#include "HostPlatform/Processes/ProcessTable.hpp"
#include "HostPlatform/SaturatingMath.hpp"

namespace host {

namespace {

std::optional<std::int32_t> parsePid(std::string_view name) {
    std::int32_t pid = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec != std::errc{} || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

std::optional<std::uint64_t> parseCounter(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end == text.data()) return std::nullopt;
    return value;
}

// The counters of one io file (a thread's or the whole process's); none when it cannot be read or is cut off.
// Bytes written count as far as they reached the disk: data truncated or deleted before writeback was never
// written, and the kernel counts it in cancelled_write_bytes, of the one that deleted it. What that one cancelled
// beyond what it wrote was written by others.
std::optional<ProcessDiskUsage> ioUsage(const std::filesystem::path& ioFile) {
    std::ifstream in(ioFile);
    std::optional<std::uint64_t> read;
    std::optional<std::uint64_t> written;
    std::uint64_t cancelled = 0;
    for (std::string line; std::getline(in, line);) {
        const std::string_view view(line);
        const auto colon = view.find(':');
        if (colon == std::string_view::npos) continue;
        const auto key = view.substr(0, colon);
        if (key == "read_bytes") read = parseCounter(view.substr(colon + 1));
        if (key == "write_bytes") written = parseCounter(view.substr(colon + 1));
        if (key == "cancelled_write_bytes") cancelled = parseCounter(view.substr(colon + 1)).value_or(0);
    }
    if (!read || !written) return std::nullopt;
    return ProcessDiskUsage{*read, *written - std::min(*written, cancelled), cancelled - std::min(*written, cancelled)};
}

// Whether the process has never reaped a child: the minor page faults of its reaped children (the eleventh field
// of its stat file) stay 0 until it has, as every child faults in pages as soon as it runs. None when unknown.
std::optional<bool> neverReapedAChild(const std::filesystem::path& statFile) {
    std::ifstream in(statFile);
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    // The name in parentheses may hold blanks and parentheses itself: the fields follow the last ")".
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::string_view rest = std::string_view(line).substr(close + 1);
    constexpr int kChildMinorFaultsIndex = 8;  // after state, ppid, pgrp, session, tty, tpgid, flags, minflt
    for (int field = 0;; ++field) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        if (rest.empty()) return std::nullopt;
        const auto end = std::min(rest.find(' '), rest.size());
        if (field == kChildMinorFaultsIndex) {
            const auto faults = parseCounter(rest.substr(0, end));
            if (!faults) return std::nullopt;
            return *faults == 0;
        }
        rest.remove_prefix(end);
    }
}

class LinuxProcessTable final : public ProcessTable {
public:
    explicit LinuxProcessTable(std::filesystem::path root) : root_(std::move(root)) {}

    std::vector<std::int32_t> allPids() const override {
        std::vector<std::int32_t> pids;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
            if (const auto pid = parsePid(it->path().filename().native())) pids.push_back(*pid);
        }
        std::sort(pids.begin(), pids.end());
        return pids;
    }

    // The process's own traffic. Its io file holds its threads', the ended ones included, and also every child
    // it reaped, which would charge a shell with all its commands' writes: it is taken only from a process that
    // has reaped none. Any other is counted by its live threads, so what its ended threads moved is left out;
    // the kernel keeps that together with its children's and does not tell the two apart.
    std::optional<ProcessDiskUsage> diskUsage(std::int32_t pid) const override {
        const auto folder = root_ / std::to_string(pid);
        const auto whole = ioUsage(folder / "io");
        if (whole && neverReapedAChild(folder / "stat").value_or(false)) return whole;
        std::optional<ProcessDiskUsage> total;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder / "task", ec), end; !ec && it != end; it.increment(ec)) {
            const auto thread = ioUsage(it->path() / "io");
            if (!thread) continue;  // ended meanwhile
            if (!total) total.emplace();
            total->bytesRead = saturatingAdd(total->bytesRead, thread->bytesRead);
            total->bytesWritten = saturatingAdd(total->bytesWritten, thread->bytesWritten);
            // What a reaped command (an rm run by a shell) discarded is that command's, not the shell's.
            total->othersWritesDiscarded = saturatingAdd(total->othersWritesDiscarded, thread->othersWritesDiscarded);
        }
        return total;
    }

    std::string executablePath(std::int32_t pid) const override {
        std::error_code ec;
        std::string path = std::filesystem::read_symlink(root_ / std::to_string(pid) / "exe", ec).native();
        if (ec) return {};
        // The kernel marks a replaced or removed executable; the path is still the one it ran from.
        constexpr std::string_view deleted = " (deleted)";
        if (path.size() > deleted.size() && path.ends_with(deleted)) path.resize(path.size() - deleted.size());
        return path;
    }

    std::string processName(std::int32_t pid) const override {
        std::ifstream in(root_ / std::to_string(pid) / "comm");
        std::string name;
        std::getline(in, name);
        return name;
    }

    bool seesEveryProcess() const override { return ::geteuid() == 0; }

private:
    std::filesystem::path root_;
};

}  // namespace

std::unique_ptr<ProcessTable> makeLinuxProcessTable(std::filesystem::path procRoot) {
    return std::make_unique<LinuxProcessTable>(std::move(procRoot));
}

}  // namespace host
