#include "DrevonCore/Engine/KernelCrashRecordMessages.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>
#include <string>
#include <vector>

#include "HostPlatform/KernelLog/KernelStorageLines.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon {
namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

struct Line {
    std::string_view whole;    // as the record holds it
    std::string_view message;  // without the kernel's level and time stamp
    std::string lowerMessage;
};

// "<3>[  412.000001] message" → "message"; a line without that prefix is taken as it stands.
std::string_view withoutLevelAndStamp(std::string_view line) {
    if (line.starts_with('<')) {
        const auto close = line.find('>');
        if (close != std::string_view::npos && close <= 4) line.remove_prefix(close + 1);
    }
    if (line.starts_with('[')) {
        const auto close = line.find(']');
        const auto stamp = line.substr(1, close == std::string_view::npos ? 0 : close - 1);
        const bool isStamp = close != std::string_view::npos && !stamp.empty() &&
                             std::ranges::all_of(stamp, [](char c) { return c == ' ' || c == '.' || std::isdigit(static_cast<unsigned char>(c)); });
        if (isStamp) {
            line.remove_prefix(close + 1);
            if (line.starts_with(' ')) line.remove_prefix(1);
        }
    }
    return line;
}

std::vector<Line> recordLines(std::string_view record) {
    std::vector<Line> lines;
    for (const auto whole : host::splitAtLineBreaks(record)) {
        const auto message = withoutLevelAndStamp(whole);
        lines.push_back({whole, message, host::lowercased(message)});
    }
    return lines;
}

// Controller and block-layer failures, as the drivers print them, weightiest first; a line holding one of these
// words counts only when it is a storage line by its whole form.
constexpr std::array<std::string_view, 6> kControllerFailures = {
    " timeout, reset controller",     " timeout, aborting",           "controller is down; will reset",
    "device not ready; aborting reset", "removing after probe failure", "i/o error, dev nvme"};
constexpr std::array<std::string_view, 4> kBlockFailures = {"i/o error, dev ", "buffer i/o error on dev",
                                                            "exception emask", "failed command: "};

// The first storage line holding a word of `words`, the words taken in their order of weight.
const Line* firstStorageLineWith(const std::vector<Line>& lines, std::span<const std::string_view> words) {
    for (const auto word : words) {
        const auto found = std::ranges::find_if(lines, [&](const Line& line) {
            return contains(line.lowerMessage, word) && host::kernelStorageLine(line.message).has_value();
        });
        if (found != lines.end()) return &*found;
    }
    return nullptr;
}

// "EXT4-fs error (device sda1): …", "BTRFS error (device sdb1): …", "XFS (sdb1): metadata I/O error in …": each
// begins with the file system's own words, longer than any process name.
bool isFileSystemError(const Line& line) {
    const std::string_view text = line.lowerMessage;
    if (text.starts_with("ext4-fs error (device ") || text.starts_with("btrfs error (device ")) return true;
    if (!text.starts_with("xfs (")) return false;
    const auto close = text.find("): ");
    return close != std::string_view::npos && text.substr(close + 3).starts_with("metadata i/o error");
}

// A stack frame of a task that waited on the disk: " io_schedule+0x42/0x70", also marked unreliable ("? ").
constexpr std::array<std::string_view, 6> kBlockIOWaits = {"io_schedule",      "blk_mq_get_tag", "submit_bio_wait",
                                                           "__wait_on_buffer", "folio_wait_bit", "xfs_buf_"};

bool isHexRun(std::string_view text, std::size_t& at) {
    const auto start = at;
    while (at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at]))) ++at;
    return at > start;
}

bool isDiskWaitFrame(const Line& line) {
    std::string_view frame = line.lowerMessage;
    while (frame.starts_with(' ')) frame.remove_prefix(1);
    if (frame.starts_with("? ")) frame.remove_prefix(2);
    const auto plus = frame.find("+0x");
    if (plus == std::string_view::npos) return false;
    const auto function = frame.substr(0, plus);
    const bool waits = std::ranges::any_of(kBlockIOWaits, [&](auto wait) {
        return wait.ends_with('_') ? function.starts_with(wait) : function == wait;
    });
    std::size_t at = plus + 3;
    if (!waits || !isHexRun(frame, at) || !frame.substr(at).starts_with("/0x")) return false;
    at += 3;
    return isHexRun(frame, at);
}

// "INFO: task jbd2/sda1-8:312 blocked for more than 122 seconds."
bool isHungTask(const Line& line) {
    return line.message.starts_with("INFO: task ") && contains(line.message, " blocked for more than ");
}

bool isJournalThread(const Line& line) { return line.message.starts_with("INFO: task jbd2/"); }

const Line* firstLine(const std::vector<Line>& lines, auto&& matches) {
    const auto found = std::ranges::find_if(lines, matches);
    return found == lines.end() ? nullptr : &*found;
}

}  // namespace

std::optional<KernelCrashStorageMessage> kernelCrashStorageMessage(std::string_view record) {
    const auto lines = recordLines(record);
    if (const auto* line = firstStorageLineWith(lines, kControllerFailures)) {
        return KernelCrashStorageMessage{KernelCrashStorageLayer::controller, line->whole};
    }
    if (const auto* line = firstStorageLineWith(lines, kBlockFailures)) {
        return KernelCrashStorageMessage{KernelCrashStorageLayer::blockLayer, line->whole};
    }
    if (const auto* line = firstLine(lines, isFileSystemError)) {
        return KernelCrashStorageMessage{KernelCrashStorageLayer::fileSystem, line->whole};
    }
    const auto* hung = firstLine(lines, isHungTask);
    const bool waitedOnDisk = std::ranges::any_of(lines, isDiskWaitFrame) || firstLine(lines, isJournalThread);
    if (hung && waitedOnDisk) return KernelCrashStorageMessage{KernelCrashStorageLayer::blockLayer, hung->whole};
    return std::nullopt;
}

}  // namespace drevon
