// A feedback server's reply: the first two bytes pick the HTTP status, the rest is the body. Every reply gives
// a receipt or the service's rejection, never anything else.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VyraKit/Cloud/VyraFeedbackError.hpp"
#include "VyraKit/Cloud/VyraFeedbackReceipt.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const long status = 100 + ((data[0] << 8) | data[1]) % 500;
    const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
    const bool success = status >= 200 && status <= 299;
    try {
        vyra::feedbackReceiptFromReply(status, body, 3, vyra::VyraLanguage::en);
        if (!success) std::abort();
    } catch (const vyra::VyraFeedbackError& error) {
        if (success || !error.as<vyra::VyraFeedbackError::ServerRejected>()) std::abort();
    }
    return 0;
}
