/*
 * Collects one comma-separated line per recovered file in memory and joins them on request;
 * writing the result out is left to the caller.
 */
#include "PelorinCore/Engine/RecoveryManifest.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace pelorin {

void RecoveryManifest::add(const RecoverableFileItem& item, std::int64_t bytesWritten, const std::string& sha256,
                           const std::string& destinationPath) {
    using vyra::VyraByteFormatter::csvSafeField;
    // The seven values must keep the order of the header that lines_ starts with, since nothing
    // else ties values to columns.
    lines_.push_back(fmt::format("{},{},{},{},{},{},{}", csvSafeField(item.displayName),
                                 csvSafeField(rawValue(item.category)), csvSafeField(rawValue(item.sourceKind)),
                                 bytesWritten, csvSafeField(rawValue(item.integrity)), csvSafeField(sha256),
                                 csvSafeField(destinationPath)));
}

std::string RecoveryManifest::text() const { return fmt::format("{}", fmt::join(lines_, "\n")); }

}  // namespace pelorin
