// An AI model catalogue document or its sync record, as the catalogue service or the disk cache hands it over;
// the first byte picks which. Decoding gives the whole record or an error, never anything in between, and a
// decoded record reads back unchanged from its own encoding.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/Cloud/VyraAIModelCatalogDocument.hpp"
#include "VyraKit/Cloud/VyraAIModelSyncMeta.hpp"

namespace {

template <class Record>
void roundTrip(std::string_view text, void (*use)(const Record&)) {
    Record record;
    try {
        record = host::decodeJson<Record>(text);
    } catch (const host::JsonDecodeError&) {
        return;
    }
    use(record);
    if (host::decodeJson<Record>(host::encodeJson(record)) != record) std::abort();
}

void lookUp(const vyra::VyraAIModelCatalogDocument& document) {
    for (const auto& model : document.models) {
        document.model(model.id);
        model.ramFit(16);
        if (model.pricing) model.pricing->isFree();
        document.provider(model.providerId);
    }
    document.filteredModels(std::nullopt, "local", "coding", true, true);
}

void noUse(const vyra::VyraAIModelSyncMeta&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        roundTrip<vyra::VyraAIModelCatalogDocument>(text, &lookUp);
    } else {
        roundTrip<vyra::VyraAIModelSyncMeta>(text, &noUse);
    }
    return 0;
}
