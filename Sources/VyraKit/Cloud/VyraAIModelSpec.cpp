/*
 * Translates a catalogue model and its nested records to and from JSON, and derives three answers
 * from their fields: whether a price list is free, whether a model is local, and how it fits in
 * the host's memory. The JSON keys of each record are listed once, in a member template that runs
 * with a writer or with a reader, so the two directions cannot drift apart. The toJson and
 * fromJson functions at the end only choose which of the two is used. Nothing here keeps state
 * between calls.
 */
#include "VyraKit/Cloud/VyraAIModelSpec.hpp"

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/RawEnum.hpp"
#include "VyraKit/Cloud/VyraAIProviderSpec.hpp"

namespace vyra {
namespace {

// Stands in when a local model states no minimum. With no recommended amount either, hosts below 8
// GB exceed, 8 up to 12 are tight, and 12 or more are comfortable.
constexpr double defaultMinRamGb = 8;
// Applied only when no recommended amount is given: a 16 GB minimum then becomes comfortable at 24
// GB.
constexpr double comfortableOverMinimum = 1.5;

// Both directions of the name lookup read this table alone, so a new enumerator needs its own row
// here.
constexpr auto kRamFits = host::makeRawTable<VyraAIRamFit, std::string_view>({
    {VyraAIRamFit::comfortable, "comfortable"},
    {VyraAIRamFit::tight, "tight"},
    {VyraAIRamFit::exceeds, "exceeds"},
    {VyraAIRamFit::cloud, "cloud"},
});

// An unknown price counts the same as a price of zero.
bool isZeroOrAbsent(const std::optional<double>& price) { return !price || *price == 0; }

// Record is deduced as const when writing and non-const when reading, which lets one body serve
// both. Each call on the coder gives back something callable, hence the chain.
template <class Coder, class Record>
void modalityMembers(Coder&& coder, Record& v) {
    coder("input", v.input)("output", v.output);
}

// The key strings are independent of the C++ names: a field can be renamed freely, but a changed
// key no longer matches documents already written.
template <class Coder, class Record>
void capabilityMembers(Coder&& coder, Record& v) {
    coder("toolCalling", v.toolCalling)("parallelToolCalling", v.parallelToolCalling)("vision", v.vision)(
        "reasoning", v.reasoning)("structuredOutputs", v.structuredOutputs)("jsonMode", v.jsonMode)(
        "streaming", v.streaming)("systemPrompt", v.systemPrompt)("promptCaching", v.promptCaching)(
        "webSearch", v.webSearch)("computerUse", v.computerUse)("codeExecution", v.codeExecution)(
        "pdfInput", v.pdfInput)("audioInput", v.audioInput)("audioOutput", v.audioOutput);
}

// The amounts are handed over as optionals, so a missing price stays distinct from a price of zero
// in the record, although isFree treats them alike.
template <class Coder, class Record>
void pricingMembers(Coder&& coder, Record& v) {
    coder("currency", v.currency)("inputPer1M", v.inputPer1M)("outputPer1M", v.outputPer1M)(
        "cachedInputPer1M", v.cachedInputPer1M)("cacheWritePer1M", v.cacheWritePer1M)(
        "batchInputPer1M", v.batchInputPer1M)("batchOutputPer1M", v.batchOutputPer1M)("freeTierAvailable",
                                                                                        v.freeTierAvailable);
}

template <class Coder, class Record>
void performanceMembers(Coder&& coder, Record& v) {
    coder("speedTier", v.speedTier)("tokensPerSecEstimate", v.tokensPerSecEstimate)("ttftMsEstimate",
                                                                                     v.ttftMsEstimate)(
        "qualityScore", v.qualityScore)("codingScore", v.codingScore)("agenticScore", v.agenticScore)(
        "visionScore", v.visionScore)("reasoningScore", v.reasoningScore);
}

// Every field of this record is optional; ramFit has its own substitutes for the two memory
// amounts.
template <class Coder, class Record>
void localSpecMembers(Coder&& coder, Record& v) {
    coder("parameterSizeB", v.parameterSizeB)("activeParametersB", v.activeParametersB)("architecture",
                                                                                         v.architecture)(
        "quantizationDefault", v.quantizationDefault)("quantizations", v.quantizations)("minRamGb", v.minRamGb)(
        "recommendedRamGb", v.recommendedRamGb)("diskSizeGb", v.diskSizeGb)("kvCacheMbPer4k", v.kvCacheMbPer4k)(
        "appleSiliconOptimized", v.appleSiliconOptimized)("ollamaTag", v.ollamaTag)("lmStudioId", v.lmStudioId)(
        "mlxRepo", v.mlxRepo)("huggingFaceRepo", v.huggingFaceRepo);
}

// The nested records are passed whole and rely on their own toJson and fromJson overloads declared
// in the header. A field added to the struct must be added here too, or it is lost in JSON while
// the defaulted equality still compares it.
template <class Coder, class Record>
void modelMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("providerId", v.providerId)("apiModelId", v.apiModelId)("aliases", v.aliases)(
        "displayName", v.displayName)("family", v.family)("vendor", v.vendor)("tier", v.tier)(
        "deployment", v.deployment)("status", v.status)("releaseDate", v.releaseDate)("knowledgeCutoff",
                                                                                       v.knowledgeCutoff)(
        "license", v.license)("contextWindow", v.contextWindow)("maxOutputTokens", v.maxOutputTokens)(
        "defaultMaxOutputTokens", v.defaultMaxOutputTokens)("defaultTemperature", v.defaultTemperature)(
        "supportsTemperature", v.supportsTemperature)("usesMaxCompletionTokens", v.usesMaxCompletionTokens)(
        "modalities", v.modalities)("capabilities", v.capabilities)("reasoningEffortLevels",
                                                                    v.reasoningEffortLevels)(
        "pricing", v.pricing)("performance", v.performance)("localSpecs", v.localSpecs)("recommendedFor",
                                                                                        v.recommendedFor)(
        "tags", v.tags)("sortOrder", v.sortOrder)("summary", v.summary)("strengths", v.strengths)("limitations",
                                                                                                   v.limitations);
}

}  // namespace

