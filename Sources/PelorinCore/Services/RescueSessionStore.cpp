/*
 * Writes one scan as JSON and reads it back, leaving each failure to the caller as an exception.
 */
#include "PelorinCore/Services/RescueSessionStore.hpp"

#include <cerrno>
#include <system_error>

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace pelorin::RescueSessionStore {

void save(const RescueScanSession& session, const std::filesystem::path& to) {
    // A bare name such as "scan.json" has an empty parent path, so the current folder is used
    // instead.
    std::filesystem::create_directories(to.parent_path().empty() ? "." : to.parent_path());
    host::writeFileAtomically(to, host::encodeJson(session));
}

RescueScanSession load(const std::filesystem::path& from) {
    const auto text = host::readFileIfExists(from);
    // A missing file becomes an error here instead of an empty scan.
    if (!text) throw std::system_error(ENOENT, std::generic_category(), from.string());
    return host::decodeJson<RescueScanSession>(*text);
}

}  // namespace pelorin::RescueSessionStore
