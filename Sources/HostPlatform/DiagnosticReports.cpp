/*
 * Finds, lists and reads crash reports, either from the kernel crash record folders of the running
 * system or, when there is a simulated machine, from the folders recorded for it. Folders come
 * from diagnosticReportFolders, listDiagnosticReportFolder turns each into entries, and
 * readDiagnosticReport takes one entry; the isKernelCrashRecord flag set while listing decides
 * which end of a long file is read. For a recorded machine, files in the recorded folder supply
 * report ages and the names of refused folders, in place of file dates and permission checks.
 */
#include "HostPlatform/DiagnosticReports.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <system_error>

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Linux/KernelCrashRecords.hpp"

namespace host {
namespace {

constexpr const char* kRecordedFolder = "DiagnosticReports";

// Ages in hours of the recorded reports, keyed by their path below the recorded folder
// ("system/Kernel-2024-11-18-091402.panic"). An unreadable table dates nothing.
std::map<std::string, double> recordedAges(const std::filesystem::path& recorded) {
    // A missing table and one that throws while being read or decoded both end in the empty map,
    // so the listing goes on with the files' own dates.
    try {
        if (const auto text = readFileIfExists(recorded / "ages.json")) {
            return decodeJson<std::map<std::string, double>>(*text);
        }
    } catch (const std::exception&) {
    }
    return {};
}

std::optional<std::chrono::system_clock::time_point> fileDate(const std::filesystem::path& path) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    // File times count on their own clock and must be converted before they can stand beside
    // system times.
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(written));
}

DiagnosticReportEntry entryFor(const std::filesystem::path& path, bool isKernelCrashRecord) {
    DiagnosticReportEntry entry;
    entry.path = path;
    std::error_code statusError;
    // symlink_status does not follow links, so a link to a regular file is not marked as one. An
    // entry that has vanished is marked not regular instead of throwing.
    entry.isRegularFile = std::filesystem::is_regular_file(std::filesystem::symlink_status(path, statusError));
    entry.modifiedAt = fileDate(path);
    entry.isKernelCrashRecord = isKernelCrashRecord;
    return entry;
}

bool isCrashRecordFolder(const std::filesystem::path& folder, const LinuxRoot& root) {
    const auto folders = kernelCrashRecordFolders(root);
    return std::any_of(folders.begin(), folders.end(), [&](const std::filesystem::path& crashFolder) {
        // Paths are compared as text after normalising: /a/b/../c matches /a/c, but links are not
        // resolved.
        return crashFolder.lexically_normal() == folder.lexically_normal();
    });
}

// Owns a read-only descriptor for one scope. O_NOFOLLOW refuses a link as the last part of the
// path, and O_NONBLOCK keeps the open of a FIFO from waiting for a writer. get() is negative when
// the open failed.
class OpenFile {
public:
    explicit OpenFile(const std::filesystem::path& path, int extraFlags = 0)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | extraFlags)) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::vector<std::filesystem::path> diagnosticReportFolders(const LinuxRoot& root) {
    if (const auto machine = simulatedMachineRoot()) {
        return {*machine / kRecordedFolder / "system", *machine / kRecordedFolder / "user"};
    }
    return kernelCrashRecordFolders(root);
}

std::optional<std::vector<DiagnosticReportEntry>> listDiagnosticReportFolder(const std::filesystem::path& folder,
                                                                            const LinuxRoot& root) {
    if (!isSimulatedMachine() && isCrashRecordFolder(folder, root)) {
        const auto records = listKernelCrashRecords(folder);
        // None means the folder could not be listed; an empty vector means it held nothing.
        if (!records) return std::nullopt;
        std::vector<DiagnosticReportEntry> entries;
        for (const auto& record : *records) entries.push_back(entryFor(record, true));
        return entries;
    }
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return std::nullopt;

    std::optional<std::filesystem::path> recorded;
    std::map<std::string, double> ages;
    if (const auto machine = simulatedMachineRoot()) {
        const auto relative = folder.lexically_normal().lexically_relative(*machine / kRecordedFolder);
        // A folder outside the recorded tree gives a path that is empty or begins with "..", and
        // its entries keep their file dates.
        if (!relative.empty() && *relative.begin() != "..") {
            recorded = *machine / kRecordedFolder;
            ages = recordedAges(*recorded);
        }
    }
    // One moment serves the whole listing, so equal ages give equal dates.
    const auto now = std::chrono::system_clock::now();

    std::vector<DiagnosticReportEntry> entries;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        auto entry = entryFor(it->path(), false);
        if (recorded) {
            const auto key = entry.path.lexically_relative(*recorded).generic_string();
            // Up to a century back: anything else is no age a report could have.
            if (const auto age = ages.find(key); age != ages.end() && age->second >= 0 && age->second <= 876'600) {
                // An age of 1.5 becomes 5400 seconds before now. The upper limit also keeps the
                // conversion within the clock's range.
                entry.modifiedAt = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                             std::chrono::duration<double, std::ratio<3600>>(age->second));
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool isFolderClosedToUser(const std::filesystem::path& folder) {
    // A recorded machine names the folders it kept from its user, one a line ("system"), in a file beside them.
    if (const auto machine = simulatedMachineRoot()) {
        const auto recorded = *machine / kRecordedFolder;
        const auto refused = readFileIfExists(recorded / "refused");
        if (!refused) return false;
        const auto name = folder.lexically_normal().lexically_relative(recorded).generic_string();
        std::size_t start = 0;
        while (start < refused->size()) {
            // A last line without a newline ends at the size of the text: "system\nuser" is
            // compared as 0 to 6 and 7 to 11.
            const auto end = std::min(refused->find('\n', start), refused->size());
            // A folder unrelated to the recorded one can give an empty name, which must not match
            // a blank line.
            if (refused->compare(start, end - start, name) == 0 && !name.empty()) return true;
            start = end + 1;
        }
        return false;
    }
    const OpenFile opened(folder, O_DIRECTORY);
    // Only a refused permission counts as closed; a missing folder does not.
    return opened.get() < 0 && (errno == EACCES || errno == EPERM);
}

std::optional<std::vector<std::uint8_t>> readDiagnosticReport(const DiagnosticReportEntry& entry, std::size_t limit) {
    const OpenFile file(entry.path);
    struct stat status {};
    // The type is checked on the open descriptor, so it holds for the very file being read even if
    // the path has changed since the listing.
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0));
    // A crash record keeps its last `limit` bytes, other reports their first: of 1000 bytes with a
    // limit of 400, a record is read from 600, another report from 0.
    const std::uint64_t start = entry.isKernelCrashRecord && size > limit ? size - limit : 0;

    std::vector<std::uint8_t> bytes(limit);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const auto got = ::pread(file.get(), bytes.data() + filled, bytes.size() - filled,
                                 static_cast<off_t>(start + filled));
        // An interrupted read is repeated from the same position, since `filled` has not moved.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    if (start > 0) {
        // The read began inside a line: the text starts with the next whole one.
        const auto lineEnd = std::find(bytes.begin(), bytes.end(), std::uint8_t{'\n'});
        // When the tail holds no newline at all, everything is erased and the result is empty.
        bytes.erase(bytes.begin(), lineEnd == bytes.end() ? lineEnd : lineEnd + 1);
    }
    return bytes;
}

}  // namespace host
