// drevon scan <path> [--mode …] [--start 0] [--end 100] [--csv-out f.csv] [--mapfile-out f.map]: the
// surface latency scan of a raw device or of a volume's files, with its CSV map and ddrescue mapfile
// written where asked. A scan run here is not added to the scan history.

#include <fmt/format.h>
#include <fmt/printf.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "DrevonCLI/CommandArguments.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCLI/ExportFile.hpp"
#include "DrevonCLI/ScanProgressLine.hpp"
#include "DrevonCLI/TestEngineRun.hpp"
#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCore/Engine/SurfaceScanError.hpp"
#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"
#include "HostPlatform/Registry/IORegistry.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon::cli {
namespace {

constexpr int kGridCells = 256;
constexpr const char* kErrorPrefix = "Surface scan error: ";
constexpr const char* kUsage =
    "Usage: drevon scan <path|diskID> [--mode quick|deep|full|reverse|butterfly|random|files] [--start 0] "
    "[--end 100] [--csv-out file.csv] [--mapfile-out file.map]";

struct ExportPaths {
    std::optional<std::string> csv;
    std::optional<std::string> mapfile;
};

// What the scan reads: `path`, or only `window` of it for a partition the kernel made no device of (an
// image attached without partition scanning), read through its disk with the disk's rights.
struct ScanSource {
    std::string path;
    std::optional<SurfaceByteRange> window;
    std::string partition;  // the partition's alias when read through its disk
    bool isDevice = false;  // a disk or partition, not a folder or file
};

// The byte range the disk's partition table gives a partition, as the registry lists it.
std::optional<SurfaceByteRange> tablePartitionRange(const std::string& identifier) {
    const auto registry = host::readIORegistry();
    const auto entry = registry.matchingBSDName(identifier);
    if (!entry) return std::nullopt;
    const auto* base = registry.property(*entry, "Base");
    const auto* size = registry.property(*entry, "Size");
    if (base == nullptr || size == nullptr || base->integer() == nullptr || size->integer() == nullptr ||
        *base->integer() < 0 || *size->integer() <= 0) {
        return std::nullopt;
    }
    return SurfaceByteRange{static_cast<std::uint64_t>(*base->integer()), static_cast<std::uint64_t>(*size->integer())};
}

// A folder or image file as it is; a disk or partition named by its alias, its device name or a /dev path
// (surrounding spaces trimmed) through its /dev/diskN node, so the boot disk's guard sees the disk whatever
// name it was given.
ScanSource scanSource(const std::string& typed) {
    std::error_code unreadable;
    const auto status = std::filesystem::status(typed, unreadable);
    if (!unreadable && std::filesystem::exists(status) && !std::filesystem::is_block_file(status)) return ScanSource{typed, std::nullopt, {}};
    const auto trimmed = host::trimmingWhitespaceAndNewlines(typed);
    const auto aliases = host::makeDiskAliases()->table();
    if (trimmed.starts_with("/dev/") && host::matchesDiskIdentifierPattern(host::withoutDevicePrefix(trimmed)) &&
        aliases.nodeOf(trimmed)) {
        return ScanSource{trimmed, std::nullopt, {}, true};
    }
    const auto identifier = normalizedDiskIdentifier(trimmed, aliases);
    if (!host::matchesDiskIdentifierPattern(identifier)) {
        // A device name of no disk here ("sdz") is no file either.
        if (host::isDiskKernelName(host::withoutDevicePrefix(identifier))) exitWithUnknownDisk(identifier);
        return ScanSource{typed, std::nullopt, {}};
    }
    if (aliases.nodeOf(identifier)) return ScanSource{"/dev/" + identifier, std::nullopt, {}, true};
    const auto name = host::parseDiskAlias(identifier);
    if (name && name->partition) {
        const auto disk = host::DiskAliasName{name->disk, std::nullopt}.text();
        if (aliases.nodeOf(disk)) {
            if (const auto range = tablePartitionRange(identifier)) {
                return ScanSource{"/dev/" + disk, range, identifier, true};
            }
        }
    }
    exitWithUnknownDisk(identifier);
}

// Whether two paths name one file: the same file where one stands, else the same place for the file to come.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    if (std::filesystem::exists(a, error) && std::filesystem::exists(b, error)) {
        return std::filesystem::equivalent(a, b, error);
    }
    return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error) && !error;
}

