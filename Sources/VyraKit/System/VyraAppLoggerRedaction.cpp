// Secrets that must never reach the log file or the system log.
#include <array>
#include <optional>
#include <string>

#include "HostPlatform/Regex.hpp"
#include "VyraKit/System/VyraAppLogger.hpp"

namespace vyra {
namespace {

struct RedactionRule {
    std::string_view pattern;
    std::string_view replacement;
};

// Applied in this order, each to the output of the one before.
constexpr std::array<RedactionRule, 4> rules{{
    // HTTP bearer credentials: the word and its white space stay.
    {R"((?i)(bearer\s+)[A-Za-z0-9._\-]{8,})", "$1[REDACTED]"},
    // Secret keys of AI chat services.
    {R"(\bsk-[A-Za-z0-9_\-]{10,}\b)", "[REDACTED_KEY]"},
    // Cloud API keys.
    {R"(\bAIza[0-9A-Za-z\-_]{16,}\b)", "[REDACTED_KEY]"},
    // key = value settings; the key word may end a longer word (access_token=…). A quoted value is
    // left alone, since the value must begin with a character outside the excluded set.
    {R"((?i)((?:api[_-]?key|token|secret|password)\s*[:=]\s*)[^\s,;"']+)", "$1[REDACTED]"},
}};

// Compiled once; a compiled expression may be shared by threads. A rule that does not compile is skipped.
const std::array<std::optional<host::Regex>, rules.size()>& compiledRules() {
    static const auto compiled = [] {
        std::array<std::optional<host::Regex>, rules.size()> out;
        for (std::size_t i = 0; i < rules.size(); ++i) out[i] = host::Regex::compile(rules[i].pattern);
        return out;
    }();
    return compiled;
}

}  // namespace

std::string VyraAppLogger::redactSecrets(std::string_view text) {
    std::string redacted(text);
    const auto& compiled = compiledRules();
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (compiled[i]) redacted = compiled[i]->replaceAll(redacted, rules[i].replacement);
    }
    return redacted;
}

}  // namespace vyra
