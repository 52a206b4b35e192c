#pragma once
// The CSV manifest of a recovery batch: a header line, then one line per written file. Every text
// field is quoted and guarded against spreadsheet formulas; the byte count stands bare.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "PelorinCore/Models/RecoverableFileItem.hpp"

namespace pelorin {

class RecoveryManifest {
public:
    static constexpr std::string_view fileName = "Pelorin-Manifest.csv";

    void add(const RecoverableFileItem& item, std::int64_t bytesWritten, const std::string& sha256,
             const std::string& destinationPath);
    // Lines joined by line feeds, without one after the last.
    std::string text() const;

private:
    std::vector<std::string> lines_{"Name,Category,Source,Bytes,Integrity,SHA256,Destination"};
};

}  // namespace pelorin
