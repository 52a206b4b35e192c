// A diagnostic report's text, read for signs of a storage panic; the first byte picks the kind of report its
// file name says it is.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "DrevonCore/Engine/StoragePanicForensicsScanner.hpp"
#include "Support/FuzzScratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::string, 4> fileNames{"Kernel_2024-11-17-031122_Mac-mini.panic",
                                                      "panic-full-2024-11-16-214503.0002.ips",
                                                      "Finder_2024-11-18-114810_Mac-mini.crash",
                                                      "SleepWakeFailure_2024-11-12-071804.diag"};
    fuzz::InputSplitter input(data, size);
    const auto& fileName = fileNames[input.byte() % fileNames.size()];
    drevon::StoragePanicForensicsScanner::classifyDiagnosticReportText(
        fileName, "/Library/Logs/DiagnosticReports/" + fileName, std::chrono::system_clock::time_point{},
        input.restAsText());
    return 0;
}
