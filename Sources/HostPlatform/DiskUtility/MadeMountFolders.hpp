#pragma once
// The folders under /media this tool made to mount a volume on, each with the mount it made there, kept in
// a small record so that the unmount that ends that mount removes the folder again: a folder left behind
// would hold the name a later volume of the same label mounts on. Folders made by anyone else (an
// administrator's mount points) are never in the record, and a folder whose mount ended outside this tool
// and that was then mounted on by someone else is not removed with that other mount's end.

#include <filesystem>
#include <string>

#include "HostPlatform/DiskUtility/FolderMount.hpp"

namespace host {

class MadeMountFolders {
public:
    explicit MadeMountFolders(std::filesystem::path record);

    // Where root's programs keep the record.
    static std::filesystem::path defaultRecord();

    // Notes that this tool made `folder` and made `mount` on it. Never throws: without a record the folder
    // is merely left behind at the unmount.
    void add(const std::string& folder, const FolderMount& mount) const;

    // Notes `mount` as this tool's new mount on a folder it made earlier and found empty again; a folder
    // it did not make stays out of the record.
    void renewIfMade(const std::string& folder, const FolderMount& mount) const;

    // Removes `folder` when this tool made it and `ending` is the mount it made there, and the folder is
    // empty (rmdir only: nothing placed in it meanwhile is taken, and a folder still in use as a mount point
    // stays), and drops it from the record. The end of another mount on it leaves the folder, and drops it
    // from the record too: whoever mounted there since owns it now.
    void removeIfMade(const std::string& folder, const FolderMount& ending) const;

private:
    std::filesystem::path record_;
};

}  // namespace host