std::string_view rawValue(VyraAIRamFit fit) { return kRamFits.raw(fit); }

// The tag argument carries no data; it selects the overload by type, which the return type alone
// could not do.
std::optional<VyraAIRamFit> fromRawValue(host::Tag<VyraAIRamFit>, std::string_view raw) { return kRamFits.find(raw); }

// A record with no prices at all is free, as is one with no input price and an output price of 0;
// input 0 with output 0.6 is not.
bool VyraAIModelPricing::isFree() const { return isZeroOrAbsent(inputPer1M) && isZeroOrAbsent(outputPer1M); }

bool VyraAIModelSpec::isLocal() const { return isLocalDeployment(deployment); }

// With a 16 GB minimum and no recommendation, a 32 GB host is comfortable, a 16 GB host tight and
// a 12 GB host exceeds. Both bounds are inclusive.
VyraAIRamFit VyraAIModelSpec::ramFit(double hostRamGB) const {
    // Also guards the reads of localSpecs below, which need a value to be present.
    if (!isLocal() || !localSpecs) return VyraAIRamFit::cloud;
    const double minimum = localSpecs->minRamGb.value_or(defaultMinRamGb);
    const double comfortable = localSpecs->recommendedRamGb.value_or(minimum * comfortableOverMinimum);
    // Tested before the minimum, so a recommended amount lower than the minimum wins: recommended
    // 8, minimum 16 and a host of 10 give comfortable.
    if (hostRamGB >= comfortable) return VyraAIRamFit::comfortable;
    if (hostRamGB >= minimum) return VyraAIRamFit::tight;
    return VyraAIRamFit::exceeds;
}

// The writer or reader is a temporary wrapped around the Json for this one call; the template's
// forwarding reference is what lets it bind.
void toJson(host::Json& out, const VyraAIModelModalities& v) { modalityMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, VyraAIModelModalities& v) { modalityMembers(host::JsonObjectReader{in}, v); }
void toJson(host::Json& out, const VyraAIModelCapabilities& v) { capabilityMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, VyraAIModelCapabilities& v) { capabilityMembers(host::JsonObjectReader{in}, v); }
void toJson(host::Json& out, const VyraAIModelPricing& v) { pricingMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, VyraAIModelPricing& v) { pricingMembers(host::JsonObjectReader{in}, v); }
void toJson(host::Json& out, const VyraAIModelPerformance& v) { performanceMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, VyraAIModelPerformance& v) { performanceMembers(host::JsonObjectReader{in}, v); }
void toJson(host::Json& out, const VyraAILocalModelSpecs& v) { localSpecMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, VyraAILocalModelSpecs& v) { localSpecMembers(host::JsonObjectReader{in}, v); }
void toJson(host::Json& out, const VyraAIModelSpec& v) { modelMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, VyraAIModelSpec& v) { modelMembers(host::JsonObjectReader{in}, v); }

}  // namespace vyra
