#pragma once
// Bilingual text templates of the findings the scorers produce, kept as data. A template names the
// values it shows in braces ({n}, {temp} …) and the scorer hands them in as arguments, so texts that
// come from a device (a chipset or volume name with braces in it) are shown as they are. An alert's
// action may name the tool to clone a failing drive with as {with}, filled in with that drive's steps.

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DrevonCore/Engine/RescueCloneTool.hpp"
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

template <class... Values>
std::string fillTemplate(std::string_view text, const Values&... values) {
    return fmt::format(fmt::runtime(text), values...);
}

// An alert whose action, where it names the tool to clone with, names `tool`.
template <class... Values>
FailurePredictionAlert makeAlertNaming(const RescueCloneTool& tool, const AlertTexts& texts,
                                       SmartAttributeSeverity severity, bool suggestPelorin, const Values&... values) {
    return {std::string(texts.id),
            severity,
            fillTemplate(texts.titleEN, values...),
            fillTemplate(texts.titleTR, values...),
            fillTemplate(texts.detailEN, values...),
            fillTemplate(texts.detailTR, values...),
            fillTemplate(texts.actionEN, values..., fmt::arg("with", tool.en)),
            fillTemplate(texts.actionTR, values..., fmt::arg("with", tool.tr)),
            suggestPelorin};
}

// An alert about the drive `driveID`: an action that names the tool to clone with gives the drive's own steps.
template <class... Values>
FailurePredictionAlert makeAlert(const AlertTexts& texts, const std::string& driveID, SmartAttributeSeverity severity,
                                 bool suggestPelorin, const Values&... values) {
    // Only an action that names the tool looks this machine's tools up.
    const bool namesTool = texts.actionEN.find("{with}") != std::string_view::npos ||
                           texts.actionTR.find("{with}") != std::string_view::npos;
    return makeAlertNaming(namesTool ? rescueCloneTool(driveID) : RescueCloneTool{}, texts, severity, suggestPelorin,
                           values...);
}

// A generated row without vendor values; the few rows that have a normalized value, a threshold or
// a pre-fail flag set them on the result.
template <class... Values>
SmartAttributeItem makeAttributeRow(const AttributeRowTexts& texts, std::uint64_t rawValue, std::string formattedValue,
                                    SmartAttributeSeverity severity, const Values&... values) {
    SmartAttributeItem row;
    row.id = texts.id;
    row.code = texts.code;
    row.nameEN = texts.nameEN;
    row.nameTR = texts.nameTR;
    row.category = texts.category;
    row.rawValue = rawValue;
    row.formattedValue = std::move(formattedValue);
    row.severity = severity;
    row.explanationEN = fillTemplate(texts.explanationEN, values...);
    row.explanationTR = fillTemplate(texts.explanationTR, values...);
    row.remediationEN = fillTemplate(texts.remediationEN, values...);
    row.remediationTR = fillTemplate(texts.remediationTR, values...);
    return row;
}

SmartAttributeItem withVendorValues(SmartAttributeItem row, std::optional<std::int64_t> normalizedValue,
                                    std::optional<std::int64_t> threshold, bool isPreFail);

}  // namespace drevon
