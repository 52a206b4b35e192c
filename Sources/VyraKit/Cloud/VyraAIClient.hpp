#pragma once
// The kit's one-shot AI chat: a system prompt and a user prompt go to one provider, the reply text comes back.
// No streaming, no history, no retry; the key reaches the client only as an argument. complete() blocks while
// the request is in flight: call it off the main thread. Any thread may call it, also concurrently.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VyraKit/Cloud/VyraAIConfig.hpp"
#include "VyraKit/Cloud/VyraHttpSession.hpp"

namespace vyra {

class VyraAIClient {
public:
    // Sends through the process-wide session.
    VyraAIClient();
    explicit VyraAIClient(std::shared_ptr<VyraHttpSession> session);

    // The reply text, trimmed. Throws VyraAIClientError; the session's VyraHttpTransportError and the JSON
    // reader's host::JsonDecodeError pass through unchanged.
    std::string complete(std::string_view systemPrompt, std::string_view userPrompt, const VyraAIConfig& config,
                         const std::optional<std::string>& apiKey) const;

private:
    std::shared_ptr<VyraHttpSession> session_;
};

// The reply text of a chat service's answer: the first choice's message (OpenAI-compatible), else the top-level
// message (Ollama's chat), else a top-level "response" text; trimmed. Throws as complete() does.
std::string vyraAIReplyText(long status, std::string_view body);

}  // namespace vyra
