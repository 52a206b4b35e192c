/*
 * Sets the vendor fields on a row taken by value, so a freshly made row can be passed straight
 * through.
 */
#include "DrevonCore/Engine/FindingTexts.hpp"

namespace drevon {

SmartAttributeItem withVendorValues(SmartAttributeItem row, std::optional<std::int64_t> normalizedValue,
                                    std::optional<std::int64_t> threshold, bool isPreFail) {
    row.normalizedValue = normalizedValue;
    row.threshold = threshold;
    row.isPreFail = isPreFail;
    return row;
}

}  // namespace drevon
