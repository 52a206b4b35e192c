#include "HostPlatform/Disks/DiskAliasStore.hpp"

#include <optional>
#include <string>
#include <system_error>

#include "HostPlatform/FileLock.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Paths.hpp"

namespace host {

DiskAliasStore::DiskAliasStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path DiskAliasStore::defaultFile() { return paths::runtimeDir() / "drevon" / "aliases.json"; }

std::optional<DiskAliasMap> DiskAliasStore::read() const {
    try {
        // Never through a link, nor waiting on a FIFO: the file may be one handed over by another program.
        if (const auto text = readOwnFileIfExists(file_)) return decodeJson<DiskAliasMap>(*text);
    } catch (const std::exception&) {
        // Unreadable or undecodable: as good as none.
    }
    return std::nullopt;
}

DiskAliasMap DiskAliasStore::update(const std::function<DiskAliasMap(DiskAliasMap)>& change) {
    std::optional<FileLock> lock;
    std::optional<std::string> text;
    try {
        std::filesystem::create_directories(file_.parent_path().parent_path());
        paths::ensurePrivateFolder(file_.parent_path());
        lock.emplace(file_.string() + ".lock");
        text = readFileIfExists(file_);
    } catch (const std::system_error&) {
        // Without a usable folder the aliases still hold for this one look; they are just not shared.
        return change({});
    }

    DiskAliasMap stored;
    if (text) {
        try {
            stored = decodeJson<DiskAliasMap>(*text);
        } catch (const JsonDecodeError&) {
            try {
                moveAside(file_);
            } catch (const std::system_error&) {
                return change({});  // never write over a map that could not be kept
            }
        }
    }
    // The map keeps every disk of the boot session: it is written out only when it changed.
    const auto before = stored;
    auto updated = change(std::move(stored));
    if (!(updated == before)) {
        try {
            writeFileAtomically(file_, encodeJson(updated));
        } catch (const std::system_error&) {
            // The next look tries again; this one's answer stands.
        }
    }
    return updated;
}

}  // namespace host
