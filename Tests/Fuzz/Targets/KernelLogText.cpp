// The kernel log's text as the log tool prints it.
#include <cstdint>
#include <string_view>

#include "DrevonCore/Engine/KernelDriverTelemetryReader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    drevon::KernelDriverTelemetryReader::parseKernelLogOutput(text, 50);
    return 0;
}
