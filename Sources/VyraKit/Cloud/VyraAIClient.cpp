/*
 * Sends a system and a user prompt to a chat endpoint and returns the text of the reply. The
 * address and key are checked before a request is built, so bad settings cause no network traffic.
 * The response's status and body then go to vyraAIReplyText, which needs no session and looks for
 * the text in several reply shapes.
 */
#include "VyraKit/Cloud/VyraAIClient.hpp"

#include <span>

#include "HostPlatform/CharacterPrefix.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "VyraKit/Cloud/VyraAIClientError.hpp"
#include "VyraKit/Cloud/VyraServiceAddress.hpp"
#include "VyraKit/System/Utf8Decoding.hpp"

namespace vyra {
namespace {

constexpr double requestTimeoutSeconds = 90;
constexpr std::size_t errorMessageCharacters = 300;
constexpr std::size_t replyLimitBytes = 4 * 1024 * 1024;

// A body that is not valid UTF-8 gives an empty message, so no broken text reaches the error; the
// limit counts characters, not bytes.
std::string errorMessage(std::string_view body) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    if (!isValidUtf8(bytes)) return {};
    return host::prefixCharacters(body, errorMessageCharacters);
}

// Null when the key or its content is missing or of another type. The pointer leads into `holder`
// and is valid only as long as that lives.
const std::string* contentOf(const host::Json& holder, const char* key) {
    const auto message = holder.find(key);
    if (message == holder.end() || !message->is_object()) return nullptr;
    const auto content = message->find("content");
    if (content == message->end() || !content->is_string()) return nullptr;
    return &content->get_ref<const std::string&>();
}

// Tries the first choice's message, then a top-level message, then a "response" string;
// {"choices": [], "message": {"content": "Hi"}} gives "Hi". An empty string counts as found and
// ends the search.
const std::string* replyTextIn(const host::Json& reply) {
    if (const auto choices = reply.find("choices");
        choices != reply.end() && choices->is_array() && !choices->empty() && choices->front().is_object()) {
        if (const auto* text = contentOf(choices->front(), "message")) return text;
    }
    if (const auto* text = contentOf(reply, "message")) return text;
    const auto response = reply.find("response");
    if (response != reply.end() && response->is_string()) return &response->get_ref<const std::string&>();
    return nullptr;
}

std::string requestBody(std::string_view systemPrompt, std::string_view userPrompt, const VyraAIConfig& config) {
    host::Json body = {{"model", config.model},
                       {"messages",
                        host::Json::array({{{"role", "system"}, {"content", std::string(systemPrompt)}},
                                           {{"role", "user"}, {"content", std::string(userPrompt)}}})}};
    // Ollama streams its answer in pieces unless told not to, and the reply is parsed as one JSON
    // value.
    if (config.provider == VyraAIProvider::ollamaLocal) body["stream"] = false;
    return host::serializeJson(body, host::JsonStyle::compact);
}

}  // namespace

VyraAIClient::VyraAIClient() : VyraAIClient(sharedHttpSession()) {}

VyraAIClient::VyraAIClient(std::shared_ptr<VyraHttpSession> session) : session_(std::move(session)) {}

std::string VyraAIClient::complete(std::string_view systemPrompt, std::string_view userPrompt,
                                   const VyraAIConfig& config, const std::optional<std::string>& apiKey) const {
    if (!parsesAsURL(config.endpointURL)) throw VyraAIClientError(VyraAIClientError::InvalidEndpoint{});
    const bool keyed = config.provider != VyraAIProvider::ollamaLocal;
    // A key of nothing but whitespace counts as missing. The local provider needs no key, and one
    // given for it is not sent.
    if (keyed && (!apiKey || host::trimmingWhitespaceAndNewlines(*apiKey).empty())) {
        throw VyraAIClientError(VyraAIClientError::MissingAPIKey{});
    }

    VyraHttpRequest request{"POST", config.endpointURL, {{"Content-Type", "application/json"}}, {},
                            requestTimeoutSeconds, replyLimitBytes};
    if (keyed) request.headers.emplace_back("Authorization", "Bearer " + *apiKey);
    const auto body = requestBody(systemPrompt, userPrompt, config);
    request.body.assign(body.begin(), body.end());

    const auto response = session_->send(request);
    return vyraAIReplyText(response.status, response.body);
}

std::string vyraAIReplyText(long status, std::string_view body) {
    // Tested before the range check, which would otherwise report status 0 as an HTTP error.
    if (status == 0) throw VyraAIClientError(VyraAIClientError::EmptyResponse{});
    if (status < 200 || status > 299) {
        throw VyraAIClientError(VyraAIClientError::HttpError{status, errorMessage(body)});
    }
    const auto reply = host::parseJson(body);
    // A bare value such as 42 is a decoding error, while an array such as [1] is accepted as JSON
    // but counts as an empty response.
    if (!reply.is_object() && !reply.is_array()) throw host::JsonDecodeError("The reply is no JSON object or array");
    if (!reply.is_object()) throw VyraAIClientError(VyraAIClientError::EmptyResponse{});
    const auto* text = replyTextIn(reply);
    if (!text) throw VyraAIClientError(VyraAIClientError::EmptyResponse{});
    // Trimming happens after the null check, so a reply of only whitespace returns an empty string
    // and does not throw.
    return host::trimmingWhitespaceAndNewlines(*text);
}

}  // namespace vyra
