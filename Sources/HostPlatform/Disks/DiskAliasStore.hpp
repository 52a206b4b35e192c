#pragma once
// The per-user files that keep the alias map of the boot session, shared by every Drevon program: the map file holds
// the disks present at the last look, the history beside it ("removed-" and the map's name, one record per line, see
// DiskAliasHistoryForm) those that are gone. A look that finds every disk recorded and none gone reads and writes the
// map file alone; the history, which grows with every disk the session has seen, is read only where a disk came or
// went, or where gone disks are asked about.
// Each change happens under one exclusive lock for both: read, change, write back atomically.

#include <filesystem>
#include <functional>
#include <optional>

#include "HostPlatform/Disks/DiskAliasMap.hpp"

namespace host {

class DiskAliasStore {
public:
    explicit DiskAliasStore(std::filesystem::path file);

    // aliases.json in the user's runtime folder.
    static std::filesystem::path defaultFile();

    // The history kept beside the map file `mapFile`.
    static std::filesystem::path historyFileOf(const std::filesystem::path& mapFile);

    // Runs `change` on the stored records and stores what it returns, the records of disks that are gone in the
    // history (written first, so that a record leaving the map is always in one of the files) and the others in the
    // map file. `change` runs on the map file's records first; when that changes nothing and leaves no disk gone,
    // it stands and the history is not read. Otherwise `change` runs on the records of both files, a disk recorded
    // in both (a program stopped between the two writes) taken from the history. Never throws for the files' sake:
    // a file that cannot be decoded is moved aside and its records start empty; when the folder cannot be used at
    // all, the change runs on an empty map and nothing is kept. Returns the records of the disks present.
    DiskAliasMap update(const std::function<DiskAliasMap(DiskAliasMap)>& change);

    // The map file as it was last stored, read without waiting for a change under way (writes replace the file
    // whole); none when there is none or it cannot be read. A map written before the history was kept apart also
    // holds disks that are gone.
    std::optional<DiskAliasMap> read() const;

    // The history as it was last stored, read the same way.
    std::optional<DiskAliasMap> readHistory() const;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace host
