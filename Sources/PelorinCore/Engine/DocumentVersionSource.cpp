/*
 * Supplies one shared, stateless version source, created on the first call and kept until the
 * program ends, that lists no versions.
 */
#include "PelorinCore/Engine/DocumentVersionSource.hpp"

namespace pelorin {
namespace {

class NoStoredVersions final : public DocumentVersionSource {
public:
    std::vector<DocumentVersion> otherVersions(const std::string&) const override { return {}; }
};

}  // namespace

std::shared_ptr<const DocumentVersionSource> DocumentVersionSource::system() {
    static const auto source = std::make_shared<const NoStoredVersions>();
    return source;
}

}  // namespace pelorin
