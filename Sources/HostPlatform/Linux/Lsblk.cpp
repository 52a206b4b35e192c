/*
 * Turns lsblk's JSON tree into a flat list of devices that can be looked up by kernel name.
 * parseLsblk checks the outer shape and hands the top array to collect, which calls itself for the
 * children of each device and appends to the same report. Missing or oddly typed fields become
 * empty text or zero, so one bad field does not cost the whole report.
 */
#include "HostPlatform/Linux/Lsblk.hpp"

#include <charconv>
#include <utility>

#include "HostPlatform/JsonCodec.hpp"

namespace host {
namespace {

std::string text(const Json& device, const char* key) {
    const auto it = device.find(key);
    if (it == device.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

std::uint64_t number(const Json& device, const char* key) {
    const auto it = device.find(key);
    if (it == device.end()) return 0;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    if (it->is_string()) {
        const auto& s = it->get_ref<const std::string&>();
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
        // The digits must fill the whole string: "512" gives 512, while "1.5G" stops at the point
        // and reads as 0, not 1.
        if (error == std::errc{} && end == s.data() + s.size()) return value;
    }
    return 0;
}

void collect(const Json& devices, LsblkReport& report) {
    if (!devices.is_array()) return;
    for (const auto& device : devices) {
        if (!device.is_object()) continue;
        LsblkDevice d;
        d.kernelName = text(device, "kname");
        if (d.kernelName.empty()) d.kernelName = text(device, "name");
        d.type = text(device, "type");
        d.fileSystemType = text(device, "fstype");
        d.fileSystemVersion = text(device, "fsver");
        d.label = text(device, "label");
        d.uuid = text(device, "uuid");
        d.partitionType = text(device, "parttype");
        d.partitionTypeName = text(device, "parttypename");
        d.partitionLabel = text(device, "partlabel");
        d.partitionUuid = text(device, "partuuid");
        d.partitionTableType = text(device, "pttype");
        d.model = text(device, "model");
        d.serial = text(device, "serial");
        d.sizeBytes = number(device, "size");
        // The first listing of a name wins, and parents come before their children. A device
        // without any name is left out, but the children of a skipped device are still visited
        // below.
        if (!d.kernelName.empty() && report.find(d.kernelName) == nullptr) report.devices.push_back(std::move(d));
        if (const auto children = device.find("children"); children != device.end()) collect(*children, report);
    }
}

}  // namespace

// The pointer leads into `devices`, so adding to or removing from that vector can invalidate it.
const LsblkDevice* LsblkReport::find(std::string_view kernelName) const {
    for (const auto& d : devices) {
        if (d.kernelName == kernelName) return &d;
    }
    return nullptr;
}

LsblkDevice* LsblkReport::find(std::string_view kernelName) {
    // Casting const away is sound here because this overload is only called on a report that is
    // not const.
    return const_cast<LsblkDevice*>(std::as_const(*this).find(kernelName));
}

std::optional<LsblkReport> parseLsblk(std::string_view json) {
    Json document;
    try {
        document = parseJson(json);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
    // A missing "blockdevices" key rejects the text, whereas a key that holds no array gives an
    // empty report.
    if (!document.is_object() || !document.contains("blockdevices")) return std::nullopt;
    LsblkReport report;
    collect(document["blockdevices"], report);
    return report;
}

}  // namespace host
