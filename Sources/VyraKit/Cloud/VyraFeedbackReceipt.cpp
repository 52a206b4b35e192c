/*
 * Reads the service's reply in two stages: the body is parsed into a JSON object if it is one,
 * then the status decides between throwing and building a receipt. Members are read through
 * helpers that give nothing for a missing or mistyped value, so the caller's defaults stay in
 * place.
 */
#include "VyraKit/Cloud/VyraFeedbackReceipt.hpp"

#include <fmt/format.h>

#include <limits>
#include <optional>

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/Cloud/VyraFeedbackError.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace vyra {
namespace {

std::optional<host::Json> jsonObject(std::string_view body) {
    try {
        auto json = host::parseJson(body);
        // An array or a bare value parses too, but has no members to look up, so it counts as no
        // object.
        if (json.is_object()) return json;
    } catch (const host::JsonDecodeError&) {
    }
    return std::nullopt;
}

std::optional<std::string> stringMember(const host::Json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<std::int64_t> integerMember(const host::Json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end()) return std::nullopt;
    // Unsigned values are checked against the signed maximum before the cast: 9223372036854775808
    // gives nothing instead of turning negative.
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (found->is_number_integer()) return found->get<std::int64_t>();
    return std::nullopt;
}

}  // namespace

VyraFeedbackReceipt feedbackReceiptFromReply(long status, std::string_view body, std::int64_t screenshotsSent,
                                             VyraLanguage language) {
    const auto object = jsonObject(body);
    if (status < 200 || status > 299) {
        auto message = object ? stringMember(*object, "message") : std::nullopt;
        // A 503 with an empty or non-JSON body becomes "HTTP 503".
        if (!message || message->empty()) message = fmt::format("HTTP {}", status);
        throw VyraFeedbackError(VyraFeedbackError::ServerRejected{*message});
    }
    // Starts from the defaults; the lines below overwrite just the members the body supplies.
    VyraFeedbackReceipt receipt{"VYRA-FB-OK", screenshotsSent,
                                vyraText("Thank you! Your feedback has been received.",
                                         "Teşekkürler! Geri bildiriminiz bize ulaştı.", std::nullopt, language)};
    if (!object) return receipt;
    if (auto code = stringMember(*object, "reference_code")) receipt.referenceCode = std::move(*code);
    if (const auto count = integerMember(*object, "attachments_count")) receipt.attachmentsCount = *count;
    // An empty string still counts as supplied here, unlike in the rejection above.
    if (auto message = stringMember(*object, "message")) receipt.message = std::move(*message);
    return receipt;
}

}  // namespace vyra
