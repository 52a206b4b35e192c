// A chat service's reply: the first two bytes pick the HTTP status, the rest is the body. Every reply gives a
// text, one of the client's own failures or the JSON reader's error, never anything else; a failed status is
// always the HTTP failure.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/Cloud/VyraAIClient.hpp"
#include "VyraKit/Cloud/VyraAIClientError.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const long status = ((data[0] << 8) | data[1]) % 600;
    const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
    const bool failedStatus = status != 0 && (status < 200 || status > 299);
    try {
        vyra::vyraAIReplyText(status, body);
        if (failedStatus || status == 0) std::abort();
    } catch (const vyra::VyraAIClientError& error) {
        if (failedStatus != (error.as<vyra::VyraAIClientError::HttpError>() != nullptr)) std::abort();
        error.localizedDescription();
    } catch (const host::JsonDecodeError&) {
        if (failedStatus || status == 0) std::abort();
    }
    return 0;
}
