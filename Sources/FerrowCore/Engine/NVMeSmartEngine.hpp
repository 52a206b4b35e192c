#pragma once
// Reads the SMART / Health Information log page of every NVMe drive in the registry.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "FerrowCore/Models/NVMeSmartReport.hpp"

namespace host {
class IORegistry;
class NvmeSmartClient;
}  // namespace host

namespace ferrow {

class NVMeSmartEngine {
public:
    // One report per drive that answered, in registry order; a drive that cannot be read is left out
    // but keeps its place in the numbering of ids ("nvme0", "nvme1", …).
    std::vector<NVMeSmartReport> readAllNVMeReports() const;
    static std::vector<NVMeSmartReport> readAllNVMeReports(const host::IORegistry& registry,
                                                           host::NvmeSmartClient& client);

    // Nothing when fewer than 176 bytes are given.
    static std::optional<NVMeSmartReport> parseNVMeSmartLog(std::span<const std::uint8_t> bytes,
                                                            const std::string& id, const std::string& modelName);
};

}  // namespace ferrow
