/*
 * Lists the processes that hold a file, folder or volume open, and sends them signals on request.
 * scanLocks normalizes the path, picks lsof arguments that suit it and passes the output to
 * parseLsofOutput. There FieldOutputReader gathers fields into records, which are then sorted with
 * protected system processes last. releaseProcess is independent of the scan and acts on whatever
 * process id it is given.
 */
#include "FerrowCore/Engine/VolumeLockResolver.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <unordered_set>

#include "HostPlatform/LocalizedCompare.hpp"
#include "HostPlatform/ToolPaths.hpp"
#include "HostPlatform/Volumes/VolumeInfo.hpp"
#include "VyraKit/System/VyraProcessRunner.hpp"

namespace ferrow {
namespace {

namespace fs = std::filesystem;

// Fields asked of the lister: pid, command, login name, uid, descriptor, access mode, name.
constexpr auto fieldSelection = "-F0pcLufan";

// The whole text has to be a number: "123" gives 123, while "12a" and an empty text give nothing.
std::optional<std::int32_t> parsePid(std::string_view text) {
    std::int32_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return pid;
}

// Yields an empty string when the link cannot be read, for instance because the process has ended
// or belongs to another user.
std::string executablePath(std::int32_t pid) {
    std::error_code error;
    const auto target = fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", error);
    return error ? std::string{} : target.string();
}

// "a" fields hold a blank for descriptors without an access mode (cwd, txt, …).
std::string withoutBlanks(std::string_view text) {
    std::string out(text);
    std::erase(out, ' ');
    return out;
}

// Process and file sets of the field output, turned into records as each file set ends.
class FieldOutputReader {
public:
    explicit FieldOutputReader(const std::string& defaultPath) : defaultPath_(defaultPath) {}

    void field(char id, std::string_view value) {
        switch (id) {
            case 'p':
                // The previous file still belongs to the previous process, so it is recorded
                // before the process fields change. Those are then cleared, so a process that
                // lacks a field does not take over its predecessor's.
                finishFile();
                pid_ = parsePid(value);
                processName_.clear();
                login_.reset();
                uid_.clear();
                break;
            case 'c': processName_ = value; break;
            case 'L': login_ = std::string(value); break;
            case 'u': uid_ = value; break;
            case 'f':
                finishFile();
                descriptor_ = std::string(value);
                break;
            case 'a':
                // The access mode is joined to the descriptor: "3" and "u" become "3u", while
                // "cwd" with a blank mode stays "cwd".
                if (descriptor_) *descriptor_ += withoutBlanks(value);
                break;
            case 'n':
                if (descriptor_) name_ = value;
                break;
            default: break;
        }
    }

    std::vector<VolumeLockProcess> finish() {
        // The last file set has no following one to close it, so it is recorded here. The records
        // are moved out, which leaves the reader spent.
        finishFile();
        return std::move(records_);
    }

private:
    // Makes a record only if both a valid process id and a descriptor were seen, then resets the
    // file fields. A file without a name gets the default path, and a process without a login name
    // shows its numeric user id.
    void finishFile() {
        if (pid_ && descriptor_) {
            VolumeLockProcess record{*pid_, processName_, {}, *descriptor_, name_.empty() ? defaultPath_ : name_,
                                     login_.value_or(uid_)};
            // Of records with the same id the first is kept. The test comes before the look-up of
            // the executable, so repeats cost no read of /proc.
            if (seen_.insert(record.id()).second) {
                record.executablePath = executablePath(record.pid);
                records_.push_back(std::move(record));
            }
        }
        descriptor_.reset();
        name_.clear();
    }

