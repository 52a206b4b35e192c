#pragma once
// Bilingual text templates of the findings the scorers produce, kept as data. A template names the
// measured values it shows in braces ({n}, {temp} …); the scorer fills them in when it builds the
// alert or the row, so a template never sees text it has not been handed as a value.

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"

namespace drevon {

struct AlertTexts {
    std::string_view id;
    std::string_view titleEN;
    std::string_view titleTR;
    std::string_view detailEN;
    std::string_view detailTR;
    std::string_view actionEN;
    std::string_view actionTR;
};

struct AttributeRowTexts {
    std::string_view id;
    std::string_view code;
    std::string_view nameEN;
    std::string_view nameTR;
    SmartAttributeCategory category;
    std::string_view explanationEN;
    std::string_view explanationTR;
    std::string_view remediationEN;
    std::string_view remediationTR;
};

// The measured part of a generated row; the vendor values stay absent unless a scorer has them.
struct AttributeRowValue {
    std::uint64_t rawValue = 0;
    std::string formattedValue;
    SmartAttributeSeverity severity = SmartAttributeSeverity::ok;
    std::optional<std::int64_t> normalizedValue;
    std::optional<std::int64_t> threshold;
    bool isPreFail = false;
};

template <class... Values>
std::string fillTemplate(std::string_view text, const Values&... values) {
    return fmt::format(fmt::runtime(text), values...);
}

template <class... Values>
FailurePredictionAlert makeAlert(const AlertTexts& texts, SmartAttributeSeverity severity, bool suggestPelorin,
                                 const Values&... values) {
    return {std::string(texts.id),
            severity,
            fillTemplate(texts.titleEN, values...),
            fillTemplate(texts.titleTR, values...),
            fillTemplate(texts.detailEN, values...),
            fillTemplate(texts.detailTR, values...),
            fillTemplate(texts.actionEN, values...),
            fillTemplate(texts.actionTR, values...),
            suggestPelorin};
}

template <class... Values>
SmartAttributeItem makeAttributeRow(const AttributeRowTexts& texts, AttributeRowValue value, const Values&... values) {
    return {std::string(texts.id),
            std::nullopt,
            std::string(texts.code),
            std::string(texts.nameEN),
            std::string(texts.nameTR),
            texts.category,
            value.rawValue,
            std::move(value.formattedValue),
            value.normalizedValue,
            std::nullopt,
            value.threshold,
            value.isPreFail,
            value.severity,
            fillTemplate(texts.explanationEN, values...),
            fillTemplate(texts.explanationTR, values...),
            fillTemplate(texts.remediationEN, values...),
            fillTemplate(texts.remediationTR, values...)};
}

}  // namespace drevon
