#include "HostPlatform/Linux/CommandProbeWait.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/FileDescriptor.hpp"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kDrives = "drives";
constexpr std::string_view kDiskPrefix = "disk:";

// A told wait is marked with a descriptor the telling program made and its children inherit: "<fd>:<dev>:<inode>" of
// a sealed anonymous file (memfd), which the kernel gives the user the program ran as. Nobody makes one in another
// user's name (a file of root's that a user holds open is no such file), nor hands it to a process without holding
// it, so a mark kept in a user's environment (sudo -E, su without a login), named by a process that then runs a
// program of root's (exec su), or kept by an orphan whose parent is gone, is held by no parent of root's and steers
// nothing.
struct Token {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

constexpr const char* kTokenName = "drevon-probe-wait";
constexpr int kTokenSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

// This program's own token once it told a wait or took one from its parent.
std::optional<Token> ownToken;

std::optional<Token> tokenOf(std::string_view mark) {
    Token token;
    std::uint64_t device = 0, inode = 0;
    const auto field = [&mark](auto& value) {
        const auto end = mark.find(':');
        const auto text = mark.substr(0, end);
        const auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        mark = end == std::string_view::npos ? std::string_view() : mark.substr(end + 1);
        return error == std::errc() && last == text.data() + text.size() && !text.empty();
    };
    if (!field(token.fd) || !field(device) || !field(inode) || !mark.empty() || token.fd < 0) return std::nullopt;
    token.device = static_cast<dev_t>(device);
    token.inode = static_cast<ino_t>(inode);
    return token;
}

bool isToken(const struct stat& status, const Token& token) {
    return S_ISREG(status.st_mode) && status.st_dev == token.device && status.st_ino == token.inode;
}

// Whether this process holds the token, made by a process of its own effective user.
bool heldHere(const Token& token) {
    struct stat status {};
    if (::fstat(token.fd, &status) != 0 || !isToken(status, token) || status.st_uid != ::geteuid()) return false;
    std::error_code unreadable;
    const auto name = std::filesystem::read_symlink(fmt::format("/proc/self/fd/{}", token.fd), unreadable);
    return !unreadable && name == fmt::format("/memfd:{} (deleted)", kTokenName) &&
           ::fcntl(token.fd, F_GET_SEALS) == kTokenSeals;
}

// Whether the parent of this process holds the token under the same number.
bool heldByParent(const Token& token) {
    struct stat status {};
    const auto held = fmt::format("/proc/{}/fd/{}", ::getppid(), token.fd);
    return ::stat(held.c_str(), &status) == 0 && isToken(status, token);
}

std::string markOf(const Token& token) {
    return fmt::format("{}:{}:{}", token.fd, static_cast<std::uint64_t>(token.device),
                       static_cast<std::uint64_t>(token.inode));
}

// This program's mark, made at the first tell; none when no anonymous file can be made.
std::optional<std::string> ownMark() {
    if (!ownToken) {
        // Inherited by the programs this one starts: the mark is theirs to check.
        FileDescriptor file(::memfd_create(kTokenName, MFD_ALLOW_SEALING));
        struct stat status {};
        if (!file.isOpen() || ::fcntl(file.get(), F_ADD_SEALS, kTokenSeals) != 0 || ::fstat(file.get(), &status) != 0) {
            return std::nullopt;
        }
        ownToken = Token{file.release(), status.st_dev, status.st_ino};
    }
    return markOf(*ownToken);
}

// "<what> <deadline> <mark>": what is "drives" or "disk:" and an alias; the deadline is the steady clock's count,
// which every process of the machine shares; the mark is the telling program's.
struct Told {
    std::string what;
    Clock::time_point deadline;
    std::string mark;
};

std::optional<Told> toldInEnvironment() {
    const char* variable = std::getenv(std::string(kProbeWaitVariable).c_str());
    if (variable == nullptr) return std::nullopt;
    const std::string_view text = variable;
    const auto first = text.find(' ');
    const auto second = first == std::string_view::npos ? first : text.find(' ', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto count = text.substr(first + 1, second - first - 1);
    Clock::rep ticks = 0;
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), ticks);
    if (error != std::errc() || end != count.data() + count.size()) return std::nullopt;
    return Told{std::string(text.substr(0, first)), Clock::time_point(Clock::duration(ticks)),
                std::string(text.substr(second + 1))};
}

void tellUntil(std::string_view what, Clock::time_point deadline) {
    const auto mark = ownMark();
    if (!mark) return;  // without a mark no child would take it: each waits as a listing does
    const auto text = fmt::format("{} {} {}", what, deadline.time_since_epoch().count(), *mark);
    ::setenv(std::string(kProbeWaitVariable).c_str(), text.c_str(), 1);
}

// What this program was told and until when, marked with the token it holds (its own, or its parent's it took at
// its start); none otherwise.
std::optional<std::pair<std::string, Clock::time_point>> told() {
    auto command = toldInEnvironment();
    const auto token = command ? tokenOf(command->mark) : std::nullopt;
    if (!token || !heldHere(*token)) return std::nullopt;
    return std::pair(std::move(command->what), command->deadline);
}

// A wait told again is narrowed, never lengthened: the deadline this program was told stands.
void tell(std::string_view what) {
    auto deadline = Clock::now() + ProbeWait{}.limit;
    if (const auto earlier = told()) deadline = std::min(deadline, earlier->second);
    tellUntil(what, deadline);
}

}  // namespace

void takeProbeWaitFromParent() {
    const auto command = toldInEnvironment();
    const auto token = command ? tokenOf(command->mark) : std::nullopt;
    if (token && heldHere(*token) && heldByParent(*token)) {
        ownToken = token;
        tellUntil(command->what, command->deadline);
    } else {
        ::unsetenv(std::string(kProbeWaitVariable).c_str());
    }
}

void waitForDrivesOnly() { tell(kDrives); }

void waitForOneDisk(std::string_view identifier) {
    const auto name = parseDiskAlias(identifier);
    // Nothing that names no disk is told: a command about no disk waits as a listing does.
    if (name) tell(fmt::format("{}{}", kDiskPrefix, DiskAliasName{name->disk, std::nullopt}.text()));
}

ProbeWait commandProbeWait(const DiskAliasTable& aliases) {
    ProbeWait wait;
    const auto command = told();
    if (!command) return wait;
    const std::string_view what = command->first;
    if (what == kDrives) {
        wait.drivesOnly = true;
    } else if (what.starts_with(kDiskPrefix)) {
        const auto* disk = aliases.disk(what.substr(kDiskPrefix.size()));
        // A disk that is not here has no probe to wait for (its kernel name may be another disk's now).
        wait.onlyDisk = disk != nullptr && disk->present ? disk->kernelName : std::string(what);
    } else {
        return wait;
    }
    wait.until = command->second;
    return wait;
}

bool toldDrivesOnly() {
    const auto command = told();
    return command && command->first == kDrives;
}

std::optional<std::string> toldOneDisk() {
    const auto command = told();
    if (!command || !command->first.starts_with(kDiskPrefix)) return std::nullopt;
    return command->first.substr(kDiskPrefix.size());
}

}  // namespace host
