#include "HostPlatform/UserNamedOutput.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "HostPlatform/ActingAsUser.hpp"
#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/HeldPathWalk.hpp"

namespace host {

namespace {

using Steady = std::chrono::steady_clock;

// The longest wait between two looks at whether the write should stop.
constexpr std::chrono::milliseconds kStopCheckInterval{100};

[[noreturn]] void fail(int error, std::string_view what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), fmt::format("{} {}", what, path.string()));
}

bool isWrittenInPlace(mode_t mode) { return S_ISCHR(mode) || S_ISFIFO(mode); }

// Waits until `fd` takes bytes again; fails once it has taken none for the bound, or the bound says stop.
void waitForRoom(int fd, Steady::time_point lastProgress, const InPlaceWriteBound& bound,
                 const std::filesystem::path& shown) {
    if (bound.shouldStop && bound.shouldStop()) fail(ECANCELED, "stopped writing to", shown);
    // Rounded up, so a wait never ends before the bound has passed.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(lastProgress + bound.stall - Steady::now());
    if (left.count() <= 0) {
        fail(ETIMEDOUT, fmt::format("nothing read what was written for {} ms:", bound.stall.count()), shown);
    }
    pollfd ready{fd, POLLOUT, 0};
    if (::poll(&ready, 1, static_cast<int>(std::min(left, kStopCheckInterval).count())) < 0 && errno != EINTR) {
        fail(errno, "cannot write", shown);
    }
}

void writeBounded(int fd, std::string_view bytes, const InPlaceWriteBound& bound, const std::filesystem::path& shown) {
    auto lastProgress = Steady::now();
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            lastProgress = Steady::now();
        } else if (written < 0 && errno == EAGAIN) {
            waitForRoom(fd, lastProgress, bound, shown);
        } else if (written == 0 || errno != EINTR) {
            fail(written == 0 ? EIO : errno, "cannot write", shown);
        }
    }
}

// Opens the node held from the walk itself for writing, never whatever its name leads to by now. A FIFO that nobody
// reads would hold the open for ever (a job run from cron waiting on no one): it is refused instead, and one whose
// reader stops reading holds the write no longer than the bound.
void writeInPlace(const FileDescriptor& node, std::string_view bytes, const InPlaceWriteBound& bound,
                  const std::filesystem::path& shown) {
    const auto held = fmt::format("/proc/self/fd/{}", node.get());
    FileDescriptor file(::open(held.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen()) {
        if (errno == ENXIO) fail(ENXIO, "nothing reads from the FIFO", shown);
        fail(errno, "cannot open", shown);
    }
    writeBounded(file.get(), bytes, bound, shown);
    if (file.close() != 0 && errno != EINTR) fail(errno, "cannot write", shown);
}

bool isReplaced(const WalkEnd& end) { return !end.entry.isOpen() || S_ISREG(end.status.st_mode); }

// What is neither replaced nor written in place is refused.
void refuseUnwritable(const WalkEnd& end) {
    if (S_ISDIR(end.status.st_mode)) fail(EISDIR, "cannot write over the folder", end.shown);
    fail(EINVAL, "cannot write over the special file", end.shown);
}

std::filesystem::path writeAs(uid_t writer, const std::filesystem::path& named, std::string_view bytes,
                              const InPlaceWriteBound& bound) {
    const auto end = walkHeldPath(named, writer);
    if (isReplaced(end)) {
        replaceFileInHeldFolder(end.folder.get(), end.name, end.shown, bytes);
    } else if (isWrittenInPlace(end.status.st_mode)) {
        writeInPlace(end.entry, bytes, bound, end.shown);
    } else {
        refuseUnwritable(end);
    }
    return end.shown;
}

// A file is replaced through a new one beside it that takes over its owner and mode: those steps are tried.
std::string checkAs(uid_t writer, const std::filesystem::path& named) {
    const auto end = walkHeldPath(named, writer);
    if (isReplaced(end)) {
        checkReplaceableInHeldFolder(end.folder.get(), end.name, end.shown);
    } else if (!isWrittenInPlace(end.status.st_mode)) {
        refuseUnwritable(end);
    }
    return end.shown.string();
}

}  // namespace

std::filesystem::path writeUserNamedOutput(const std::filesystem::path& named, std::string_view bytes,
                                           const std::optional<UserCredentials>& writer,
                                           const InPlaceWriteBound& bound) {
    if (!writer) return writeAs(invokingUserID(), named, bytes, bound);
    // The writer is another process: it learns of a stop through runAsUser.
    InPlaceWriteBound asked{bound.stall, {}};
    if (bound.shouldStop) asked.shouldStop = isStopAskedOfUserRun;
    return runAsUser(*writer, [&] { return writeAs(writer->uid, named, bytes, asked).string(); }, bound.shouldStop);
}

void checkUserNamedOutput(const std::filesystem::path& named, const std::optional<UserCredentials>& writer) {
    if (!writer) {
        checkAs(invokingUserID(), named);
        return;
    }
    runAsUser(*writer, [&] { return checkAs(writer->uid, named); });
}

}  // namespace host
