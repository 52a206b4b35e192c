#include "HostPlatform/UserNamedOutput.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

#include "HostPlatform/FileStorage.hpp"

namespace host {

namespace {

// As many links as the kernel follows in one path look-up.
constexpr int kMaximumLinks = 40;

[[noreturn]] void fail(int error, std::string_view what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), fmt::format("{} {}", what, path.string()));
}

bool isWrittenInPlace(mode_t mode) { return S_ISCHR(mode) || S_ISFIFO(mode); }

// The components still to walk, first one last, so the next is taken from the back.
void pushComponents(std::vector<std::string>& pending, const std::filesystem::path& path) {
    std::vector<std::string> components;
    for (const auto& component : path.relative_path()) components.push_back(component.string());
    pending.insert(pending.end(), components.rbegin(), components.rend());
}

// What a name that exists, reached without a link at its end, is written as.
UserNamedOutput existingOutput(const std::filesystem::path& path, const struct stat& status) {
    if (S_ISREG(status.st_mode)) return {path, UserNamedOutput::Kind::replaceFile};
    if (isWrittenInPlace(status.st_mode)) return {path, UserNamedOutput::Kind::writeInPlace};
    if (S_ISDIR(status.st_mode)) fail(EISDIR, "cannot write over the folder", path);
    fail(EINVAL, "cannot write over the special file", path);
}

}  // namespace

UserNamedOutput resolveUserNamedOutput(const std::filesystem::path& named, uid_t caller) {
    if (named.empty()) fail(ENOENT, "no file named", named);
    // The path is walked one name at a time, as the kernel looks it up, so that every link on the way, in the
    // folders as at the end, is seen and its owner checked before it is followed.
    std::vector<std::string> pending;
    pushComponents(pending, std::filesystem::absolute(named));
    std::filesystem::path reached = "/";
    int links = 0;
    while (!pending.empty()) {
        const auto component = std::move(pending.back());
        pending.pop_back();
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            reached = reached.parent_path();
            continue;
        }
        const auto candidate = reached / component;
        struct stat status {};
        if (::lstat(candidate.c_str(), &status) != 0) {
            // Nothing there: a new file, but only as the last name and in a folder that exists (the one reached).
            if (errno == ENOENT && pending.empty()) return {candidate, UserNamedOutput::Kind::replaceFile};
            if (errno == ENOENT) fail(ENOENT, "no folder for", named);
            fail(errno, "cannot look up", candidate);
        }
        if (!S_ISLNK(status.st_mode)) {
            if (!pending.empty() && !S_ISDIR(status.st_mode)) fail(ENOTDIR, "no folder for", named);
            reached = candidate;
            if (pending.empty()) return existingOutput(reached, status);
            continue;
        }
        if (status.st_uid != caller && status.st_uid != 0) {
            fail(EPERM, fmt::format("will not follow a link of another user (uid {}):", status.st_uid), candidate);
        }
        if (++links > kMaximumLinks) fail(ELOOP, "cannot look up", named);
        // A device or FIFO at the link's end (/dev/stdout through /proc/self/fd) is written where it stands; the
        // kernel's own links there name no path to walk.
        if (struct stat end {}; pending.empty() && ::stat(candidate.c_str(), &end) == 0 && isWrittenInPlace(end.st_mode)) {
            return {candidate, UserNamedOutput::Kind::writeInPlace};
        }
        std::error_code error;
        const auto target = std::filesystem::read_symlink(candidate, error);
        if (error) fail(error.value(), "cannot read the link", candidate);
        if (target.is_absolute()) reached = "/";
        pushComponents(pending, target);
    }
    return existingOutput(reached, [&] {
        struct stat status {};
        if (::stat(reached.c_str(), &status) != 0) fail(errno, "cannot look up", reached);
        return status;
    }());
}

void writeUserNamedOutput(const UserNamedOutput& output, std::string_view bytes) {
    if (output.kind == UserNamedOutput::Kind::replaceFile) {
        replaceFileKeepingOwnerAndMode(output.path, bytes);
        return;
    }
    // Neither created nor truncated: only what is a device or FIFO when opened is written.
    const int fd = ::open(output.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fail(errno, "cannot open", output.path);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !isWrittenInPlace(status.st_mode)) {
        ::close(fd);
        fail(EINVAL, "cannot write over what now stands at", output.path);
    }
    int error = 0;
    for (std::size_t done = 0; error == 0 && done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written == 0 || errno != EINTR) {
            error = written == 0 ? EIO : errno;
        }
    }
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error != 0) fail(error, "cannot write", output.path);
}

}  // namespace host
