/*
 * Holds what is known about one volume and derives its used space and whether it may be ejected.
 * The constructor raises negative sizes to 0, but reading JSON fills the members directly, so the
 * derived figures have to cope with any stored numbers. usedFraction builds on usedBytes and
 * inherits its limits.
 */
#include "FerrowCore/Models/DiskVolumeInfo.hpp"

#include <algorithm>
#include <limits>

#include "HostPlatform/JsonCodec.hpp"

namespace ferrow {

DiskVolumeInfo::DiskVolumeInfo(std::string id, std::string wholeDiskID, std::string name,
                               std::optional<std::string> mountPoint, std::string fileSystemRaw,
                               DiskFileSystemKind fileSystem, std::int64_t totalBytes, std::int64_t freeBytes,
                               bool isMounted, bool isReadOnly, bool isInternal, bool isRemovable, bool isEjectable,
                               bool isDiskImage, bool isBootVolume, DiskBusProtocol busProtocol,
                               std::optional<std::string> uuid, std::string deviceModel)
    : id(std::move(id)),
      wholeDiskID(std::move(wholeDiskID)),
      name(std::move(name)),
      mountPoint(std::move(mountPoint)),
      fileSystemRaw(std::move(fileSystemRaw)),
      fileSystem(fileSystem),
      totalBytes(std::max<std::int64_t>(totalBytes, 0)),
      freeBytes(std::max<std::int64_t>(freeBytes, 0)),
      isMounted(isMounted),
      isReadOnly(isReadOnly),
      isInternal(isInternal),
      isRemovable(isRemovable),
      isEjectable(isEjectable),
      isDiskImage(isDiskImage),
      isBootVolume(isBootVolume),
      busProtocol(busProtocol),
      uuid(std::move(uuid)),
      deviceModel(std::move(deviceModel)) {}

std::int64_t DiskVolumeInfo::usedBytes() const {
    // Decoded records may hold any values: compute in a way that cannot overflow.
    if (freeBytes >= totalBytes) return 0;
    // Both values are converted before subtracting, because a negative free count could push a
    // signed difference past the 64-bit range. The check above ensures the true difference is
    // positive, so the unsigned result is exact. With the largest total and free at -1 it is 2^63,
    // which the next line cuts to the signed maximum.
    const auto difference = static_cast<std::uint64_t>(totalBytes) - static_cast<std::uint64_t>(freeBytes);
    return static_cast<std::int64_t>(std::min<std::uint64_t>(difference, std::numeric_limits<std::int64_t>::max()));
}

double DiskVolumeInfo::usedFraction() const {
    if (totalBytes < 1) return 0;
    // The total is at least 1 here, so the division is sound. A decoded total of 100 with free at
    // -50 gives 150 used, or 1.5, which the clamp lowers to 1.
    return std::clamp(static_cast<double>(usedBytes()) / static_cast<double>(totalBytes), 0.0, 1.0);
}

// The boot and internal flags outrank the rest, so a mounted disk image marked internal is still
// refused. Otherwise one of mounted, ejectable, disk image or removable is enough.
bool DiskVolumeInfo::canSafelyEject() const {
    if (isBootVolume || isInternal) return false;
    if (isMounted || isEjectable || isDiskImage) return true;
    return isRemovable;
}

namespace {

// One list of members serves both directions, so the two can never drift apart.
template <class Coder, class Record>
void volumeMembers(Coder&& coder, Record& v) {
    // These keys are the stored format. usedBytes and usedFraction are left out because they are
    // recomputed from the two sizes.
    coder("id", v.id)("wholeDiskID", v.wholeDiskID)("name", v.name)("mountPoint", v.mountPoint)(
        "fileSystemRaw", v.fileSystemRaw)("fileSystem", v.fileSystem)("totalBytes", v.totalBytes)(
        "freeBytes", v.freeBytes)("isMounted", v.isMounted)("isReadOnly", v.isReadOnly)("isInternal", v.isInternal)(
        "isRemovable", v.isRemovable)("isEjectable", v.isEjectable)("isDiskImage", v.isDiskImage)(
        "isBootVolume", v.isBootVolume)("busProtocol", v.busProtocol)("uuid", v.uuid)("deviceModel", v.deviceModel);
}

}  // namespace

void toJson(host::Json& out, const DiskVolumeInfo& v) { volumeMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, DiskVolumeInfo& v) { volumeMembers(host::JsonObjectReader{in}, v); }

}  // namespace ferrow
