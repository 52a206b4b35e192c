#pragma once
// The S.M.A.R.T. pages a simulated machine recorded for one device, smart/<device>.json:
//
//   {"ata":  {"thresholdExceeded": false, "data": {"$data": [...]}, "thresholds": {"$data": [...]}},
//    "nvme": {"smartLog": {"$data": [...]}, "identify": {"$data": [...]}}}
//
// <device> is the registry entry's backing device. A missing member is a command that fails
// (a status that cannot be read, a page that cannot be read).

#include <filesystem>
#include <optional>
#include <string_view>

#include "HostPlatform/PropValue.hpp"

namespace host {

// The "ata" or "nvme" member of the device's recording; nothing when there is no readable recording.
std::optional<PropDictionary> readSmartRecording(const std::filesystem::path& machineRoot, std::string_view device,
                                                 std::string_view family);

// A recorded page into a fixed-size buffer; false when the member is missing or not bytes.
template <class Page>
bool copyRecordedPage(const PropDictionary& recording, const std::string& key, Page& page) {
    const auto it = recording.find(key);
    if (it == recording.end() || it->second.data() == nullptr) return false;
    const auto& bytes = *it->second.data();
    page.fill(0);
    for (std::size_t i = 0; i < bytes.size() && i < page.size(); ++i) page[i] = bytes[i];
    return true;
}

}  // namespace host
