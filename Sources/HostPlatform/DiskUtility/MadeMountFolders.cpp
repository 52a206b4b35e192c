/*
 * Keeps a JSON list of mount folders with the mount made on each, and removes a folder when that
 * mount ends. The three public changes run as callbacks of changeRecord, which locks, loads,
 * changes and rewrites the whole list, so no state stays in memory between calls. A folder enters
 * through add, has its mount replaced by renewIfMade and leaves through removeIfMade.
 */
#include "HostPlatform/DiskUtility/MadeMountFolders.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include "HostPlatform/FileLock.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace host {
namespace {

struct MadeFolder {
    std::string folder;
    std::uint64_t mountId = 0;
    std::string device;

    // Both must match: the kernel may give the id of an ended mount to a new one, so the id alone
    // could name another device's mount.
    bool holds(const FolderMount& mount) const { return mountId == mount.mountId && device == mount.device; }
};

void toJson(Json& out, const MadeFolder& value) {
    JsonObjectWriter{out}("folder", value.folder)("mountId", value.mountId)("device", value.device);
}

void fromJson(const Json& in, MadeFolder& value) {
    JsonObjectReader{in}("folder", value.folder)("mountId", value.mountId)("device", value.device);
}

using Folders = std::vector<MadeFolder>;

// Runs `change` on the record under its lock and writes back what it returns.
void changeRecord(const std::filesystem::path& record, const std::function<void(Folders&)>& change) {
    try {
        // Held from the read to the write, so that two processes changing the record cannot drop
        // each other's entries.
        const FileLock lock(record.string() + ".lock");
        Folders folders;
        try {
            if (const auto text = readOwnFileIfExists(record)) folders = decodeJson<Folders>(*text);
        } catch (const JsonDecodeError&) {
            // The decoding threw before assigning, so `folders` is still empty and the change
            // starts a new list.
            moveAside(record);
        }
        change(folders);
        writeFileAtomically(record, encodeJson(folders));
    } catch (const std::exception&) {
        // Without a record the folder stays behind, as it always did.
    }
}

Folders::iterator entryOf(Folders& folders, const std::string& folder) {
    return std::find_if(folders.begin(), folders.end(), [&](const MadeFolder& made) { return made.folder == folder; });
}

}  // namespace

MadeMountFolders::MadeMountFolders(std::filesystem::path record) : record_(std::move(record)) {}

std::filesystem::path MadeMountFolders::defaultRecord() { return "/run/drevon/made-mount-folders.json"; }

void MadeMountFolders::add(const std::string& folder, const FolderMount& mount) const {
    changeRecord(record_, [&](Folders& folders) {
        const MadeFolder made{folder, mount.mountId, mount.device};
        // Replacing keeps one entry per folder, which entryOf relies on, as it returns the first
        // match.
        if (const auto entry = entryOf(folders, folder); entry != folders.end()) {
            *entry = made;
        } else {
            folders.push_back(made);
        }
    });
}

void MadeMountFolders::renewIfMade(const std::string& folder, const FolderMount& mount) const {
    changeRecord(record_, [&](Folders& folders) {
        if (const auto entry = entryOf(folders, folder); entry != folders.end()) {
            *entry = {folder, mount.mountId, mount.device};
        }
    });
}

// The rmdir is tried only for the recorded mount. Where it fails for another reason than a missing
// folder, such as EBUSY or ENOTEMPTY, the entry stays and renewIfMade can still find it.
void MadeMountFolders::removeIfMade(const std::string& folder, const FolderMount& ending) const {
    changeRecord(record_, [&](Folders& folders) {
        const auto entry = entryOf(folders, folder);
        if (entry == folders.end()) return;
        // Another mount on the folder ends: this tool's ended outside it, and the folder is now theirs who
        // mounted there since.
        if (!entry->holds(ending) || ::rmdir(folder.c_str()) == 0 || errno == ENOENT) folders.erase(entry);
    });
}

}  // namespace host
