#pragma once
// What kind of document a carved container holds, told from the names that its first bytes carry:
// the stream names of an OLE compound file, the member names of a ZIP archive.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pelorin::CarvedDocumentKinds {

struct DocumentKind {
    std::string_view fileExtension;
    std::string_view notes;
};

// Excel and PowerPoint by their stream names, Word otherwise.
DocumentKind compoundFileKind(std::span<const std::uint8_t> head);

// An office, e-book or iWork document by its member names; nothing for a plain archive.
std::optional<DocumentKind> zipDocumentKind(std::span<const std::uint8_t> head);

}  // namespace pelorin::CarvedDocumentKinds
