#pragma once
// One image attached to a feedback submission.

#include <cstdint>
#include <string>
#include <vector>

#include "HostPlatform/Uuid.hpp"

namespace vyra {

struct VyraFeedbackScreenshot {
    host::Uuid id;          // identity in a list of attachments
    std::string filename;   // the name sent in the form
    std::string mimeType;   // "image/png" for pasteboard screenshots
    std::vector<std::uint8_t> data;

    // The byte count as people read it ("1.5 MB").
    std::string formattedSize() const;

    bool operator==(const VyraFeedbackScreenshot&) const = default;
};

}  // namespace vyra
