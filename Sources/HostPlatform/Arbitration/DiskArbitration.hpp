#pragma once
// Disk descriptions and disk-appeared/disappeared notifications (the DiskArbitration session).
//
// Linux: descriptions from sysfs, udev's records and the mount table; events from a udev monitor.
// Simulated machine: recorded descriptions and scripted events (diskarbitration.json).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/PropValue.hpp"

namespace host {

// A disk's description: keys as DiskArbitration names them. The volume path is the mount point as
// text (a file URL on the original), the volume UUID its upper-case text (a UUID object there).
using DiskDescription = PropValue::Dictionary;

namespace DiskDescriptionKey {
inline constexpr const char* mediaBSDName = "DAMediaBSDName";
inline constexpr const char* mediaWhole = "DAMediaWhole";
inline constexpr const char* mediaName = "DAMediaName";
inline constexpr const char* mediaSize = "DAMediaSize";
inline constexpr const char* mediaContent = "DAMediaContent";
inline constexpr const char* mediaWritable = "DAMediaWritable";
inline constexpr const char* mediaRemovable = "DAMediaRemovable";
inline constexpr const char* mediaEjectable = "DAMediaEjectable";
inline constexpr const char* deviceProtocol = "DADeviceProtocol";
inline constexpr const char* deviceModel = "DADeviceModel";
inline constexpr const char* deviceVendor = "DADeviceVendor";
inline constexpr const char* deviceInternal = "DADeviceInternal";
inline constexpr const char* volumePath = "DAVolumePath";
inline constexpr const char* volumeKind = "DAVolumeKind";
inline constexpr const char* volumeType = "DAVolumeType";
inline constexpr const char* volumeName = "DAVolumeName";
inline constexpr const char* volumeUUID = "DAVolumeUUID";
inline constexpr const char* volumeNetwork = "DAVolumeNetwork";
}  // namespace DiskDescriptionKey

class DiskArbitration {
public:
    using Callback = std::function<void(const std::string& bsdName)>;

    virtual ~DiskArbitration() = default;

    // The description of a whole disk, partition or volume; nothing for an unknown name.
    virtual std::optional<DiskDescription> copyDescription(std::string_view bsdName) = 0;

    // Starts delivery on the session's own thread, one call at a time: `appeared` for every whole
    // disk present now, then `appeared` and `disappeared` for whole disks as they come and go.
    // A second schedule while scheduled does nothing.
    virtual void schedule(Callback appeared, Callback disappeared) = 0;

    // Stops delivery. When it returns, no callback runs any more and none will; called from inside
    // a callback it only asks the thread to end after that callback. Destroying the session
    // unschedules it.
    virtual void unschedule() = 0;
};

// A session of this process's backend; nothing when none can be created.
std::unique_ptr<DiskArbitration> createDiskArbitrationSession();

// `aliasStore`: the shared alias map file (the default one when empty).
std::unique_ptr<DiskArbitration> makeLinuxDiskArbitration(LinuxRoot root = {},
                                                          std::filesystem::path aliasStore = {});
// Throws JsonDecodeError for a malformed diskarbitration.json; a missing one records no disks.
std::unique_ptr<DiskArbitration> makeFixtureDiskArbitration(const std::filesystem::path& machineRoot);

}  // namespace host
