/*
 * Keeps the raw value, symbol and titles of the feedback kinds in one table and answers lookups
 * from it. A kind is turned into its texts by indexing the table, a raw value into a kind by
 * searching it.
 */
#include "VyraKit/Cloud/VyraFeedbackKind.hpp"

#include <cstddef>

#include "VyraKit/Localization/VyraText.hpp"

namespace vyra {
namespace {

struct KindRow {
    VyraFeedbackKind kind;
    std::string_view raw;
    std::string_view symbol;
    std::string_view titleEN;
    std::string_view titleTR;
};

// Rows must stand in the order of the enumerators, because `rowOf` uses the enum value as the
// index: newApp is 2 and has to be the third row.
constexpr KindRow kKinds[] = {
    {VyraFeedbackKind::bug, "bug", "ladybug.fill", "Bug Report", "Hata Bildirimi"},
    {VyraFeedbackKind::feature, "feature", "sparkles", "Feature & Improvement", "Özellik & İyileştirme"},
    {VyraFeedbackKind::newApp, "new_app", "lightbulb.fill", "New App Idea", "Yeni Program Fikri"},
    {VyraFeedbackKind::general, "general", "bubble.left.and.bubble.right.fill", "General Feedback", "Genel Görüş"},
};

const KindRow& rowOf(VyraFeedbackKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view rawValue(VyraFeedbackKind kind) { return rowOf(kind).raw; }

// Matching is exact, so "Bug" or "newApp" gives nothing.
std::optional<VyraFeedbackKind> fromRawValue(host::Tag<VyraFeedbackKind>, std::string_view raw) {
    for (const auto& row : kKinds) {
        if (row.raw == raw) return row.kind;
    }
    return std::nullopt;
}

// A new enumerator has to be added here as well as to the table.
const std::array<VyraFeedbackKind, 4>& allCases(host::Tag<VyraFeedbackKind>) {
    static constexpr std::array<VyraFeedbackKind, 4> cases = {VyraFeedbackKind::bug, VyraFeedbackKind::feature,
                                                              VyraFeedbackKind::newApp, VyraFeedbackKind::general};
    return cases;
}

std::string_view symbolName(VyraFeedbackKind kind) { return rowOf(kind).symbol; }

std::string title(VyraFeedbackKind kind, VyraLanguage language) {
    return vyraText(rowOf(kind).titleEN, rowOf(kind).titleTR, std::nullopt, language);
}

}  // namespace vyra
