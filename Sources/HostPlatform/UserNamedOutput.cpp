#include "HostPlatform/UserNamedOutput.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "HostPlatform/FileStorage.hpp"

namespace host {

namespace {

// As many links as the kernel follows in one path look-up.
constexpr int kMaximumLinks = 40;

[[noreturn]] void fail(int error, std::string_view what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), fmt::format("{} {}", what, path.string()));
}

bool isWrittenInPlace(mode_t mode) { return S_ISCHR(mode) || S_ISFIFO(mode); }

// The path a symbolic link names, read relative to the link's own folder.
std::filesystem::path linkTarget(const std::filesystem::path& link) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(link, error);
    if (error) fail(error.value(), "cannot read the link", link);
    return target.is_absolute() ? target : link.parent_path() / target;
}

// The regular file at the end of the links `path` names.
std::filesystem::path resolvedFile(const std::filesystem::path& path) {
    std::error_code error;
    auto resolved = std::filesystem::canonical(path, error);
    if (error) fail(error.value(), "cannot look up", path);
    return resolved;
}

// A name that does not exist yet becomes a new file, but only in a folder that already exists.
void requireFolderOf(const std::filesystem::path& path) {
    struct stat folder {};
    if (::stat(path.parent_path().c_str(), &folder) != 0) fail(errno, "no folder for", path);
    if (!S_ISDIR(folder.st_mode)) fail(ENOTDIR, "no folder for", path);
}

}  // namespace

UserNamedOutput resolveUserNamedOutput(const std::filesystem::path& named) {
    if (named.empty()) fail(ENOENT, "no file named", named);
    auto path = std::filesystem::absolute(named);
    for (int links = 0; links <= kMaximumLinks; ++links) {
        // stat follows the links the kernel's way, which also covers /dev/stdout and its kin.
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0) {
            if (S_ISREG(status.st_mode)) return {resolvedFile(path), UserNamedOutput::Kind::replaceFile};
            if (isWrittenInPlace(status.st_mode)) return {path, UserNamedOutput::Kind::writeInPlace};
            if (S_ISDIR(status.st_mode)) fail(EISDIR, "cannot write over the folder", path);
            fail(EINVAL, "cannot write over the special file", path);
        }
        if (errno != ENOENT) fail(errno, "cannot look up", path);
        // Nothing there: a new file, unless the name is a link to a name that does not exist yet.
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            requireFolderOf(path);
            return {path, UserNamedOutput::Kind::replaceFile};
        }
        path = linkTarget(path);
    }
    fail(ELOOP, "cannot look up", named);
}

void writeUserNamedOutput(const UserNamedOutput& output, std::string_view bytes) {
    if (output.kind == UserNamedOutput::Kind::replaceFile) {
        writeFileAtomicallyInExistingFolder(output.path, bytes);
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
