#pragma once
// The per-user file that keeps the alias map of the boot session, shared by every Drevon program.
// Each change happens under an exclusive lock: read, change, write back atomically.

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

    // Runs `change` on the stored map and stores what it returns. Never throws for the file's sake:
    // a file that cannot be decoded is moved aside and the map starts empty; when the folder cannot
    // be used at all, the change runs on an empty map and nothing is kept.
    DiskAliasMap update(const std::function<DiskAliasMap(DiskAliasMap)>& change);

    // The map as it was last stored, read without waiting for a change under way (writes replace the file
    // whole); none when there is none or it cannot be read.
    std::optional<DiskAliasMap> read() const;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace host
