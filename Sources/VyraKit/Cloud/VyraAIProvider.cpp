/*
 * Answers each question about a chat provider from one constant table with a row per provider.
 * Most lookups index the table by the enumerator's value, while the lookup by name searches it.
 * The views returned point at string literals and stay valid for the whole run.
 */
#include "VyraKit/Cloud/VyraAIProvider.hpp"

#include <cstddef>

#include "VyraKit/Localization/VyraText.hpp"

namespace vyra {
namespace {

struct ProviderRow {
    VyraAIProvider provider;
    std::string_view raw;
    std::string_view nameEN;
    std::string_view nameTR;
    std::string_view endpoint;
    std::string_view model;
};

// Row order must match the enumerator order in the header, because rowOf uses the enumerator's
// value as the index: openAI is 1 and takes the second row.
constexpr ProviderRow kProviders[] = {
    {VyraAIProvider::ollamaLocal, "ollamaLocal", "Local Ollama (100% Offline)", "Yerel Ollama (%100 Çevrimdışı)",
     "http://127.0.0.1:11434/api/chat", "llama3.2"},
    {VyraAIProvider::openAI, "openAI", "OpenAI-Compatible (BYO Key)", "OpenAI Uyumlu (Kendi Anahtarın)",
     "https://api.openai.com/v1/chat/completions", "gpt-4o-mini"},
    {VyraAIProvider::brantovelCredits, "brantovelCredits", "Brantovel Credits (account.brantovel.com)",
     "Brantovel Kredisi (account.brantovel.com)", "https://api.brantovel.com/v1/ai/chat", "brantovel-doc-fast"},
};

// No bounds check: the value must be one of the declared enumerators.
const ProviderRow& rowOf(VyraAIProvider provider) { return kProviders[static_cast<std::size_t>(provider)]; }

}  // namespace

std::string_view rawValue(VyraAIProvider provider) { return rowOf(provider).raw; }

std::optional<VyraAIProvider> fromRawValue(host::Tag<VyraAIProvider>, std::string_view raw) {
    for (const auto& row : kProviders) {
        // Compares bytes exactly, so "openai" finds nothing and yields nullopt.
        if (row.raw == raw) return row.provider;
    }
    return std::nullopt;
}

const std::array<VyraAIProvider, 3>& allCases(host::Tag<VyraAIProvider>) {
    // Kept apart from the table, so a new provider must be added here as well; static storage
    // keeps the returned reference valid.
    static constexpr std::array<VyraAIProvider, 3> cases = {VyraAIProvider::ollamaLocal, VyraAIProvider::openAI,
                                                            VyraAIProvider::brantovelCredits};
    return cases;
}

std::string displayName(VyraAIProvider provider) {
    const auto& row = rowOf(provider);
    // The language is looked up on each call, so the result should not be kept across a language
    // change.
    return vyraText(row.nameEN, row.nameTR, std::nullopt, VyraLanguage::current());
}

std::string_view defaultEndpoint(VyraAIProvider provider) { return rowOf(provider).endpoint; }

std::string_view defaultModel(VyraAIProvider provider) { return rowOf(provider).model; }

}  // namespace vyra
