// drevon scan <path> [--mode …] [--start 0] [--end 100] [--csv-out f.csv] [--mapfile-out f.map]: the
// surface latency scan of a raw device or of a volume's files, with its CSV map and ddrescue mapfile
// written where asked. A scan run here is not added to the scan history.

#include <fmt/format.h>
#include <fmt/printf.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "DrevonCLI/CommandArguments.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCLI/ExportFile.hpp"
#include "DrevonCLI/TestEngineRun.hpp"
#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon::cli {
namespace {

constexpr int kGridCells = 256;
constexpr const char* kErrorPrefix = "Surface scan error: ";
constexpr const char* kUsage =
    "Usage: drevon scan <path-or-dev-rdisk> [--mode quick|full|random|files] [--start 0] [--end 100] "
    "[--csv-out file.csv]";

struct ExportPaths {
    std::optional<std::string> csv;
    std::optional<std::string> mapfile;
};

// What the scan reads: a folder or image file as it is; a disk or partition named by its alias, its device
// name or a /dev path (surrounding spaces trimmed) through its /dev/diskN node, so the boot disk's guard sees
// the disk whatever name it was given.
std::string scanSource(const std::string& typed) {
    std::error_code unreadable;
    const auto status = std::filesystem::status(typed, unreadable);
    if (!unreadable && std::filesystem::exists(status) && !std::filesystem::is_block_file(status)) return typed;
    const auto trimmed = host::trimmingWhitespaceAndNewlines(typed);
    if (trimmed.starts_with("/dev/") && host::matchesDiskIdentifierPattern(host::withoutDevicePrefix(trimmed))) {
        return trimmed;
    }
    const auto aliases = host::makeDiskAliases()->table();
    const auto identifier = normalizedDiskIdentifier(trimmed, aliases);
    if (host::matchesDiskIdentifierPattern(identifier) && aliases.nodeOf(identifier)) {
        return "/dev/" + identifier;
    }
    return typed;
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

SurfaceScanSummary scan(const CommandArguments& args, const std::string& target, SurfaceScanMode mode) {
    const SurfaceLatencyScanner scanner;
    const auto name = targetDisplayName(target);
    const auto shouldCancel = cancelOnInterruption();
    switch (mode) {
        case SurfaceScanMode::volumeFiles:
            return scanner.scanMountedVolumeFiles(target, name, 512, 2'097'152, {}, shouldCancel);
        case SurfaceScanMode::deepVolumeFiles:
            return scanner.scanDeepVolumeFiles(target, name, kGridCells, std::nullopt, {}, shouldCancel);
        default:
            return scanner.scanRawSource(target, name, mode, kGridCells, args.decimal("--start", 0),
                                         args.decimal("--end", 100), {"disk0"}, {}, shouldCancel);
    }
}

void printSummary(const SurfaceScanSummary& summary, SurfaceScanMode mode) {
    printLine(fmt::format("Surface Scan Complete: {} ({}, {}%–{}%)", summary.targetDisplayName, titleEN(mode),
                          static_cast<long long>(summary.rangeStartPercent),
                          static_cast<long long>(summary.rangeEndPercent)));
    printLine("  Verdict:  " + summary.surfaceVerdictEN());
    printLine(fmt::sprintf("  Latency:  min %.2f ms | avg %.2f ms | P95 %.2f ms | P99 %.2f ms | max %.2f ms",
                           summary.minLatencyMs, summary.avgLatencyMs, summary.p95LatencyMs, summary.p99LatencyMs,
                           summary.maxLatencyMs));
    printLine(fmt::sprintf("  Speed:    avg %.1f MB/s | scanned %s in %.2fs", summary.avgThroughputMBps,
                           formatBytes(summary.scannedBytes), summary.elapsedSeconds));
    printLine(fmt::format("  Blocks:   <5ms={} | 5-20ms={} | 20-100ms={} | 100-500ms={} | >500ms={} | BAD={}",
                          summary.excellentCount, summary.goodCount, summary.slowCount, summary.verySlowCount,
                          summary.criticalDelayCount, summary.badBlockCount));
    if (summary.unreadableFolderCount) {
        printLine(fmt::format("  Skipped:  {} unreadable folder(s); the files inside them were not read",
                              *summary.unreadableFolderCount));
    }
}

// The CSV first; a failed export ends the command before the next one.
void writeExports(const ExportPaths& paths, const SurfaceScanSummary& summary) {
    const auto write = [&](const std::string& path, const auto& render) {
        try {
            writeExportFile(path, render());
        } catch (const std::exception& error) {
            exitWithError(kErrorPrefix, error.what());
        }
    };
    if (paths.csv) {
        write(*paths.csv, [&] { return SurfaceLatencyScanner::exportCSV(summary, false); });
        printLine("  CSV Map:  exported to " + *paths.csv);
    }
    if (paths.mapfile) {
        write(*paths.mapfile, [&] { return SurfaceLatencyScanner::exportDDRescueMapfile(summary); });
        printLine("  Mapfile:  exported ddrescue mapfile to " + *paths.mapfile);
    }
}

}  // namespace

void DrevonCLI::runSurfaceScan(const CommandArguments& args) {
    const auto typed = args.target();
    if (!typed) exitWithUsage(kUsage);
    const auto target = std::optional(scanSource(*typed));
    const ExportPaths exports{exportPathOption(args, "--csv-out", kUsage), exportPathOption(args, "--mapfile-out", kUsage)};
    const auto mode = chosenMode(args, *target);
    const auto summary = runTestEngine(kErrorPrefix, [&] { return scan(args, *target, mode); });
    printSummary(summary, mode);
    writeExports(exports, summary);
}

}  // namespace drevon::cli
