// The open-files lister's NUL-separated field output, as read to find what holds a volume.
#include <cstdint>
#include <string_view>

#include "FerrowCore/Engine/VolumeLockResolver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view output(reinterpret_cast<const char*>(data), size);
    ferrow::VolumeLockResolver::parseLsofOutput(output, "/Volumes/Fuzz Disk");
    return 0;
}
