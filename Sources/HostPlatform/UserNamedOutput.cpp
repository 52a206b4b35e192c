#include "HostPlatform/UserNamedOutput.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "HostPlatform/ActingAsUser.hpp"
#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/FileStorage.hpp"

namespace host {

namespace {

// As many links as the kernel follows in one path look-up.
constexpr int kMaximumLinks = 40;

[[noreturn]] void fail(int error, std::string_view what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), fmt::format("{} {}", what, path.string()));
}

bool isWrittenInPlace(mode_t mode) { return S_ISCHR(mode) || S_ISFIFO(mode); }

FileDescriptor openAt(int folder, const char* name, int flags) {
    return FileDescriptor(::openat(folder, name, flags | O_CLOEXEC));
}

struct stat statusOf(const FileDescriptor& file, const std::filesystem::path& shown) {
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) fail(errno, "cannot look up", shown);
    return status;
}

// The components still to walk, first one last, so the next is taken from the back.
void pushComponents(std::vector<std::string>& pending, const std::filesystem::path& path) {
    std::vector<std::string> components;
    for (const auto& component : path.relative_path()) components.push_back(component.string());
    pending.insert(pending.end(), components.rbegin(), components.rend());
}

std::string linkText(const FileDescriptor& link, const std::filesystem::path& shown) {
    std::string text(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(link.get(), "", text.data(), text.size());
    if (length < 0) fail(errno, "cannot read the link", shown);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// A regular file (or none yet) to replace: the folder it is in, held, and its name there.
struct FileInFolder {
    FileDescriptor folder;
    std::string name;
};
// A device or FIFO to write where it stands, held by an O_PATH descriptor.
struct NodeInPlace {
    FileDescriptor node;
};
struct Destination {
    std::variant<FileInFolder, NodeInPlace> where;
    std::filesystem::path shown;
};

// Walks `named` the way the kernel looks it up, with every link on the way, in the folders as at the end, seen and
// its owner checked before it is followed.
Destination walk(const std::filesystem::path& named, uid_t writer) {
    if (named.empty()) fail(ENOENT, "no file named", named);
    std::vector<std::string> pending;
    pushComponents(pending, named);
    auto folder = openAt(AT_FDCWD, named.is_absolute() ? "/" : ".", O_PATH | O_DIRECTORY);
    if (!folder.isOpen()) fail(errno, "cannot look up", named);
    std::filesystem::path reached = named.is_absolute() ? "/" : std::filesystem::current_path();
    int links = 0;
    while (!pending.empty()) {
        const auto component = std::move(pending.back());
        pending.pop_back();
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            folder = openAt(folder.get(), "..", O_PATH | O_DIRECTORY);
            if (!folder.isOpen()) fail(errno, "cannot look up", reached);
            reached = reached.parent_path();
            continue;
        }
        const auto candidate = reached / component;
        auto entry = openAt(folder.get(), component.c_str(), O_PATH | O_NOFOLLOW);
        if (!entry.isOpen()) {
            // Nothing there: a new file, but only as the last name and in a folder that exists (the one held).
            if (errno == ENOENT && pending.empty()) return {FileInFolder{std::move(folder), component}, candidate};
            if (errno == ENOENT) fail(ENOENT, "no folder for", named);
            fail(errno, "cannot look up", candidate);
        }
        const auto status = statusOf(entry, candidate);
        if (S_ISDIR(status.st_mode)) {
            if (pending.empty()) fail(EISDIR, "cannot write over the folder", candidate);
            folder = std::move(entry);
            reached = candidate;
            continue;
        }
        if (!S_ISLNK(status.st_mode)) {
            if (!pending.empty()) fail(ENOTDIR, "no folder for", named);
            if (S_ISREG(status.st_mode)) return {FileInFolder{std::move(folder), component}, candidate};
            if (isWrittenInPlace(status.st_mode)) return {NodeInPlace{std::move(entry)}, candidate};
            fail(EINVAL, "cannot write over the special file", candidate);
        }
        if (status.st_uid != writer && status.st_uid != 0) {
            fail(EPERM, fmt::format("will not follow a link of another user (uid {}):", status.st_uid), candidate);
        }
        if (++links > kMaximumLinks) fail(ELOOP, "cannot look up", named);
        // A device or FIFO at the link's end (/dev/stdout through /proc/self/fd) is written where it stands; the
        // kernel's own links there name no path to walk.
        if (pending.empty()) {
            auto end = openAt(folder.get(), component.c_str(), O_PATH);
            if (end.isOpen() && isWrittenInPlace(statusOf(end, candidate).st_mode)) {
                return {NodeInPlace{std::move(end)}, candidate};
            }
        }
        const std::filesystem::path target = linkText(entry, candidate);
        if (target.is_absolute()) {
            folder = openAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY);
            if (!folder.isOpen()) fail(errno, "cannot look up", candidate);
            reached = "/";
        }
        pushComponents(pending, target);
    }
    // The name ended in "." or "..": the folder reached.
    fail(EISDIR, "cannot write over the folder", reached);
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& shown) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) fail(written == 0 ? EIO : errno, "cannot write", shown);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Opens the node held from the walk itself for writing, never whatever its name leads to by now. A FIFO that nobody
// reads would hold the open for ever (a job run from cron waiting on no one): it is refused instead.
void writeInPlace(const NodeInPlace& node, std::string_view bytes, const std::filesystem::path& shown) {
    const auto held = fmt::format("/proc/self/fd/{}", node.node.get());
    FileDescriptor file(::open(held.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen()) {
        if (errno == ENXIO) fail(ENXIO, "nothing reads from the FIFO", shown);
        fail(errno, "cannot open", shown);
    }
    // Once open, the write waits for a slow reader as a shell's redirection does.
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) fail(errno, "cannot open", shown);
    writeAll(file.get(), bytes, shown);
    if (file.close() != 0 && errno != EINTR) fail(errno, "cannot write", shown);
}

std::filesystem::path writeAs(uid_t writer, const std::filesystem::path& named, std::string_view bytes) {
    const auto destination = walk(named, writer);
    if (const auto* file = std::get_if<FileInFolder>(&destination.where)) {
        replaceFileInHeldFolder(file->folder.get(), file->name, destination.shown, bytes);
    } else {
        writeInPlace(std::get<NodeInPlace>(destination.where), bytes, destination.shown);
    }
    return destination.shown;
}

}  // namespace

std::filesystem::path writeUserNamedOutput(const std::filesystem::path& named, std::string_view bytes,
                                           const std::optional<UserCredentials>& writer) {
    if (!writer) return writeAs(invokingUserID(), named, bytes);
    return runAsUser(*writer, [&] { return writeAs(writer->uid, named, bytes).string(); });
}

}  // namespace host
