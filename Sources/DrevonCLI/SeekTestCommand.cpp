// drevon seek-test <path>: random reads of 4 KiB to 1 MiB across the files under the target, with their
// latencies, IOPS and throughput per read size. Writes nothing.

#include <fmt/printf.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCLI/TestEngineRun.hpp"
#include "DrevonCore/Engine/RandomSeekProfiler.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/BootDisk.hpp"

namespace drevon::cli {
namespace {

SeekDiskKind seekDiskKindOf(host::BlockTransport transport) {
    switch (transport) {
        case host::BlockTransport::usb: return SeekDiskKind::usb;
        case host::BlockTransport::nvme: return SeekDiskKind::nvme;
        case host::BlockTransport::sata: return SeekDiskKind::sata;
        case host::BlockTransport::virtio:
        case host::BlockTransport::xen: return SeekDiskKind::virtualDisk;
        case host::BlockTransport::loop: return SeekDiskKind::diskImage;
        case host::BlockTransport::mmc:
        case host::BlockTransport::scsi:
        case host::BlockTransport::unknown: break;
    }
    return SeekDiskKind::unknown;
}

// The kind of the disk the target's file system lies on, read from the host. Unknown on a simulated machine (it
// records no mounts for files of this machine), for a file system on no disk (tmpfs, a network share) and for
// one spread over disks of different kinds.
SeekDiskKind diskKindBeneath(const std::string& target) {
    if (host::isSimulatedMachine()) return SeekDiskKind::unknown;
    std::error_code error;
    const auto resolved = std::filesystem::canonical(target, error);
    if (error) return SeekDiskKind::unknown;
    const host::LinuxRoot root;
    const auto mounts = host::readMountInfo(root);
    const auto* mount = host::findMountContaining(mounts, resolved.string());
    if (mount == nullptr) return SeekDiskKind::unknown;
    const auto scan = host::scanSysBlock(root);
    std::optional<SeekDiskKind> kind;
    for (const auto* disk : host::disksOfMount(scan, *mount)) {
        const auto next = seekDiskKindOf(disk->transport);
        if (kind && *kind != next) return SeekDiskKind::unknown;
        kind = next;
    }
    return kind.value_or(SeekDiskKind::unknown);
}

}  // namespace

void DrevonCLI::runSeekTest(const CommandArguments& args) {
    const auto target = args.target();
    if (!target) exitWithUsage("Usage: drevon seek-test <folder-or-mount-or-file>");
    const auto result = runTestEngine("Random seek profile error: ", [&] {
        return RandomSeekProfiler().runSeekProfile(*target, targetDisplayName(*target), 40, cancelOnInterruption(),
                                                   {});
    });
    printLine(fmt::sprintf("Read-Only Random Access & Seek-Time Profile: %s (%.2fs)", result.targetName,
                           result.elapsedSeconds));
    printLine("  Verdict: " + result.verdictEN(diskKindBeneath(*target)));
    for (const auto& tier : result.tiers) {
        printLine(fmt::sprintf("    • %s  avg %6.2f ms | P95 %6.2f ms | P99 %6.2f ms | %7.0f IOPS | %6.1f MB/s",
                               fittedTo(tier.blockSizeLabel, 7), tier.avgMs, tier.p95Ms, tier.p99Ms, tier.iops,
                               tier.throughputMBps));
    }
    if (result.readErrors > 0) exitWithStatus(1);
}

}  // namespace drevon::cli
