/*
 * Builds the whole-disk record, picks the title it is shown under and carries it to and from JSON.
 * Encoding and decoding run through one member template, which is handed either a writer with a
 * constant record or a reader with a mutable one. A member added to the record therefore needs one
 * new entry there to be both saved and restored.
 */
#include "FerrowCore/Models/PhysicalDiskInfo.hpp"

#include <algorithm>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace ferrow {

PhysicalDiskInfo::PhysicalDiskInfo(std::string id, std::string mediaName, std::string deviceModel,
                                   std::int64_t sizeBytes, bool isInternal, bool isRemovable, bool isEjectable,
                                   bool isDiskImage, bool isVirtualAPFSContainer, bool containsBootVolume,
                                   DiskBusProtocol busProtocol, std::string partitionScheme,
                                   std::string smartStatusText, std::vector<DiskVolumeInfo> volumes)
    : id(std::move(id)),
      mediaName(std::move(mediaName)),
      deviceModel(std::move(deviceModel)),
      sizeBytes(std::max<std::int64_t>(sizeBytes, 0)),
      isInternal(isInternal),
      isRemovable(isRemovable),
      isEjectable(isEjectable),
      isDiskImage(isDiskImage),
      isVirtualAPFSContainer(isVirtualAPFSContainer),
      containsBootVolume(containsBootVolume),
      busProtocol(busProtocol),
      partitionScheme(std::move(partitionScheme)),
      smartStatusText(std::move(smartStatusText)),
      volumes(std::move(volumes)) {}

std::string PhysicalDiskInfo::displayTitle() const {
    auto trimmed = host::trimmingWhitespaceAndNewlines(mediaName);
    if (!trimmed.empty()) return trimmed;
    // Only the media name is trimmed, so a media name of blanks falls through to here, whereas the
    // model is returned exactly as stored. If both are empty the identifier is the title, even if
    // it is empty too.
    if (!deviceModel.empty()) return deviceModel;
    return id;
}

namespace {

// One list of members serves both directions, so the two can never drift apart.
template <class Coder, class Record>
void diskMembers(Coder&& coder, Record& v) {
    // These strings are the stored format: renaming one means records saved earlier no longer
    // carry the key the reader asks for. Each call must return something callable for the next
    // pair.
    coder("id", v.id)("mediaName", v.mediaName)("deviceModel", v.deviceModel)(
        "sizeBytes", v.sizeBytes)("isInternal", v.isInternal)("isRemovable", v.isRemovable)(
        "isEjectable", v.isEjectable)("isDiskImage", v.isDiskImage)("isVirtualAPFSContainer", v.isVirtualAPFSContainer)(
        "containsBootVolume", v.containsBootVolume)("busProtocol", v.busProtocol)("partitionScheme", v.partitionScheme)(
        "smartStatusText", v.smartStatusText)("volumes", v.volumes);
}

}  // namespace

// Record is deduced as const here, so the shared list can read the members but not change them.
void toJson(host::Json& out, const PhysicalDiskInfo& v) { diskMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, PhysicalDiskInfo& v) { diskMembers(host::JsonObjectReader{in}, v); }

}  // namespace ferrow
