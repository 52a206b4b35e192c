#include "DrevonCore/Engine/StoragePanicForensicsScanner.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <array>
#include <cstdint>
#include <tuple>
#include <utility>

#include "DrevonCore/Engine/KernelCrashRecordMessages.hpp"
#include "HostPlatform/CharacterPrefix.hpp"
#include "HostPlatform/DiagnosticReports.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/KernelCrashRecords.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "HostPlatform/Uuid.hpp"
#include "VyraKit/System/Utf8Decoding.hpp"

namespace drevon {
namespace {

constexpr std::string_view kNVMe = "NVMe / ANS2 Controller";
constexpr std::string_view kAPFS = "APFS Filesystem Kernel";
constexpr std::string_view kBlockStorage = "USB / Block Storage Driver";

constexpr std::size_t kReadLimit = 32'768;
constexpr std::size_t kSnippetCharacters = 180;
constexpr std::size_t kFallbackSnippetCharacters = 160;
constexpr std::int64_t kMaxDays = 36'500;  // keeps the cutoff within the clock's range

struct KeywordTable {
    std::array<std::string_view, 6> keywords;  // empty entries end the list
    std::string_view subsystem;
};

// Named outright, an NVMe failure counts in any report; it is a warning outside a panic.
constexpr KeywordTable kNVMeFailures = {{"nvme fatal", "ans2 panic", "nvme timeout", "nvme controller reset"}, kNVMe};

// Driver names only mean something inside a panic, where they sit in the backtrace.
constexpr std::array<KeywordTable, 3> kPanicDrivers = {{
    {{"ionvmecontroller", "appleans2nvme", "appleembeddednvme", "appleans3nvme"}, kNVMe},
    {{"apfs_vfsop", "apfs_panic", "apfs: container", "nx_mount", "spaceman_"}, kAPFS},
    {{"iousbmassstorage", "ioblockstoragedriver", "ioscsiblockcommands"}, kBlockStorage},
}};

constexpr std::array<std::string_view, 4> kPanicMarkers = {
    "panic(cpu", "\"bug_type\":\"210\"", "\"bug_type\" : \"210\"", "panicstring"};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Resource-usage and spin reports are about a process's appetite, never about the storage stack.
bool isResourceReport(std::string_view lowerName) {
    return contains(lowerName, ".cpu_resource.") || contains(lowerName, ".wakeups_resource.");
}

std::optional<std::string_view> firstKeyword(const KeywordTable& table, std::string_view lowerText) {
    for (const auto keyword : table.keywords) {
        if (!keyword.empty() && contains(lowerText, keyword)) return keyword;
    }
    return std::nullopt;
}

std::string_view subsystemOf(KernelCrashStorageLayer layer) {
    switch (layer) {
        case KernelCrashStorageLayer::controller: return kNVMe;
        case KernelCrashStorageLayer::blockLayer: return kBlockStorage;
        case KernelCrashStorageLayer::fileSystem: return kAPFS;
    }
    return kBlockStorage;
}

StoragePanicEvent event(const std::string& fileName, const std::string& filePath,
                        std::chrono::system_clock::time_point occurredAt, std::string_view subsystem,
                        SmartAttributeSeverity severity, std::string snippet) {
    return StoragePanicEvent{
        .id = host::Uuid::random(),
        .fileName = fileName,
        .filePath = filePath,
        .occurredAt = occurredAt,
        .matchedSubsystem = std::string(subsystem),
        .severity = severity,
        .snippet = std::move(snippet),
    };
}

std::string lowerExtension(const std::filesystem::path& path) {
    const auto extension = path.extension().string();
    return host::lowercased(extension.empty() ? extension : extension.substr(1));
}

// A report cut at the read limit may end inside a multi-byte character; that tail is dropped so
// the rest still decodes.
std::size_t withoutCutCharacter(const std::vector<std::uint8_t>& bytes) {
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= std::min<std::size_t>(4, size); ++back) {
        const std::uint8_t byte = bytes[size - back];
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

// The text the scanner looks at: at most the read limit of the report, none when it cannot be read, is
// empty or is not UTF-8 (plain ASCII is UTF-8 too).
std::optional<std::string> readReportText(const host::DiagnosticReportEntry& entry) {
    auto bytes = host::readDiagnosticReport(entry, kReadLimit);
    if (!bytes || bytes->empty()) return std::nullopt;
    if (bytes->size() == kReadLimit) bytes->resize(withoutCutCharacter(*bytes));
    if (!vyra::isValidUtf8(*bytes)) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::string joinedPaths(const std::vector<std::filesystem::path>& folders) {
    std::string joined;
    for (const auto& folder : folders) joined += (joined.empty() ? "" : ", ") + folder.string();
    return joined;
}

// The folders this user may not list, and the pstore folders with nothing mounted on them.
std::pair<std::vector<std::filesystem::path>, std::vector<std::filesystem::path>> closedAndUnmounted(
    const std::vector<std::filesystem::path>& folders) {
    std::pair<std::vector<std::filesystem::path>, std::vector<std::filesystem::path>> split;
    for (const auto& folder : folders) {
        (host::isUnmountedPstore(folder) ? split.second : split.first).push_back(folder);
    }
    return split;
}

}  // namespace

StoragePanicForensicsScanner::StoragePanicForensicsScanner(host::LinuxRoot root) : root_(std::move(root)) {}

std::vector<StoragePanicEvent> StoragePanicForensicsScanner::scanRecentStoragePanics(
    const std::optional<std::vector<std::filesystem::path>>& directories, std::int64_t withinDays,
    std::int64_t maxResults) const {
    const auto folders = directories ? *directories : host::diagnosticReportFolders(root_);
    const auto days = std::clamp<std::int64_t>(withinDays, 1, kMaxDays);
    const auto cutoff = std::chrono::system_clock::now() - std::chrono::seconds(days * 86'400);

    std::vector<StoragePanicEvent> events;
    for (const auto& folder : folders) {
        const auto entries = host::listDiagnosticReportFolder(folder, root_);
        if (!entries) continue;
        for (const auto& entry : *entries) {
            const auto name = entry.path.filename().string();
            const auto lowerName = host::lowercased(name);
            const auto extension = lowerExtension(entry.path);
            if (isResourceReport(lowerName) || extension == "spin") continue;
            const bool reportName =
                extension == "panic" || extension == "ips" || extension == "diag" || contains(lowerName, "panic");
            if (!reportName && !entry.isKernelCrashRecord) continue;
            if (!entry.isRegularFile) continue;
            const auto date = entry.modifiedAt.value_or(std::chrono::system_clock::time_point::min());
            if (date < cutoff) continue;
            const auto text = readReportText(entry);
            if (!text) continue;
            if (auto event = classifyDiagnosticReportText(name, entry.path.string(), date, *text,
                                                          entry.isKernelCrashRecord)) {
                events.push_back(std::move(*event));
            }
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.occurredAt > b.occurredAt; });
    events.resize(std::min(events.size(), static_cast<std::size_t>(std::max<std::int64_t>(maxResults, 0))));
    return events;
}

std::vector<std::filesystem::path> StoragePanicForensicsScanner::unreadableFolders(
    const std::optional<std::vector<std::filesystem::path>>& directories) const {
    auto folders = directories ? *directories : host::diagnosticReportFolders(root_);
    std::erase_if(folders, [&](const std::filesystem::path& folder) {
        return !host::isFolderClosedToUser(folder) && (host::isSimulatedMachine() || !host::isUnmountedPstore(folder));
    });
    return folders;
}

bool StoragePanicForensicsScanner::readsAnyFolder(
    const std::optional<std::vector<std::filesystem::path>>& directories) const {
    const auto folders = directories ? *directories : host::diagnosticReportFolders(root_);
    const auto unread = unreadableFolders(directories);
    return std::any_of(folders.begin(), folders.end(), [&](const std::filesystem::path& folder) {
        return std::find(unread.begin(), unread.end(), folder) == unread.end() &&
               host::listDiagnosticReportFolder(folder, root_).has_value();
    });
}

PanicFoldersRead StoragePanicForensicsScanner::foldersRead(const std::vector<std::filesystem::path>& unreadFolders,
                                                          bool anyFolderRead) {
    if (!anyFolderRead) return PanicFoldersRead::none;
    return unreadFolders.empty() ? PanicFoldersRead::every : PanicFoldersRead::some;
}

std::string StoragePanicForensicsScanner::panicsNotReadEN(const std::vector<std::filesystem::path>& unreadFolders,
                                                          bool anyFolderRead) {
    const auto why = foldersNotReadEN(unreadFolders);
    if (anyFolderRead) return why;
    return why.empty() ? "No panic report folder was found." : why + " No other panic report folder was found.";
}

std::string StoragePanicForensicsScanner::panicsNotReadTR(const std::vector<std::filesystem::path>& unreadFolders,
                                                          bool anyFolderRead) {
    const auto why = foldersNotReadTR(unreadFolders);
    if (anyFolderRead) return why;
    return why.empty() ? "Panic raporu klasörü bulunamadı." : why + " Başka panic raporu klasörü bulunamadı.";
}

std::string StoragePanicForensicsScanner::foldersNotReadEN(const std::vector<std::filesystem::path>& folders) {
    const auto [closed, unmounted] = closedAndUnmounted(folders);
    std::vector<std::string> parts;
    if (!closed.empty()) parts.push_back(fmt::format("Panic reports not read in {}: listing needs root.", joinedPaths(closed)));
    if (!unmounted.empty()) {
        parts.push_back(fmt::format("Crash records not read: no pstore file system is mounted on {}, so the kernel "
                                    "could keep none there.",
                                    joinedPaths(unmounted)));
    }
    return fmt::format("{}", fmt::join(parts, " "));
}

std::string StoragePanicForensicsScanner::foldersNotReadTR(const std::vector<std::filesystem::path>& folders) {
    const auto [closed, unmounted] = closedAndUnmounted(folders);
    std::vector<std::string> parts;
    if (!closed.empty()) {
        parts.push_back(fmt::format("{} içindeki panic raporları okunamadı: listelemek için root gerekir.",
                                    joinedPaths(closed)));
    }
    if (!unmounted.empty()) {
        parts.push_back(fmt::format("Çökme kayıtları okunamadı: {} üzerine pstore dosya sistemi bağlı değil, çekirdek "
                                    "oraya kayıt bırakamazdı.",
                                    joinedPaths(unmounted)));
    }
    return fmt::format("{}", fmt::join(parts, " "));
}

std::optional<StoragePanicEvent> StoragePanicForensicsScanner::classifyDiagnosticReportText(
    const std::string& fileName, const std::string& filePath, std::chrono::system_clock::time_point occurredAt,
    std::string_view content, bool isKernelCrashRecord) {
    const auto lowerName = host::lowercased(fileName);
    if (isResourceReport(lowerName) || lowerName.ends_with(".spin")) return std::nullopt;

    const auto lowerText = host::lowercased(content);
    const bool isPanic = isKernelCrashRecord || contains(lowerName, "panic") ||
                         std::any_of(kPanicMarkers.begin(), kPanicMarkers.end(),
                                     [&](std::string_view marker) { return contains(lowerText, marker); });

    // A Linux crash record is the kernel's log, process names and all: only the storage stack's own lines count.
    if (isKernelCrashRecord) {
        const auto message = kernelCrashStorageMessage(content);
        if (!message) return std::nullopt;
        return event(fileName, filePath, occurredAt, subsystemOf(message->layer), SmartAttributeSeverity::critical,
                     host::prefixCharacters(host::trimmingWhitespaceAndNewlines(message->line), kSnippetCharacters));
    }
    std::optional<std::string_view> keyword = firstKeyword(kNVMeFailures, lowerText);
    std::string_view subsystem = kNVMe;
    const auto severity = isPanic ? SmartAttributeSeverity::critical : SmartAttributeSeverity::warning;
    if (!keyword) {
        if (!isPanic) return std::nullopt;
        for (const auto& table : kPanicDrivers) {
            keyword = firstKeyword(table, lowerText);
            if (keyword) {
                subsystem = table.subsystem;
                break;
            }
        }
        if (!keyword) return std::nullopt;
    }
    return event(fileName, filePath, occurredAt, subsystem, severity, extractSnippet(*keyword, content));
}

std::string StoragePanicForensicsScanner::extractSnippet(std::string_view keyword, std::string_view text) {
    const auto lines = host::splitAtLineBreaks(text);
    for (const auto line : lines) {
        if (contains(host::lowercased(line), keyword)) {
            return host::prefixCharacters(host::trimmingWhitespaceAndNewlines(line), kSnippetCharacters);
        }
    }
    // Only case mappings that change a text's length can hide the keyword from every single line.
    return host::prefixCharacters(host::trimmingWhitespaceAndNewlines(lines.front()), kFallbackSnippetCharacters);
}

}  // namespace drevon
