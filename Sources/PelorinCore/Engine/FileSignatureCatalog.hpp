#pragma once
// The fixed list of formats the carving engines look for, and the one mapping from a file-name
// extension to a rescue category that every rescue engine uses.

#include <string_view>
#include <vector>

#include "PelorinCore/Models/FileSignatureSpec.hpp"
#include "PelorinCore/Models/RescueFileCategory.hpp"

namespace pelorin::FileSignatureCatalog {

// Built once, on first use; read-only afterwards. Formats that share a header (RIFF, ftyp) keep
// the order in which carvers should try them.
const std::vector<FileSignatureSpec>& allSignatures();

// The extension without the dot, in any case; an unknown one (or one with the dot) is `other`.
RescueFileCategory category(std::string_view forExtension);

}  // namespace pelorin::FileSignatureCatalog
