#pragma once
// Earlier versions of a document that the system stores apart from the document itself. This
// system keeps no such store, so its source lists none; the seam lets a platform that has one,
// and tests, supply them.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelorin {

struct DocumentVersion {
    std::string storedPath;  // where the stored copy lies
    std::optional<std::chrono::system_clock::time_point> modifiedAt;
};

class DocumentVersionSource {
public:
    virtual ~DocumentVersionSource() = default;
    // The stored versions of the document at `filePath` other than the current one, in the store's order.
    virtual std::vector<DocumentVersion> otherVersions(const std::string& filePath) const = 0;

    static std::shared_ptr<const DocumentVersionSource> system();
};

}  // namespace pelorin
