/*
 * Gives a screenshot's size as readable text by passing its byte count to `VyraByteFormatter`.
 */
#include "VyraKit/Cloud/VyraFeedbackScreenshot.hpp"

#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace vyra {

std::string VyraFeedbackScreenshot::formattedSize() const {
    return VyraByteFormatter::format(static_cast<std::int64_t>(data.size()));
}

}  // namespace vyra
