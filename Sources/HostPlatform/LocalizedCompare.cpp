#include "HostPlatform/LocalizedCompare.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <cstdint>
#include <memory>

namespace host {

namespace {

// One collator for the process; ICU collators may be used by several threads at once for comparing.
const icu::Collator* collator() {
    static const std::unique_ptr<icu::Collator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> created(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !created) return std::unique_ptr<icu::Collator>();
        created->setStrength(icu::Collator::SECONDARY);
        created->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return U_SUCCESS(status) ? std::move(created) : std::unique_ptr<icu::Collator>();
    }();
    return instance.get();
}

std::weak_ordering bytewise(std::string_view a, std::string_view b) {
    const auto order = a.compare(b);
    return order < 0 ? std::weak_ordering::less : order > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

}  // namespace

std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b) {
    const auto* c = collator();
    // Without ICU data there is no better order to offer; texts beyond ICU's 32-bit lengths do not occur as names.
    constexpr std::size_t limit = INT32_MAX;
    if (c == nullptr || a.size() > limit || b.size() > limit) return bytewise(a, b);
    UErrorCode status = U_ZERO_ERROR;
    const auto result = c->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                       icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return bytewise(a, b);
    return result == UCOL_LESS ? std::weak_ordering::less
           : result == UCOL_GREATER ? std::weak_ordering::greater
                                    : std::weak_ordering::equivalent;
}

}  // namespace host
