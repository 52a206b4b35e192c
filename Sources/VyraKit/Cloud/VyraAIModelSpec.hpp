#pragma once
// One model as the catalogue describes it, with the smaller records it is made of: what it takes in and gives
// out, its feature flags, prices, speed and quality estimates, and what running it locally needs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"
#include "VyraKit/Cloud/VyraAILocalizedText.hpp"

namespace vyra {

struct VyraAIModelModalities {
    std::vector<std::string> input;
    std::vector<std::string> output;
    bool operator==(const VyraAIModelModalities&) const = default;
};

struct VyraAIModelCapabilities {
    bool toolCalling = false;
    bool parallelToolCalling = false;
    bool vision = false;
    bool reasoning = false;
    bool structuredOutputs = false;
    bool jsonMode = false;
    bool streaming = false;
    bool systemPrompt = false;
    bool promptCaching = false;
    bool webSearch = false;
    bool computerUse = false;
    bool codeExecution = false;
    bool pdfInput = false;
    bool audioInput = false;
    bool audioOutput = false;
    bool operator==(const VyraAIModelCapabilities&) const = default;
};

// Prices in `currency` per one million tokens.
struct VyraAIModelPricing {
    std::string currency;
    std::optional<double> inputPer1M;
    std::optional<double> outputPer1M;
    std::optional<double> cachedInputPer1M;
    std::optional<double> cacheWritePer1M;
    std::optional<double> batchInputPer1M;
    std::optional<double> batchOutputPer1M;
    bool freeTierAvailable = false;

    // Input and output each absent or zero; the other prices and the free tier play no part.
    bool isFree() const;
    bool operator==(const VyraAIModelPricing&) const = default;
};

struct VyraAIModelPerformance {
    std::string speedTier;
    std::optional<std::int64_t> tokensPerSecEstimate;
    std::optional<std::int64_t> ttftMsEstimate;
    std::optional<std::int64_t> qualityScore;
    std::optional<std::int64_t> codingScore;
    std::optional<std::int64_t> agenticScore;
    std::optional<std::int64_t> visionScore;
    std::optional<std::int64_t> reasoningScore;
    bool operator==(const VyraAIModelPerformance&) const = default;
};

struct VyraAILocalModelSpecs {
    std::optional<double> parameterSizeB;
    std::optional<double> activeParametersB;
    std::optional<std::string> architecture;
    std::optional<std::string> quantizationDefault;
    std::optional<std::vector<std::string>> quantizations;
    std::optional<double> minRamGb;
    std::optional<double> recommendedRamGb;
    std::optional<double> diskSizeGb;
    std::optional<std::int64_t> kvCacheMbPer4k;
    std::optional<bool> appleSiliconOptimized;
    std::optional<std::string> ollamaTag;
    std::optional<std::string> lmStudioId;
    std::optional<std::string> mlxRepo;
    std::optional<std::string> huggingFaceRepo;
    bool operator==(const VyraAILocalModelSpecs&) const = default;
};

// Whether a local model fits the host's memory.
enum class VyraAIRamFit { comfortable, tight, exceeds, cloud };

std::string_view rawValue(VyraAIRamFit fit);
std::optional<VyraAIRamFit> fromRawValue(host::Tag<VyraAIRamFit>, std::string_view raw);

struct VyraAIModelSpec {
    std::string id;
    std::string providerId;
    std::string apiModelId;
    std::vector<std::string> aliases;
    std::string displayName;
    std::string family;
    std::string vendor;
    std::string tier;
    std::string deployment;
    std::string status;
    std::optional<std::string> releaseDate;
    std::optional<std::string> knowledgeCutoff;
    std::optional<std::string> license;
    std::int64_t contextWindow = 0;
    std::int64_t maxOutputTokens = 0;
    std::int64_t defaultMaxOutputTokens = 0;
    double defaultTemperature = 0;
    bool supportsTemperature = false;
    bool usesMaxCompletionTokens = false;
    VyraAIModelModalities modalities;
    VyraAIModelCapabilities capabilities;
    std::vector<std::string> reasoningEffortLevels;
    std::optional<VyraAIModelPricing> pricing;
    std::optional<VyraAIModelPerformance> performance;
    std::optional<VyraAILocalModelSpecs> localSpecs;
    std::vector<std::string> recommendedFor;
    std::vector<std::string> tags;
    std::int64_t sortOrder = 0;
    VyraAILocalizedText summary;
    VyraAILocalizedList strengths;
    VyraAILocalizedList limitations;

    bool isLocal() const;
    // `cloud` for a model that is not local or has no local-run facts; otherwise the host's memory against the
    // comfortable amount first (recommended, else 1.5 × the minimum), then the minimum (else 8 GB).
    VyraAIRamFit ramFit(double hostRamGB) const;
    bool operator==(const VyraAIModelSpec&) const = default;
};

void toJson(host::Json& out, const VyraAIModelModalities& value);
void fromJson(const host::Json& in, VyraAIModelModalities& value);
void toJson(host::Json& out, const VyraAIModelCapabilities& value);
void fromJson(const host::Json& in, VyraAIModelCapabilities& value);
void toJson(host::Json& out, const VyraAIModelPricing& value);
void fromJson(const host::Json& in, VyraAIModelPricing& value);
void toJson(host::Json& out, const VyraAIModelPerformance& value);
void fromJson(const host::Json& in, VyraAIModelPerformance& value);
void toJson(host::Json& out, const VyraAILocalModelSpecs& value);
void fromJson(const host::Json& in, VyraAILocalModelSpecs& value);
void toJson(host::Json& out, const VyraAIModelSpec& value);
void fromJson(const host::Json& in, VyraAIModelSpec& value);

}  // namespace vyra
