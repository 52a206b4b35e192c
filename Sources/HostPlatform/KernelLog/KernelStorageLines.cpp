#include "HostPlatform/KernelLog/KernelStorageLines.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "HostPlatform/Regex.hpp"

namespace host {
namespace {

using Failure = KernelStorageFailure;

bool holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

struct Form {
    KernelStorageLineKind kind;
    // The literal texts a message of the form can begin with (any, when there are none), and one it holds: most
    // kernel lines fail these tests, which spare them the expression.
    std::vector<std::string_view> starts;
    std::string_view holds;
    // Anchored at the message's start and ending after the fields the form is graded by. Its groups: the device
    // field, then the alias the log tool put after it, then any the form needs.
    Regex shape;
    // What the matched fields (the shape's text, nothing after it) say went wrong.
    Failure (*failure)(std::string_view fields);

    bool mayMatch(std::string_view message) const {
        const auto beginsIt = [&](std::string_view start) { return message.starts_with(start); };
        const bool begins = starts.empty() || std::any_of(starts.begin(), starts.end(), beginsIt);
        return begins && host::holds(message, holds);
    }
};

Failure failedRequest(std::string_view fields) {
    // The block layer's status words: a failed read or write of the medium, else a transport, target or timeout.
    const bool medium = holds(fields, "I/O error, dev ") || holds(fields, "critical medium error, dev ");
    return medium ? Failure::medium : Failure::trouble;
}

Failure scsiDisk(std::string_view fields) {
    for (const std::string_view medium : {"Sense Key : Medium Error", "Sense Key : Hardware Error",
                                          "Add. Sense: Unrecovered read error"}) {
        if (holds(fields, medium)) return Failure::medium;
    }
    for (const std::string_view trouble :
         {"Sense Key : ", "Add. Sense: ", "FAILED Result: ", "CDB: ", "timing out command", "rejecting I/O"}) {
        if (holds(fields, trouble)) return Failure::trouble;
    }
    return Failure::none;  // an attach, a size, a cache mode
}

Failure ataPort(std::string_view fields) {
    if (fields.ends_with("EH complete")) return Failure::none;
    // The drive's error register with its uncorrectable bit, or the port's verdict on the command's result.
    const bool medium = (holds(fields, "error: { ") && (holds(fields, " UNC ") || holds(fields, "{ UNC"))) ||
                        holds(fields, " (media error)");
    return medium ? Failure::medium : Failure::trouble;
}

Failure nvmeNamespace(std::string_view fields) {
    const bool medium = holds(fields, ", Unrecovered Read Error (") || holds(fields, ", Write Fault (");
    return medium ? Failure::medium : Failure::trouble;
}

Failure alwaysMedium(std::string_view) { return Failure::medium; }
Failure alwaysTrouble(std::string_view) { return Failure::trouble; }
Failure never(std::string_view) { return Failure::none; }

const std::vector<Form>& forms() {
    static const std::vector<Form> all = [] {
        // A kernel device name: sdb, sdb1, nvme0n1p2, vda, mmcblk0, loop3, dm-0, md127, cciss!c0d0. It begins
        // with a letter, so a bracketed process id is never one. The log tool lists its alias right after it.
        const std::string device = "([A-Za-z][A-Za-z0-9_.!-]*)(?: \\((disk[0-9]+(?:s[0-9]+)*)\\))?";
        const std::string port = "(ata[0-9]+(?:\\.[0-9]+)?)()";
        const std::string hex2 = "[0-9a-f]{2}";
        // An ATA taskfile as libata prints it: "60/08:00:00:08:00/00:00:00:00:00/40".
        const std::string taskfile = hex2 + "/" + hex2 + "(?::" + hex2 + "){4}/" + hex2 + "(?::" + hex2 + "){4}/" +
                                     hex2;

        // The words the block layer puts before " error" for a failed request's status, in every kernel version.
        const std::string blockStatus =
            "(?:I/O|critical medium|critical target|critical nexus|critical space allocation|recoverable transport|"
            "timeout|protection|operation not supported|device offline|kernel resource|device resource|"
            "reservation conflict|nonblocking retry|dm internal retry|open zones exceeded|active zones exceeded|"
            "duration limit exceeded)";

        std::vector<Form> list;
        // The status comes before the device here: it is kept in a group that does not capture.
        list.push_back({KernelStorageLineKind::failedRequest,
                        {"blk_update_request: ", "print_req_error: ", "end_request: ", "I/O ", "critical ",
                         "recoverable ", "timeout ", "protection ", "operation ", "device ", "kernel ", "reservation ",
                         "nonblocking ", "dm ", "open ", "active ", "duration "},
                        " error, dev ",
                        Regex("^(?:(?:blk_update_request|print_req_error|end_request): )?" + blockStatus +
                              " error, dev " + device + ", sector [0-9]+"),
                        failedRequest});
        list.push_back({KernelStorageLineKind::failedBlock,
                        {"Buffer I/O error on dev"},
                        {},
                        Regex("^Buffer I/O error on dev(?:ice)? " + device + ", logical block [0-9]+"),
                        alwaysMedium});
        list.push_back({KernelStorageLineKind::capacityChange,
                        {},
                        ": detected capacity change from ",
                        Regex("^" + device + ": detected capacity change from [0-9]+ to [0-9]+"),
                        never});
        list.push_back({KernelStorageLineKind::scsiDisk,
                        {"sd ", "sr "},
                        {},
                        Regex("^s[dr] [0-9]+:[0-9]+:[0-9]+:[0-9]+: \\[" + device +
                              "\\] (?:tag#[0-9]+ )?(?:Sense Key : [A-Za-z ]+|Add\\. Sense: [A-Za-z ]+|"
                              "FAILED Result: |CDB: |timing out command|rejecting I/O)?"),
                        scsiDisk});
        list.push_back({KernelStorageLineKind::virtioDisk,
                        {"virtio_blk virtio"},
                        {},
                        Regex("^virtio_blk virtio[0-9]+: \\[" + device + "\\] "),
                        never});
        // Every field of each port line, to its end where the line ends there: a process's name of 15 bytes
        // holds the start of none of them.
        list.push_back({KernelStorageLineKind::ataPort,
                        {"ata"},
                        {},
                        Regex("^" + port +
                              ": (?:exception Emask 0x[0-9a-f]+ SAct 0x[0-9a-f]+ SErr 0x[0-9a-f]+ action 0x[0-9a-f]+|"
                              "failed command: [A-Z][A-Z0-9 ]*$|"
                              "(?:status|error|SError): \\{ [A-Za-z0-9 ]+ \\}$|"
                              "cmd " + taskfile + " tag [0-9]+(?:[^\\n]*\\n +res " + taskfile +
                              " Emask 0x[0-9a-f]+ \\([a-z ]+\\))?|"
                              "irq_stat 0x[0-9a-f]+|hard resetting link$|COMRESET failed \\(errno=-?[0-9]+\\)$|"
                              "limiting SATA link speed to [0-9.]+ Gbps$|EH complete$)"),
                        ataPort});
        list.push_back({KernelStorageLineKind::nvmeNamespace,
                        {"nvme"},
                        " @ LBA ",
                        Regex("^(nvme[0-9]+n[0-9]+)(?: \\((disk[0-9]+(?:s[0-9]+)*)\\))?: [A-Za-z][A-Za-z ]*"
                              "\\(0x[0-9a-f]+\\) @ LBA [0-9]+, [0-9]+ blocks, [A-Za-z][A-Za-z0-9 /-]*"
                              " \\(sct 0x[0-9a-f]+ / sc 0x[0-9a-f]+\\)"),
                        nvmeNamespace});
        list.push_back({KernelStorageLineKind::nvmeController,
                        {"nvme nvme"},
                        {},
                        Regex("^nvme (nvme[0-9]+)(): (?:I/O (?:tag )?[0-9]+ |Abort status: 0x[0-9a-f]+|"
                              "controller is down|Device not ready|resetting controller)"),
                        alwaysTrouble});
        list.push_back({KernelStorageLineKind::memoryCard,
                        {"mmcblk"},
                        ": error -",
                        Regex("^(mmcblk[0-9]+)(?: \\((disk[0-9]+(?:s[0-9]+)*)\\))?: error -[0-9]+ "),
                        alwaysTrouble});
        return list;
    }();
    return all;
}

}  // namespace

bool isProcessLine(std::string_view message) {
    // "name[pid]: segfault at …", "traps: name[pid] trap …", "name (pid): drop_caches …", "name invoked
    // oom-killer: …": the pid follows the name in brackets or parentheses, wherever the name ends.
    static const Regex processMark("\\[[0-9]+\\][: ]| \\([0-9]+\\): | invoked oom-killer: ");
    return processMark.test(message);
}

std::optional<KernelStorageLine> kernelStorageLine(std::string_view message) {
    if (isProcessLine(message)) return std::nullopt;
    for (const auto& form : forms()) {
        if (!form.mayMatch(message)) continue;
        const auto match = form.shape.firstMatch(message);
        if (!match || match->ranges.size() < 3 || !match->ranges[1]) continue;
        KernelStorageLine line{form.kind, match->ranges[1]->location, match->ranges[1]->length};
        if (const auto& alias = match->ranges[2]; alias && alias->length > 0) {
            line.aliasAt = alias->location;
            line.aliasLength = alias->length;
        }
        line.failure = form.failure(message.substr(0, match->ranges[0]->length));
        return line;
    }
    return std::nullopt;
}

}  // namespace host
