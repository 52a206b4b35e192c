// drevon verify <diskID|mountPath>: the read-only file-system check of a volume or disk. The target
// must name a known disk, partition or mounted volume before anything runs.

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "DrevonCLI/CommandArguments.hpp"
#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/DriveInspection.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCore/Engine/VolumeIntegrityEngine.hpp"
#include "FerrowCore/Engine/DiskUtilityTool.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon::cli {
namespace {

constexpr const char* kUsage = "Usage: drevon verify <disk-id-or-mount-path>";

// Whatever the disk utility can describe it can verify: every name it lists for a disk, partition or
// image, not only the drives a health inspection reports.
bool namesKnownDiskOrPartition(const std::string& target) {
    const auto tool = ferrow::DiskUtilityTool::system();
    if (!tool->isAvailable()) return false;
    try {
        return tool->run({"info", "-plist", target}).exitCode == 0;
    } catch (const std::exception&) {
        return false;
    }
}

// The last line of `text` that is not blank, trimmed.
std::optional<std::string> lastLine(std::string_view text) {
    const auto trimmed = host::trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) return std::nullopt;
    const auto lineStart = trimmed.find_last_of("\r\n");
    if (lineStart == std::string::npos) return trimmed;
    return host::trimmingWhitespaceAndNewlines(std::string_view(trimmed).substr(lineStart + 1));
}

// `text` with the disk's node ("/dev/loop17") named as `shown` names it, its alias beside it ("/dev/loop17
// (disk17)"); a longer node's name ("/dev/loop170") and one already shown so are left as they are.
std::string withAliasShown(std::string text, const std::string& shown) {
    const auto node = shown.substr(0, shown.find(" ("));
    if (node == shown) return text;
    for (auto at = text.find(node); at != std::string::npos; at = text.find(node, at + 1)) {
        const auto after = text.substr(at + node.size(), 2);
        if (after.empty() || (!std::isalnum(static_cast<unsigned char>(after[0])) && after != " (")) {
            text.replace(at, node.size(), shown);
            at += shown.size() - 1;
        }
    }
    return text;
}

}  // namespace

void DrevonCLI::runVerify(const CommandArguments& args) {
    // Spaces around the target are no part of its name; a folder path may be relative or end in "/".
    const auto first = args.first();
    const auto target = first ? std::optional(volumeTarget(*first)) : std::nullopt;
    // The target goes to the system's checker: one that reads as an option never gets there.
    if (!target || target->empty() || target->starts_with("-")) exitWithUsage(kUsage);
    const bool known = namesDisk(*target) ? namesKnownDiskOrPartition(*target) : isMountPoint(*target);
    if (!known) exitWithUnknownTarget("Volume verification error: ", *target);

    // A disk is named by its node with its alias beside it; a mount point as it was typed.
    const auto shown = namesDisk(*target) ? host::shownDevicePath(normalizedDiskIdentifier(*target)) : *target;
    const auto report = VolumeIntegrityEngine().verifyVolume(*target, shown);
    const char* verdict = report.passed ? "PASSED" : report.wasNotChecked() ? "NOT CHECKED" : "FAILED";
    // Why it was not checked names the disk as every answer about it does; a command to run keeps the node alone.
    const auto summary = report.wasNotChecked() ? withAliasShown(report.summaryEN, shown) : report.summaryEN;
    printLine("Volume Verification [" + std::string(verdict) + "]: " + summary);
    for (const auto& issue : report.detectedIssues) printLine("  ⚠ " + issue);
    // A check that found nothing but failed stopped early: the last line of its log says why.
    if (!report.passed && !report.wasNotChecked() && report.detectedIssues.empty()) {
        if (const auto why = lastLine(report.rawOutput)) printLine("  ⚠ " + *why);
    }
    if (!report.passed) exitWithStatus(1);
}

}  // namespace drevon::cli
