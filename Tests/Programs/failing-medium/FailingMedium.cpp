// A medium whose reads fail at chosen places: one read-only file, "medium", served over FUSE with
// direct I/O, so every read of it (and of a loop device over it) reaches this program.
//
//   failing-medium <mount point> <size in bytes> <faults file>
//                  [<milliseconds per read> [<image file or -> [<reads log> [rw [<write speeds>]]]]]
//
// The faults file holds one "offset length" pair a line; it is read again on every read, so a test
// can change the faults while the medium is in use. A read touching a faulty byte fails with EIO. A pair
// followed by "hold" is a read that never returns: a read touching it waits until the faults file no
// longer holds it, as a disk that stopped answering keeps its reader waiting. With "rw" (and an image
// file) the medium takes writes into the image, and a write touching a pair followed by "write" fails
// with EIO, as a medium that refuses writes at those places. With write speeds "<fast bytes>:<slow bytes/s>"
// after "rw" the medium writes as a drive whose fast write cache runs full: the first bytes written go down at
// once, every byte after them at the slow speed, however many writes come at the same time. A held stretch
// after them, ":<from>:<bytes>:<bytes/s>", writes the fast bytes from the `from`th written on for `bytes` at
// that speed, as a disk that other work slows for a while.
// Bytes read back are a pattern of their offset, or the image file's bytes when one is named. With a delay, every read takes at least that long,
// for tests that need a medium slow enough to interrupt. With a reads log, every read asked of the medium
// is appended to it as one "offset length" line, failed ones too. Runs until unmounted or sent SIGTERM.

#define FUSE_USE_VERSION 35
#include <fuse3/fuse.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <sys/stat.h>

namespace {

constexpr const char* kFileName = "medium";

std::uint64_t mediumSize = 0;
std::string faultsFile;
std::chrono::milliseconds readDelay{0};
int image = -1;
int readsLog = -1;
bool writable = false;
std::uint64_t fastBytes = UINT64_MAX;
double slowBytesPerSecond = 0;
std::uint64_t heldFrom = 0;
std::uint64_t heldBytes = 0;
double heldBytesPerSecond = 0;

// Whether the transfer touches a fault of the kind asked for: "" (failing reads), "hold" or "write".
bool touchesFault(std::uint64_t offset, std::uint64_t length, const std::string& wanted) {
    std::ifstream in(faultsFile);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::uint64_t faultOffset = 0;
        std::uint64_t faultLength = 0;
        std::string kind;
        if (!(fields >> faultOffset >> faultLength)) continue;
        fields >> kind;
        if (kind == wanted && offset < faultOffset + faultLength && faultOffset < offset + length) {
            return true;
        }
    }
    return false;
}

int getAttributes(const char* path, struct stat* status, fuse_file_info*) {
    std::memset(status, 0, sizeof(*status));
    if (std::strcmp(path, "/") == 0) {
        status->st_mode = S_IFDIR | 0555;
        status->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path + 1, kFileName) != 0) return -ENOENT;
    status->st_mode = S_IFREG | (writable ? 0644 : 0444);
    status->st_nlink = 1;
    status->st_size = static_cast<off_t>(mediumSize);
    // The medium's times are its image file's: a write to that file (or a touch) moves them, as on a real medium.
    struct stat imageStatus {};
    if (image >= 0 && ::fstat(image, &imageStatus) == 0) {
        status->st_mtim = imageStatus.st_mtim;
        status->st_ctim = imageStatus.st_ctim;
    }
    return 0;
}

int readFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    if (std::strcmp(path, "/") != 0) return -ENOENT;
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, kFileName, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int openFile(const char* path, fuse_file_info* info) {
    if (std::strcmp(path + 1, kFileName) != 0) return -ENOENT;
    if ((info->flags & O_ACCMODE) != O_RDONLY && !writable) return -EROFS;
    info->direct_io = 1;
    return 0;
}