// A regular file written by an export replaces what stands there: never the image being scanned, nor the other
// export of the run (a device or FIFO written in place may take both).
void refuseOverwrites(const ScanSource& source, const ExportPaths& exports) {
    const auto replaced = [](const std::string& path) {
        std::error_code error;
        const auto status = std::filesystem::status(path, error);
        return !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
    };
    for (const auto& path : {exports.csv, exports.mapfile}) {
        if (path && !source.isDevice && replaced(*path) && sameFile(*path, source.path)) {
            exitWithError(kErrorPrefix, fmt::format("{} is what the scan reads: an export would replace it.", *path));
        }
    }
    if (exports.csv && exports.mapfile && replaced(*exports.csv) && sameFile(*exports.csv, *exports.mapfile)) {
        exitWithError(kErrorPrefix, fmt::format("--csv-out and --mapfile-out both name {}: one export would replace "
                                                "the other.",
                                                *exports.csv));
    }
}

// A disk's node with its alias, from any /dev form of it: the raw node's "r" is no part of the alias.
std::string shownDevice(const std::string& path) {
    auto name = host::withoutDevicePrefix(path);
    if (name.starts_with("rdisk")) name.remove_prefix(1);
    return host::shownDevicePath(name);
}

// Without a mode, a folder has its files scanned and anything else its raw zones.
SurfaceScanMode chosenMode(const CommandArguments& args, const std::string& target) {
    const auto value = args.value("--mode");
    if (!value) {
        // A target that cannot be looked up is no folder; the raw scan then says why it cannot be opened.
        std::error_code unreadable;
        return std::filesystem::is_directory(target, unreadable) ? SurfaceScanMode::volumeFiles
                                                                 : SurfaceScanMode::quickZones;
    }
    const auto mode = host::lowercased(*value);
    if (mode == "files") return SurfaceScanMode::volumeFiles;
    if (mode == "random") return SurfaceScanMode::randomSeek;
    if (mode == "butterfly") return SurfaceScanMode::butterflySeek;
    if (mode == "deep") return SurfaceScanMode::deepVolumeFiles;
    if (mode == "full") return SurfaceScanMode::fullLinear;
    if (mode == "reverse") return SurfaceScanMode::reverseLinear;
    return SurfaceScanMode::quickZones;
}

SurfaceScanSummary scan(const CommandArguments& args, const ScanSource& source, SurfaceScanMode mode) {
    const SurfaceLatencyScanner scanner;
    const auto shouldCancel = cancelOnInterruption();
    ScanProgressLine progress;
    const auto onProgress = progress.handler();
    const double start = args.decimal("--start", 0);
    const double end = args.decimal("--end", 100);
    // A device is named by its node with its alias, as everywhere; a partition the kernel made no node of by its
    // alias (its exports name the disk's node beside it); a folder or image by its last component.
    const auto name = !source.partition.empty() ? source.partition
                      : source.isDevice         ? shownDevice(source.path)
                                                : targetDisplayName(source.path);
    if (source.window && !isFileBased(mode)) {
        return scanner.scanRawSourceWindow(source.path, *source.window, name, mode, kGridCells, start, end,
                                           {"disk0"}, {}, shouldCancel, onProgress);
    }
    switch (mode) {
        case SurfaceScanMode::volumeFiles:
            return scanner.scanMountedVolumeFiles(source.path, name, 512, 2'097'152, {}, shouldCancel, onProgress);
        case SurfaceScanMode::deepVolumeFiles:
            return scanner.scanDeepVolumeFiles(source.path, name, kGridCells, std::nullopt, {}, shouldCancel,
                                               onProgress);
        default:
            return scanner.scanRawSource(source.path, name, mode, kGridCells, start, end, {"disk0"}, {}, shouldCancel,
                                         onProgress);
    }
}

// A partition read through its disk: the exports' offsets and sectors are the disk's.
void printWindow(const ScanSource& source, SurfaceScanMode mode) {
    if (!source.window || isFileBased(mode)) return;
    printLine(fmt::format("  Source:   {} bytes {}–{} (the kernel made no device of {}): the exports name the disk's "
                          "sectors",
                          host::shownDevicePath(source.path), source.window->offset, source.window->end() - 1, source.partition));
}

