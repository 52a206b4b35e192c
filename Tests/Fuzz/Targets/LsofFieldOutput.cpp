// The open-files lister's NUL-separated field output, as read to find what holds a volume or blocks its eject.
#include <cstdint>
#include <string_view>

#include "DrevonCore/Engine/VolumeEjectBlockerInspector.hpp"
#include "FerrowCore/Engine/VolumeLockResolver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view output(reinterpret_cast<const char*>(data), size);
    ferrow::VolumeLockResolver::parseLsofOutput(output, "/Volumes/Fuzz Disk");
    drevon::VolumeEjectBlockerInspector::parseLsofFieldOutput(output, 4711);
    return 0;
}
