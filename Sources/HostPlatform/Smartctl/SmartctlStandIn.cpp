/*
 * Works on smartctl command lines: it turns alias paths into device nodes, replays recorded output
 * for a simulated machine, and refuses SAT readings on buses without ATA commands. A replay finds
 * the device among the arguments, derives one or two file stems from the options and returns the
 * first recording that exists. A replay that finds none and a refused reading share one failure
 * answer, written as text or JSON depending on the arguments.
 */
#include "HostPlatform/Smartctl/SmartctlStandIn.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Linux/TransportNames.hpp"

namespace host {

namespace {

// The prefix is required, so a bare disk identifier among the arguments is not taken for the
// device.
bool isAliasDevicePath(std::string_view argument) {
    return argument.starts_with("/dev/") && matchesDiskIdentifierPattern(withoutDevicePrefix(argument));
}

// The value of an option given as "-d sat", "--device=sat" or "--device sat".
std::optional<std::string> optionValue(const std::vector<std::string>& arguments, std::string_view shortName,
                                       std::string_view longName) {
    const std::string longPrefix = std::string(longName) + "=";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto& argument = arguments[i];
        // The first occurrence that has a value wins. An option that ends the list has none and is
        // passed over.
        if ((argument == shortName || argument == longName) && i + 1 < arguments.size()) return arguments[i + 1];
        // The prefix includes the equals sign, so "--device=sat" gives "sat" and "--device=" gives
        // an empty value, which is not the same as none.
        if (argument.starts_with(longPrefix)) return argument.substr(longPrefix.size());
    }
    return std::nullopt;
}

// A name that stays a plain file name in the machine folder.
bool isSafeName(std::string_view name) {
    // Neither a dot nor a slash is allowed, so the name can't lead to another folder or bring its
    // own extension: "sat,12" passes, "../x" does not.
    return !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789,+_-") == std::string_view::npos;
}

// Text that does not parse as JSON ends in the catch below and counts as status 0, as does JSON
// without an integer status.
int recordedExitStatus(const std::string& output) {
    try {
        const Json document = parseJson(output);
        const auto smartctl = document.find("smartctl");
        if (smartctl != document.end() && smartctl->is_object()) {
            const auto status = smartctl->find("exit_status");
            if (status != smartctl->end() && status->is_number_integer()) return status->get<int>();
        }
    } catch (const JsonDecodeError&) {
    }
    return 0;
}

bool asksForJson(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), "-j") != arguments.end() ||
           std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
}

// smartctl's answer when the device cannot be opened as asked: `reason` after the device, exit status 2.
ToolAnswer openFailure(const std::string& device, std::string_view reason, bool json) {
    const auto message = fmt::format("Smartctl open device: {} failed: {}", device, reason);
    if (!json) return {fmt::format("{}\n", message), "", 2};
    Json document = {{"smartctl", {{"exit_status", 2}, {"messages", {{{"string", message}, {"severity", "error"}}}}}}};
    return {serializeJson(document) + "\n", "", 2};
}

}  // namespace

// Each argument gives exactly one result in the same place, so options stay next to their values.
std::vector<std::string> mapSmartctlDeviceArguments(const std::vector<std::string>& arguments, DiskAliases& aliases) {
    std::vector<std::string> mapped;
    for (const auto& argument : arguments) {
        if (isAliasDevicePath(argument)) {
            if (const auto resolved = aliases.resolveDevicePath(argument)) {
                mapped.push_back(resolved->path.string());
                continue;
            }
        }
        mapped.push_back(argument);
    }
    return mapped;
}

ToolAnswer replaySmartctl(const std::filesystem::path& machineRoot, const std::vector<std::string>& arguments) {
    std::optional<std::string> device;
    for (const auto& argument : arguments) {
        // The loop runs to the end on purpose of the result: when several alias paths are given,
        // the last one is the device.
        if (isAliasDevicePath(argument)) device = argument;
    }
    if (!device) {
        return {"", "ERROR: smartctl requires a device name as the final command-line argument.\n", 1};
    }
    const std::string id(withoutDevicePrefix(*device));
    const bool json = asksForJson(arguments);
    std::vector<std::string> stems;
    // A test request looks only for its own recording and never falls back to a reading: "-t
    // short" on disk0 tries just the stem "disk0.test-short".
    if (const auto test = optionValue(arguments, "-t", "--test")) {
        if (!isSafeName(*test)) return {"", fmt::format("=======> INVALID ARGUMENT TO -t: {}\n", *test), 1};
        stems.push_back(id + ".test-" + *test);
    } else {
        // A type that can't be part of a file name is skipped here, and the plain recording
        // answers instead.
        if (const auto type = optionValue(arguments, "-d", "--device"); type && isSafeName(*type)) {
            stems.push_back(id + "." + *type);
        }
        stems.push_back(id);
    }
    for (const auto& stem : stems) {
        // With "-d sat" on disk0 the order is disk0.sat.json, disk0.sat.txt, disk0.json,
        // disk0.txt, so a recording for the type beats the general one whatever its format.
        for (const char* extension : {".json", ".txt"}) {
            if (auto output = readFileIfExists(machineRoot / "smartctl" / (stem + extension))) {
                // The status must be read before the text is moved into the answer.
                const int status = recordedExitStatus(*output);
                return {std::move(*output), "", status};
            }
        }
    }
    return openFailure(*device, "No such device", json);
}

bool asksForSatTranslation(const std::vector<std::string>& arguments) {
    const auto type = optionValue(arguments, "-d", "--device");
    // Compares only the start, so types with parameters such as "sat,12" count too.
    return type && type->starts_with("sat");
}

std::optional<ToolAnswer> satRefusal(const std::vector<std::string>& arguments, const std::string& device,
                                     BlockTransport transport) {
    if (!asksForSatTranslation(arguments)) return std::nullopt;
    switch (transport) {
        case BlockTransport::virtio:
        case BlockTransport::nvme:
        case BlockTransport::mmc:
        case BlockTransport::xen:
        case BlockTransport::loop:
            return openFailure(fmt::format("{} [SAT]", device),
                               fmt::format("a {} disk carries no ATA commands", busProtocolName(transport)),
                               asksForJson(arguments));
        // Every transport not listed above is let through, so a new one without ATA commands has
        // to be added to the list to be refused.
        default:
            return std::nullopt;
    }
}

}  // namespace host
