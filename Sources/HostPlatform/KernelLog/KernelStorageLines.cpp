#include "HostPlatform/KernelLog/KernelStorageLines.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "HostPlatform/Regex.hpp"

namespace host {
namespace {

struct Form {
    KernelStorageLineKind kind;
    // The literal texts a message of the form can begin with (any, when there are none), and one it holds: most
    // kernel lines fail these tests, which spare them the expression.
    std::vector<std::string_view> starts;
    std::string_view holds;
    Regex shape;  // anchored at the message's start; group 1 is the device field

    bool mayMatch(std::string_view message) const {
        const auto beginsIt = [&](std::string_view start) { return message.starts_with(start); };
        const bool begins = starts.empty() || std::any_of(starts.begin(), starts.end(), beginsIt);
        return begins && message.find(holds) != std::string_view::npos;
    }
};

const std::vector<Form>& forms() {
    static const std::vector<Form> all = [] {
        // A kernel device name: sdb, sdb1, nvme0n1p2, vda, mmcblk0, loop3, dm-0, md127, cciss!c0d0. It begins
        // with a letter, so a bracketed process id is never one.
        const std::string device = "([A-Za-z][A-Za-z0-9_.!-]*)";

        // The words the block layer puts before " error" for a failed request's status, in every kernel version.
        const std::string blockStatus =
            "(?:I/O|critical medium|critical target|critical nexus|critical space allocation|recoverable transport|"
            "timeout|protection|operation not supported|device offline|kernel resource|device resource|"
            "reservation conflict|nonblocking retry|dm internal retry|open zones exceeded|active zones exceeded|"
            "duration limit exceeded)";

        std::vector<Form> list;
        list.push_back({KernelStorageLineKind::failedRequest,
                        {"blk_update_request: ", "print_req_error: ", "end_request: ", "I/O ", "critical ",
                         "recoverable ", "timeout ", "protection ", "operation ", "device ", "kernel ", "reservation ",
                         "nonblocking ", "dm ", "open ", "active ", "duration "},
                        " error, dev ",
                        Regex("^(?:(?:blk_update_request|print_req_error|end_request): )?" + blockStatus +
                              " error, dev " + device + ", sector [0-9]+")});
        list.push_back({KernelStorageLineKind::failedBlock,
                        {"Buffer I/O error on dev"},
                        {},
                        Regex("^Buffer I/O error on dev(?:ice)? " + device + ", logical block [0-9]+")});
        list.push_back({KernelStorageLineKind::capacityChange,
                        {},
                        ": detected capacity change from ",
                        Regex("^" + device + ": detected capacity change from [0-9]+ to [0-9]+")});
        list.push_back({KernelStorageLineKind::scsiDisk,
                        {"sd ", "sr "},
                        {},
                        Regex("^s[dr] [0-9]+:[0-9]+:[0-9]+:[0-9]+: \\[" + device + "\\] ")});
        list.push_back({KernelStorageLineKind::virtioDisk,
                        {"virtio_blk virtio"},
                        {},
                        Regex("^virtio_blk virtio[0-9]+: \\[" + device + "\\] ")});
        list.push_back({KernelStorageLineKind::ataPort,
                        {"ata"},
                        {},
                        Regex("^(ata[0-9]+(?:\\.[0-9]+)?): (?:exception Emask |failed command: |status: \\{ |"
                              "error: \\{ |cmd [0-9a-f]{2}/|SError: \\{ |irq_stat 0x|hard resetting link|"
                              "COMRESET failed|limiting SATA link speed|EH complete)")});
        list.push_back({KernelStorageLineKind::nvmeNamespace,
                        {"nvme"},
                        " @ LBA ",
                        Regex("^(nvme[0-9]+n[0-9]+): [A-Za-z][A-Za-z ]*\\(0x[0-9a-f]+\\) @ LBA [0-9]+, [0-9]+ "
                              "blocks, ")});
        list.push_back({KernelStorageLineKind::nvmeController,
                        {"nvme nvme"},
                        {},
                        Regex("^nvme (nvme[0-9]+): (?:I/O (?:tag )?[0-9]+ |Abort status: |controller is down|"
                              "Device not ready|resetting controller)")});
        list.push_back({KernelStorageLineKind::memoryCard,
                        {"mmcblk"},
                        ": error -",
                        Regex("^(mmcblk[0-9]+): error -[0-9]+ ")});
        return list;
    }();
    return all;
}

}  // namespace

std::optional<KernelStorageLine> kernelStorageLine(std::string_view message) {
    for (const auto& form : forms()) {
        if (!form.mayMatch(message)) continue;
        const auto match = form.shape.firstMatch(message);
        if (!match || match->ranges.size() < 2 || !match->ranges[1]) continue;
        return KernelStorageLine{form.kind, match->ranges[1]->location, match->ranges[1]->length};
    }
    return std::nullopt;
}

}  // namespace host
