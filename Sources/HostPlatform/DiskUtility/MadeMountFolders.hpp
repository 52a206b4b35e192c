#pragma once
// The folders under /media this tool made to mount a volume on, kept in a small record so that the
// unmount that ends the mount removes the folder again: a folder left behind would hold the name a later
// volume of the same label mounts on. Folders made by anyone else (an administrator's mount points) are
// never in the record, so never removed.

#include <filesystem>
#include <string>

namespace host {

class MadeMountFolders {
public:
    explicit MadeMountFolders(std::filesystem::path record);

    // Where root's programs keep the record.
    static std::filesystem::path defaultRecord();

    // Notes that this tool made `folder` and mounted a volume on it. Never throws: without a record the
    // folder is merely left behind at the unmount.
    void add(const std::string& folder) const;

    // Removes `folder` when this tool made it and it is empty (rmdir only: nothing placed in it meanwhile
    // is taken, and a folder still in use as a mount point stays), and drops it from the record.
    void removeIfMade(const std::string& folder) const;

private:
    std::filesystem::path record_;
};

}  // namespace host
