#include "HostPlatform/Disks/DiskAliasStore.hpp"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "HostPlatform/Disks/DiskAliasHistoryForm.hpp"
#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/FileLock.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/HeldPathWalk.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Paths.hpp"

namespace host {
namespace {

// The map file is one JSON document, the history a record per line (DiskAliasHistoryForm).
using Decoder = DiskAliasMap (*)(std::string_view);
using Encoder = std::string (*)(const DiskAliasMap&);

DiskAliasMap decodeMap(std::string_view text) { return decodeJson<DiskAliasMap>(text); }
DiskAliasMap decodeHistory(std::string_view text) { return decodeAliasHistory(text); }
std::string encodeMap(const DiskAliasMap& map) { return encodeJson(map); }

// One of the store's files, in the store's folder held open: every read, write and move aside goes through that
// folder's descriptor, so a folder on the way renamed or swapped for a link meanwhile leads nothing elsewhere.
struct HeldFile {
    int folder;
    std::string name;
    std::filesystem::path shown;
};

// The records of one file under the lock: none where there is no file. A file that cannot be decoded is moved aside
// (and counts as none); where it cannot be, this throws, so that nothing is written over it.
std::optional<DiskAliasMap> storedIn(const HeldFile& file, Decoder decode) {
    const auto text = readOwnFileInHeldFolder(file.folder, file.name, file.shown);
    if (!text) return std::nullopt;
    try {
        return decode(*text);
    } catch (const JsonDecodeError&) {
        moveAsideInHeldFolder(file.folder, file.name, file.shown);
        return std::nullopt;
    }
}

std::optional<DiskAliasMap> readIfOwn(const std::filesystem::path& file, Decoder decode) {
    try {
        // Never through a link of another user, nor waiting on a FIFO: the file may be one handed over by another
        // program.
        const auto folder = openHeldFolder(file.parent_path(), ::getuid());
        if (const auto text = readOwnFileInHeldFolder(folder.get(), file.filename().string(), file)) {
            return decode(*text);
        }
    } catch (const std::exception&) {
        // Unreadable or undecodable: as good as none.
    }
    return std::nullopt;
}

bool holdsGoneDisks(const DiskAliasMap& map) {
    return std::any_of(map.disks.begin(), map.disks.end(), [](const auto& record) { return record.removed; });
}

// Both files' records as one map of the map file's session (the history's, where there is no map file). A disk
// recorded in both was moved to the history by a look that stopped before it wrote the map: its history record is
// the later one. None when the history names a disk number the map gives another disk (a history not of this map).
std::optional<DiskAliasMap> joined(const std::optional<DiskAliasMap>& map, const std::optional<DiskAliasMap>& history) {
    DiskAliasMap all = map.value_or(history.value_or(DiskAliasMap{}));
    if (!map || !history || history->bootSession != map->bootSession) return all;
    all.disks = history->disks;
    const auto alsoInHistory = recordedIn(map->disks, history->disks);
    std::set<std::int64_t> numbers;
    for (const auto& record : history->disks) numbers.insert(record.number);
    for (std::size_t i = 0; i < map->disks.size(); ++i) {
        if (alsoInHistory[i]) continue;
        if (!numbers.insert(map->disks[i].number).second) return std::nullopt;
        all.disks.push_back(map->disks[i]);
    }
    return all;
}

// What the two files hold after `all`: the disks that are gone in the history, the others in the map. A record that
// leaves the history for the map (a disk attached again, on a kernel without sequence numbers) stays in the history
// until the map holds it, so the program stopping between the two writes loses no disk.
std::pair<DiskAliasMap, DiskAliasMap> split(const DiskAliasMap& all, const std::optional<DiskAliasMap>& storedMap,
                                            const std::optional<DiskAliasMap>& storedHistory) {
    DiskAliasMap present{all.bootSession, {}}, gone{all.bootSession, {}};
    for (const auto& record : all.disks) (record.removed ? gone : present).disks.push_back(record);
    if (storedHistory && storedHistory->bootSession == all.bootSession) {
        const auto returned = recordedIn(storedHistory->disks, present.disks);
        const auto held = storedMap ? recordedIn(storedHistory->disks, storedMap->disks)
                                    : std::vector<bool>(storedHistory->disks.size(), false);
        for (std::size_t i = 0; i < returned.size(); ++i) {
            if (returned[i] && !held[i]) gone.disks.push_back(storedHistory->disks[i]);
        }
    }
    return {std::move(present), std::move(gone)};
}

void writeIfChanged(const HeldFile& file, const DiskAliasMap& map, const std::optional<DiskAliasMap>& stored,
                    Encoder encode) {
    if (!stored || !(map == *stored)) writeFileInHeldFolder(file.folder, file.name, file.shown, encode(map));
}

}  // namespace

DiskAliasStore::DiskAliasStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path DiskAliasStore::defaultFile() { return paths::runtimeDir() / "drevon" / "aliases.json"; }

std::filesystem::path DiskAliasStore::historyFileOf(const std::filesystem::path& mapFile) {
    return mapFile.parent_path() / ("removed-" + mapFile.filename().string());
}

std::optional<DiskAliasMap> DiskAliasStore::read() const { return readIfOwn(file_, decodeMap); }

std::optional<DiskAliasMap> DiskAliasStore::readHistory() const {
    return readIfOwn(historyFileOf(file_), decodeHistory);
}

DiskAliasMap DiskAliasStore::update(const std::function<DiskAliasMap(DiskAliasMap)>& change) {
    const auto presentOf = [](const DiskAliasMap& all) { return split(all, std::nullopt, std::nullopt).first; };
    FileDescriptor folder;
    std::optional<FileLock> lock;
    std::optional<DiskAliasMap> storedMap;
    const auto name = file_.filename().string();
    const auto historyFile = historyFileOf(file_);
    try {
        folder = paths::openPrivateFolder(file_.parent_path());
        lock.emplace(folder.get(), name + ".lock", file_.string() + ".lock");
        storedMap = storedIn({folder.get(), name, file_}, decodeMap);
    } catch (const std::system_error&) {
        // Without a usable folder, or with a map that could not be kept, the aliases still hold for this one look;
        // they are just not shared.
        return presentOf(change({}));
    }
    const HeldFile mapFile{folder.get(), name, file_};
    const HeldFile history{folder.get(), historyFile.filename().string(), historyFile};

    // A look whose disks are all recorded, none of them gone: the map file alone.
    auto updated = change(storedMap.value_or(DiskAliasMap{}));
    if (storedMap && updated == *storedMap && !holdsGoneDisks(updated)) return updated;

    std::optional<DiskAliasMap> storedHistory;
    try {
        storedHistory = storedIn(history, decodeHistory);
    } catch (const std::system_error&) {
        return presentOf(change({}));  // numbers could not be told apart from those the history holds
    }
    auto all = joined(storedMap, storedHistory);
    if (!all) {
        try {
            moveAsideInHeldFolder(history.folder, history.name, history.shown);
        } catch (const std::system_error&) {
            return presentOf(change({}));
        }
        storedHistory.reset();
        all = storedMap;
    }
    updated = change(std::move(*all));
    auto [present, gone] = split(updated, storedMap, storedHistory);
    try {
        writeIfChanged(history, gone, storedHistory, encodeAliasHistory);
        writeIfChanged(mapFile, present, storedMap, encodeMap);
    } catch (const std::system_error&) {
        // The next look tries again; this one's answer stands.
    }
    return present;
}

}  // namespace host
