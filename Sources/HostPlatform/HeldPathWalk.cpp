/*
 * Resolves paths in user space, one openat per name, keeping a descriptor on the folder reached.
 * walk does the work for both public walks: names wait on a stack, a link's text is pushed onto it
 * in place of the link, and the entry at the last name comes back with its folder and status.
 * openHeldFolder builds on that result and reopens it for listing. Failed look-ups leave through
 * fail as std::system_error, while a missing last name is a normal end with no open entry.
 */
#include "HostPlatform/HeldPathWalk.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace host {

namespace {

// As many links as the kernel follows in one path look-up.
constexpr int kMaximumLinks = 40;

[[noreturn]] void fail(int error, std::string_view what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), fmt::format("{} {}", what, path.string()));
}

FileDescriptor openAt(int folder, const char* name, int flags) {
    return FileDescriptor(::openat(folder, name, flags | O_CLOEXEC));
}

struct stat statusOf(const FileDescriptor& file, const std::filesystem::path& shown) {
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) fail(errno, "cannot look up", shown);
    return status;
}

bool isInProc(const FileDescriptor& folder) {
    struct statfs info {};
    return ::fstatfs(folder.get(), &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

// The components still to walk, first one last, so the next is taken from the back.
void pushComponents(std::vector<std::string>& pending, const std::filesystem::path& path) {
    std::vector<std::string> components;
    for (const auto& component : path.relative_path()) components.push_back(component.string());
    // Reversed onto the end: with "x" waiting, "../b" leaves x, b, "..", so ".." is taken next,
    // then b, then x.
    pending.insert(pending.end(), components.rbegin(), components.rend());
}

std::string linkText(const FileDescriptor& link, const std::filesystem::path& shown) {
    std::string text(PATH_MAX, '\0');
    // An empty name makes readlinkat read the link the descriptor holds; the text comes without a
    // terminator, hence the resize.
    const ssize_t length = ::readlinkat(link.get(), "", text.data(), text.size());
    if (length < 0) fail(errno, "cannot read the link", shown);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

WalkEnd endAt(FileDescriptor folder, std::string name, FileDescriptor entry, std::filesystem::path shown) {
    WalkEnd end{std::move(folder), std::move(name), std::move(entry), {}, std::move(shown)};
    if (end.entry.isOpen()) end.status = statusOf(end.entry, end.shown);
    return end;
}

// The walk of both entries: without `linkOwner`, a link at any name ends it.
WalkEnd walk(const std::filesystem::path& named, std::optional<uid_t> linkOwner) {
    if (named.empty()) fail(ENOENT, "no file named", named);
    std::vector<std::string> pending;
    pushComponents(pending, named);
    auto folder = openAt(AT_FDCWD, named.is_absolute() ? "/" : ".", O_PATH | O_DIRECTORY);
    if (!folder.isOpen()) fail(errno, "cannot look up", named);
    // Kept only for messages and the shown path; look-ups go through the folder descriptor.
    std::filesystem::path reached = named.is_absolute() ? "/" : std::filesystem::current_path();
    int links = 0;
    while (!pending.empty()) {
        const auto component = std::move(pending.back());
        pending.pop_back();
        // A trailing slash leaves an empty last component: in "a/b/", b is not the last name and
        // so must be a folder, and the empty one then ends the walk as ".".
        if (component.empty() || component == "." || component == "..") {
            if (component == "..") {
                folder = openAt(folder.get(), "..", O_PATH | O_DIRECTORY);
                if (!folder.isOpen()) fail(errno, "cannot look up", reached);
                reached = reached.parent_path();
            }
            if (pending.empty()) {
                auto self = openAt(folder.get(), ".", O_PATH | O_DIRECTORY);
                if (!self.isOpen()) fail(errno, "cannot look up", reached);
                return endAt(std::move(folder), ".", std::move(self), reached);
            }
            continue;
        }
        const auto candidate = reached / component;
        // O_PATH with O_NOFOLLOW opens a link itself instead of its target, so the owner and text
        // used below come from the same object.
        auto entry = openAt(folder.get(), component.c_str(), O_PATH | O_NOFOLLOW);
        if (!entry.isOpen()) {
            // Nothing there is an end only as the last name, in a folder that exists (the one held).
            if (errno == ENOENT && pending.empty()) return endAt(std::move(folder), component, {}, candidate);
            if (errno == ENOENT) fail(ENOENT, "no folder for", named);
            fail(errno, "cannot look up", candidate);
        }
        const auto status = statusOf(entry, candidate);
        if (!S_ISLNK(status.st_mode)) {
            if (pending.empty()) return endAt(std::move(folder), component, std::move(entry), candidate);
            if (!S_ISDIR(status.st_mode)) fail(ENOTDIR, "no folder for", named);
            folder = std::move(entry);
            reached = candidate;
            continue;
        }
        if (!linkOwner) fail(ELOOP, "will not follow the link", candidate);
        if (status.st_uid != *linkOwner && status.st_uid != 0) {
            fail(EPERM, fmt::format("will not follow a link of another user (uid {}):", status.st_uid), candidate);
        }
        // Counts links over the whole walk, nested ones included: the fortieth is followed, the
        // forty-first fails, which also ends loops.
        if (++links > kMaximumLinks) fail(ELOOP, "cannot look up", named);
        // In /proc a last link may stand for a pipe or terminal, whose text is no path to walk.
        // Such a target is opened by the kernel; a regular file or folder, or a failed open, falls
        // through to walking the text.
        if (pending.empty() && isInProc(folder)) {
            auto end = openAt(folder.get(), component.c_str(), O_PATH);
            if (end.isOpen()) {
                const auto kind = statusOf(end, candidate).st_mode;
                if (!S_ISREG(kind) && !S_ISDIR(kind)) {
                    return endAt(std::move(folder), component, std::move(end), candidate);
                }
            }
        }
        const std::filesystem::path target = linkText(entry, candidate);
        // A relative target continues from the folder holding the link, which is still held.
        if (target.is_absolute()) {
            folder = openAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY);
            if (!folder.isOpen()) fail(errno, "cannot look up", candidate);
            reached = "/";
        }
        pushComponents(pending, target);
    }
    // Reached when no name is left to end on, as for "/" itself or a last link to "/".
    auto self = openAt(folder.get(), ".", O_PATH | O_DIRECTORY);
    if (!self.isOpen()) fail(errno, "cannot look up", reached);
    return endAt(std::move(folder), ".", std::move(self), reached);
}

}  // namespace

WalkEnd walkHeldPath(const std::filesystem::path& named, uid_t linkOwner) { return walk(named, linkOwner); }

WalkEnd walkPathWithoutLinks(const std::filesystem::path& named) { return walk(named, std::nullopt); }

FileDescriptor openHeldFolder(const std::filesystem::path& named, uid_t linkOwner) {
    const auto end = walkHeldPath(named, linkOwner);
    if (!end.entry.isOpen()) fail(ENOENT, "no folder", end.shown);
    if (!S_ISDIR(end.status.st_mode)) fail(ENOTDIR, "not a folder:", end.shown);
    // An O_PATH descriptor cannot be listed; opening "." through it gives a readable one for the
    // same folder, with no second look-up by name.
    FileDescriptor folder(::openat(end.entry.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) fail(errno, "cannot open the folder", end.shown);
    return folder;
}

}  // namespace host
