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

// One thread's counters; none when its io file cannot be read or is cut off.
std::optional<ProcessDiskUsage> threadUsage(const std::filesystem::path& ioFile) {
    std::ifstream in(ioFile);
    std::optional<std::uint64_t> read;
    std::optional<std::uint64_t> written;
    for (std::string line; std::getline(in, line);) {
        const std::string_view view(line);
        const auto colon = view.find(':');
        if (colon == std::string_view::npos) continue;
        const auto key = view.substr(0, colon);
        if (key == "read_bytes") read = parseCounter(view.substr(colon + 1));
        if (key == "write_bytes") written = parseCounter(view.substr(colon + 1));
    }
    if (!read || !written) return std::nullopt;
    return ProcessDiskUsage{*read, *written};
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

    // The process's own traffic: the sum over its threads. The process-wide io file also holds what its
    // ended threads and every child it reaped moved, which would charge a shell with all its commands' writes.
    std::optional<ProcessDiskUsage> diskUsage(std::int32_t pid) const override {
        std::optional<ProcessDiskUsage> total;
        std::error_code ec;
        const auto tasks = root_ / std::to_string(pid) / "task";
        for (std::filesystem::directory_iterator it(tasks, ec), end; !ec && it != end; it.increment(ec)) {
            const auto thread = threadUsage(it->path() / "io");
            if (!thread) continue;  // ended meanwhile
            if (!total) total.emplace();
            total->bytesRead = saturatingAdd(total->bytesRead, thread->bytesRead);
            total->bytesWritten = saturatingAdd(total->bytesWritten, thread->bytesWritten);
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