void printSummary(const SurfaceScanSummary& summary, SurfaceScanMode mode) {
    printLine(fmt::format("Surface Scan {}: {} ({}, {}%–{}%)", summary.wasCancelled ? "Stopped" : "Complete",
                          summary.targetDisplayName, titleEN(mode), static_cast<long long>(summary.rangeStartPercent),
                          static_cast<long long>(summary.rangeEndPercent)));
    if (summary.wasCancelled) {
        printLine(fmt::format("  Stopped:  interrupted after {}: the rest of the range was not read",
                              formatBytes(summary.scannedBytes)));
    }
    printLine("  Verdict:  " + summary.surfaceVerdictEN());
    printLine(fmt::sprintf("  Latency:  min %.2f ms | avg %.2f ms | P95 %.2f ms | P99 %.2f ms | max %.2f ms",
                           summary.minLatencyMs, summary.avgLatencyMs, summary.p95LatencyMs, summary.p99LatencyMs,
                           summary.maxLatencyMs));
    printLine(fmt::sprintf("  Speed:    avg %.1f MB/s | scanned %s in %.2fs", summary.avgThroughputMBps,
                           formatBytes(summary.scannedBytes), summary.elapsedSeconds));
    printLine(fmt::format("  Blocks:   <5ms={} | 5-20ms={} | 20-100ms={} | 100-500ms={} | >500ms={} | BAD={}",
                          summary.excellentCount, summary.goodCount, summary.slowCount, summary.verySlowCount,
                          summary.criticalDelayCount, summary.badBlockCount));
    if (isFileBased(mode)) {
        std::set<std::string> failedFiles;
        for (const auto& block : summary.problematicBlocks) {
            if (block.unreadableRanges && block.filePath) failedFiles.insert(*block.filePath);
        }
        if (!failedFiles.empty()) {
            printLine(fmt::format("  Unread:   {} file(s) past the first read that failed in each: a file is read no "
                                  "further",
                                  failedFiles.size()));
        }
    }
    if (summary.unreadableFolderCount) {
        printLine(fmt::format("  Skipped:  {} unreadable folder(s); the files inside them were not read",
                              *summary.unreadableFolderCount));
    }
}

// Every export asked for is written, one that fails after the others too, so a rescue keeps its map whatever
// became of the CSV. Returns whether all of them were.
bool writeExports(const ExportPaths& paths, const SurfaceScanSummary& summary) {
    bool allWritten = true;
    const auto write = [&](const std::optional<std::string>& path, const auto& render, std::string_view done) {
        if (!path) return;
        try {
            writeExportFile(*path, render());
            printLine(fmt::format("{}{}", done, *path));
        } catch (const std::exception& error) {
            printErrorLine(fmt::format("{}{}", kErrorPrefix, error.what()));
            allWritten = false;
        }
    };
    write(paths.csv, [&] { return SurfaceLatencyScanner::exportCSV(summary, false); }, "  CSV Map:  exported to ");
    write(paths.mapfile, [&] { return SurfaceLatencyScanner::exportDDRescueMapfile(summary); },
          "  Mapfile:  exported ddrescue mapfile to ");
    return allWritten;
}

}  // namespace

void DrevonCLI::runSurfaceScan(const CommandArguments& args) {
    const auto typed = args.target();
    if (!typed) exitWithUsage(kUsage);
    const auto source = scanSource(*typed);
    // Every path is looked at before a byte is read: a mistyped one must not cost a whole scan.
    const ExportPaths exports{exportPathOption(args, "--csv-out", kUsage, kErrorPrefix),
                              exportPathOption(args, "--mapfile-out", kUsage, kErrorPrefix)};
    refuseOverwrites(source, exports);
    const auto mode = chosenMode(args, source.path);
    // The file modes read a folder's files; a device has none to read until one of its volumes is mounted.
    if (isFileBased(mode) && source.isDevice) {
        const auto device = host::shownDevicePath(source.partition.empty() ? source.path : source.partition);
        exitWithError(kErrorPrefix, fmt::format("the files and deep modes read the files of a folder, and {} is a "
                                                "device: give the folder where one of its volumes is mounted, or "
                                                "leave out --mode to read the device itself.",
                                                device));
    }
    if (isFileBased(mode) && exports.mapfile) {
        exitWithError(kErrorPrefix, SurfaceScanError::mapNeedsRawScan(source.path).what());
    }
    // The exports are written inside the run, so an interruption still leaves what was read so far in them
    // (a mapfile whose unread part is '?', as ddrescue keeps its own) before the command ends with 128 + signal.
    const bool exported = runTestEngine(kErrorPrefix, [&] {
        const auto summary = scan(args, source, mode);
        printSummary(summary, mode);
        printWindow(source, mode);
        return writeExports(exports, summary);
    });
    if (!exported) exitWithStatus(1);
}

}  // namespace drevon::cli
