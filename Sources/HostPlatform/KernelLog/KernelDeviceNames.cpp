/*
 * Inserts the alias a line's device stood for at the line's time right after the device field, and
 * copies the message unchanged when the lookup finds none.
 */
#include "HostPlatform/KernelLog/KernelDeviceNames.hpp"

namespace host {

KernelDeviceNames::KernelDeviceNames(const DiskAliasTable& table) : index_(table) {}

std::string KernelDeviceNames::rewritten(std::string_view message, const KernelStorageLine& line,
                                         std::chrono::system_clock::time_point time) const {
    std::string out(message);
    if (const auto alias = index_.aliasAt(line.device(message), time)) {
        out.insert(line.deviceAt + line.deviceLength, " (" + *alias + ")");
    }
    return out;
}

}  // namespace host
