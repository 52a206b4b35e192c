#include "HostPlatform/KernelLog/KernelDeviceNames.hpp"

#include <algorithm>
#include <cctype>

namespace host {
namespace {

bool isWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

}  // namespace

KernelDeviceNames::KernelDeviceNames(const DiskAliasTable& table) : index_(table) {
    for (const auto& disk : table.disks) {
        names_.insert(disk.kernelName);
        for (const auto& partition : disk.partitions) names_.insert(partition.kernelName);
    }
    for (const auto name : names_) nameLengths_.push_back(name.size());
    std::sort(nameLengths_.begin(), nameLengths_.end());
    nameLengths_.erase(std::unique(nameLengths_.begin(), nameLengths_.end()), nameLengths_.end());
}

bool KernelDeviceNames::mayName(std::string_view word) const {
    return std::any_of(nameLengths_.begin(), nameLengths_.end(), [&](std::size_t length) {
        return length <= word.size() && names_.contains(word.substr(0, length));
    });
}

std::string KernelDeviceNames::rewritten(std::string_view message, std::chrono::system_clock::time_point time) const {
    std::string out;
    out.reserve(message.size());
    std::size_t at = 0;
    while (at < message.size()) {
        if (!isWordCharacter(message[at])) {
            out.push_back(message[at++]);
            continue;
        }
        std::size_t end = at;
        while (end < message.size() && isWordCharacter(message[end])) ++end;
        const auto word = message.substr(at, end - at);
        out += word;
        if (mayName(word)) {
            if (const auto alias = index_.aliasAt(word, time)) out.append(" (").append(*alias).append(")");
        }
        at = end;
    }
    return out;
}

}  // namespace host
