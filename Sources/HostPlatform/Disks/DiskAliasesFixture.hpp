#pragma once

#include "HostPlatform/Disks/DiskAliases.hpp"

namespace host {

// A recorded Mac: its identifiers are those of the recorded disk descriptions
// (diskutil/info/<identifier>.plist), and a device opens as images/<identifier>.img.
class FixtureDiskAliases : public DiskAliases {
public:
    explicit FixtureDiskAliases(std::filesystem::path machineRoot);

    DiskAliasTable table() override;
    std::optional<ResolvedDevice> resolveDevicePath(std::string_view path) override;

private:
    std::filesystem::path root_;
};

}  // namespace host
