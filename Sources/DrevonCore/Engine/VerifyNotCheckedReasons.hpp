#pragma once
// Why a file-system check could not look at a volume, as the disk utility says it (always in English), in
// Turkish for the report's Turkish summary. Paths, names and numbers are kept as they stand.

#include <string>

namespace drevon {

// The reason in Turkish when it is one the disk utility gives; any other reason as it stands.
std::string notCheckedReasonTR(const std::string& reasonEN);

}  // namespace drevon
