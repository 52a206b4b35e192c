#pragma once
// The feedback service's acknowledgement, and how its reply becomes one.

#include <cstdint>
#include <string>
#include <string_view>

#include "VyraKit/Localization/VyraLanguage.hpp"

namespace vyra {

struct VyraFeedbackReceipt {
    std::string referenceCode;
    std::int64_t attachmentsCount = 0;
    std::string message;

    bool operator==(const VyraFeedbackReceipt&) const = default;
};

// The receipt of a reply with an HTTP status and body, for a submission that sent `screenshotsSent`
// attachments. A 2xx reply always gives a receipt: members of a JSON object body that are missing or of another
// type take their defaults ("VYRA-FB-OK", the count sent, the thank-you text in `language`). Any other status
// throws VyraFeedbackError serverRejected with the body's non-empty "message", else "HTTP <status>". The body is
// outside input: nothing in it can make this fail otherwise.
VyraFeedbackReceipt feedbackReceiptFromReply(long status, std::string_view body, std::int64_t screenshotsSent,
                                             VyraLanguage language);

}  // namespace vyra
