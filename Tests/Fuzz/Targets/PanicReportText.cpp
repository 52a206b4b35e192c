// A diagnostic report's text, read for signs of a storage panic.
#include <cstdint>
#include <string_view>

#include "DrevonCore/Engine/StoragePanicForensicsScanner.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    drevon::StoragePanicForensicsScanner::classifyDiagnosticReportText(text);
    return 0;
}
