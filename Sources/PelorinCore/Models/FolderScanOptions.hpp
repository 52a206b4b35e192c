#pragma once
// What a folder rescue scan looks for; the caller sets every field.

#include <cstdint>

namespace pelorin {

struct FolderScanOptions {
    bool includeDocumentVersions = false;
    bool includeHiddenAndTempFiles = false;
    bool includeTrashAndAutoSave = false;
    bool includeEditorLocalHistory = false;
    bool detectCorruptedMedia = false;
    bool includeRegularFiles = false;
    std::int64_t maxItems = 0;  // 0 or less finds nothing

    bool operator==(const FolderScanOptions&) const = default;
};

}  // namespace pelorin