    // Held by reference, so the string must outlive the reader; in parseLsofOutput it is the
    // caller's argument, which does.
    const std::string& defaultPath_;
    std::optional<std::int32_t> pid_;
    std::string processName_;
    std::optional<std::string> login_;
    std::string uid_;
    std::optional<std::string> descriptor_;
    std::string name_;
    std::unordered_set<std::string> seen_;
    std::vector<VolumeLockProcess> records_;
};

// A mount point directly under /Volumes, as macOS mounts volumes; elsewhere any mount point but "/" (the
// running system's whole file system is not a volume to free).
bool isVolumeRoot(const std::string& target, bool isDirectory) {
    const fs::path path(target);
    // The root is not counted: "/Volumes/USB" has 2 pieces, "/Volumes/USB/a" has 3 and "/" has 0.
    const auto pieces = std::count_if(path.begin(), path.end(), [](const fs::path& piece) {
        return !piece.empty() && piece != "/";
    });
    if (target.starts_with("/Volumes/") && pieces == 2) return true;
    if (!isDirectory || pieces == 0) return false;
    const auto volume = host::volumeInfo(target);
    // A folder inside a volume reports the mount point above it, so only the mount point itself
    // compares equal.
    return volume && volume->mountPoint == target;
}

}  // namespace

std::vector<std::string> VolumeLockResolver::lsofArguments(const std::string& target, bool isDirectory) {
    // Asked first because a mount point is also a directory. "+f" makes lsof take the path as a
    // whole file system, and "--" keeps the path from being read as letters belonging to "+f". For
    // other folders "+d" covers the folder and its direct contents without going deeper.
    if (isVolumeRoot(target, isDirectory)) return {"-nP", fieldSelection, "+f", "--", target};
    if (isDirectory) return {"-nP", fieldSelection, "+d", target};
    return {"-nP", fieldSelection, "--", target};
}

// Problems with the tool, the path or the run give an empty list instead of an exception, so an
// empty result does not by itself prove that nothing holds the path.
std::vector<VolumeLockProcess> VolumeLockResolver::scanLocks(const std::string& path) const {
    const auto lsof = host::toolPath("/usr/sbin/lsof");
    if (::access(lsof.c_str(), X_OK) != 0) return {};
    std::error_code error;
    auto target = fs::absolute(path, error).lexically_normal().string();
    if (error) return {};
    // "/Volumes/USB/" becomes "/Volumes/USB"; with the slash left on, it would not equal the mount
    // point in isVolumeRoot. The root path stays as it is.
    if (target.size() > 1 && target.ends_with('/')) target.pop_back();
    const auto status = fs::status(target, error);
    if (error || !fs::exists(status)) return {};
    try {
        const auto result = vyra::VyraProcessRunner::run(lsof, lsofArguments(target, fs::is_directory(status)),
                                                         std::nullopt, std::nullopt, true);
        // The exit code is not consulted, because lsof also exits non-zero when it simply finds no
        // match; whatever it printed is parsed.
        return parseLsofOutput(result.stdoutString(), target);
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<VolumeLockProcess> VolumeLockResolver::parseLsofOutput(std::string_view output,
                                                                   const std::string& defaultPath) {
    FieldOutputReader reader(defaultPath);
    while (!output.empty()) {
        const auto end = output.find('\0');
        auto field = output.substr(0, end);
        output = end == std::string_view::npos ? std::string_view{} : output.substr(end + 1);
        // Each set ends with a line break after its last terminator.
        while (!field.empty() && field.front() == '\n') field.remove_prefix(1);
        // The first character names the field and the rest is its value. The fields p12, cbash,
        // f3, au and n/x thus make one record: process 12, "bash", descriptor "3u", name "/x".
        if (!field.empty()) reader.field(field.front(), field.substr(1));
    }
    auto records = reader.finish();
    std::stable_sort(records.begin(), records.end(), [](const VolumeLockProcess& a, const VolumeLockProcess& b) {
        const bool aProtected = a.isProtectedSystemProcess();
        const bool bProtected = b.isProtectedSystemProcess();
        // When only one of the two is protected, the other sorts first. Within each group names
        // decide, and the stable sort keeps records with equal names in lsof's order.
        if (aProtected != bProtected) return bProtected;
        return host::localizedStandardCompare(a.processName, b.processName) < 0;
    });
    return records;
}

bool VolumeLockResolver::releaseProcess(std::int32_t pid, bool force) const {
    // To kill, 0 and negative numbers mean process groups or everything the caller may signal, and
    // 1 is the init process. The program's own id is refused too, so it cannot end itself.
    if (pid < 2 || pid == ::getpid()) return false;
    // SIGTERM lets the process clean up, SIGKILL does not. True means that the signal was sent,
    // not that the process has ended.
    return ::kill(pid, force ? SIGKILL : SIGTERM) == 0;
}

}  // namespace ferrow