int readFile(const char*, char* buffer, size_t size, off_t offset, fuse_file_info*) {
    const auto from = static_cast<std::uint64_t>(offset);
    if (from >= mediumSize) return 0;
    const auto length = std::min<std::uint64_t>(size, mediumSize - from);
    if (readsLog >= 0) {
        const auto line = std::to_string(from) + " " + std::to_string(length) + "\n";
        if (::write(readsLog, line.data(), line.size()) < 0) return -EIO;
    }
    std::this_thread::sleep_for(readDelay);
    while (touchesFault(from, length, "hold")) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (touchesFault(from, length, "")) return -EIO;
    if (image >= 0) {
        const auto n = ::pread(image, buffer, length, offset);
        return n < 0 ? -errno : static_cast<int>(n);
    }
    for (std::uint64_t i = 0; i < length; ++i) buffer[i] = static_cast<char>(((from + i) * 131 + (from + i) / 4096) & 0xff);
    return static_cast<int>(length);
}

// The bytes of [first, end) that fall in [from, to).
std::uint64_t overlap(std::uint64_t first, std::uint64_t end, std::uint64_t from, std::uint64_t to) {
    const auto low = std::max(first, from);
    const auto high = std::min(end, to);
    return high > low ? high - low : 0;
}

// Past the fast bytes, and for the fast bytes in the held stretch, a write waits until its speed has had the time
// for it: each takes its turn after the writes before it, so writes that come together share the speed.
void payForWrite(std::uint64_t length) {
    static std::mutex mutex;
    static std::uint64_t written = 0;
    static auto nextFree = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point until;
    {
        std::lock_guard lock(mutex);
        const auto end = written + length;
        const auto fast = overlap(written, end, 0, fastBytes);
        const auto held = overlap(written, end, heldFrom, std::min(heldFrom + heldBytes, fastBytes));
        written = end;
        if (fast == length && held == 0) return;
        double seconds = static_cast<double>(length - fast) / slowBytesPerSecond;
        if (held > 0) seconds += static_cast<double>(held) / heldBytesPerSecond;
        nextFree = std::max(nextFree, std::chrono::steady_clock::now()) +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(seconds));
        until = nextFree;
    }
    std::this_thread::sleep_until(until);
}

int writeFile(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info*) {
    const auto from = static_cast<std::uint64_t>(offset);
    if (from >= mediumSize) return -ENOSPC;
    const auto length = std::min<std::uint64_t>(size, mediumSize - from);
    if (touchesFault(from, length, "write")) return -EIO;
    payForWrite(length);
    const auto n = ::pwrite(image, buffer, length, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

}  // namespace

int main(int argc, char** argv) {
    writable = argc >= 8 && std::strcmp(argv[7], "rw") == 0;
    const int speeds = argc == 9 ? std::sscanf(argv[8], "%" SCNu64 ":%lf:%" SCNu64 ":%" SCNu64 ":%lf", &fastBytes,
                                               &slowBytesPerSecond, &heldFrom, &heldBytes, &heldBytesPerSecond)
                                 : 0;
    const bool cache = (speeds == 2 || (speeds == 5 && heldBytesPerSecond > 0)) && slowBytesPerSecond > 0;
    if (argc < 4 || argc > 9 || (argc >= 8 && !writable) || (argc == 9 && !cache) ||
        (writable && std::strcmp(argv[5], "-") == 0)) {
        std::fprintf(stderr, "usage: failing-medium <mount point> <size in bytes> <faults file> "
                             "[<milliseconds per read> [<image file or -> [<reads log> [rw [<fast bytes>:<slow "
                             "bytes/s>[:<from>:<bytes>:<bytes/s>]]]]]]\n");
        return 2;
    }
    if (argc >= 6 && std::strcmp(argv[5], "-") != 0 &&
        (image = ::open(argv[5], (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC)) < 0) {
        std::perror(argv[5]);
        return 1;
    }
    if (argc >= 7 && (readsLog = ::open(argv[6], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) < 0) {
        std::perror(argv[6]);
        return 1;
    }
    if (argc >= 5) readDelay = std::chrono::milliseconds(std::strtoul(argv[4], nullptr, 10));
    mediumSize = std::strtoull(argv[2], nullptr, 10);
    faultsFile = argv[3];
    fuse_operations operations{};
    operations.getattr = getAttributes;
    operations.readdir = readFolder;
    operations.open = openFile;
    operations.read = readFile;
    if (writable) operations.write = writeFile;
    char* fuseArguments[] = {argv[0], const_cast<char*>("-f"), const_cast<char*>("-o"),
                             const_cast<char*>(writable ? "rw,default_permissions,fsname=failing-medium"
                                                        : "ro,default_permissions,fsname=failing-medium"),
                             argv[1], nullptr};
    return fuse_main(5, fuseArguments, &operations, nullptr);
}
