/*
 * Builds a fixed-size capsule whose fill, border and text all take their colour from the scan
 * tier. Everything happens in the constructor, so a change of tier, hint or language needs a new
 * badge.
 */
#include "DrevonApp/Views/ScanSpeedBadge.hpp"

#include <QHBoxLayout>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace drevon::app {

namespace {

struct TierWords {
    const char* en;
    const char* tr;
};

// The slowest tier leaves the switch and shares the final return, which also gives a value outside
// the enum some words. With no default case, a compiler can warn when a new tier is left out.
TierWords wordsOf(ScanSpeedTier tier) {
    switch (tier) {
        case ScanSpeedTier::veryFast: return {"VERY FAST", "ÇOK HIZLI"};
        case ScanSpeedTier::fast: return {"FAST", "HIZLI"};
        case ScanSpeedTier::medium: return {"MEDIUM", "ORTA"};
        case ScanSpeedTier::slow: return {"SLOW", "YAVAŞ"};
        case ScanSpeedTier::ultraSlow: break;
    }
    return {"ULTRA SLOW", "ULTRA YAVAŞ"};
}

}  // namespace

std::string ScanSpeedBadge::label(ScanSpeedTier tier, vyra::VyraLanguage language) {
    const auto words = wordsOf(tier);
    return language == vyra::VyraLanguage::tr ? words.tr : words.en;
}

ScanSpeedBadge::ScanSpeedBadge(ScanSpeedTier tier, vyra::VyraLanguage language,
                               std::optional<std::string> durationHint, QWidget* parent)
    : SmartPlate(std::nullopt, parent) {
    const auto tint = SmartVisualStyle::color(tier);
    setColors(studioColor(tint, 0.18), studioColor(tint, 0.35), 0.8);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    row->addWidget(vyra::vyraTextLabel(QString::fromStdString(label(tier, language)),
                                       vyra::vyraSystemFont(10, QFont::Bold), tint));
    // An absent hint and an empty one are treated alike, so no lone dot appears; "5 min" shows as
    // "· 5 min".
    if (durationHint && !durationHint->empty()) {
        // A copy is dimmed, so the tier's own colour stays as it was.
        auto hintTint = tint;
        hintTint.opacity = 0.92;
        row->addWidget(vyra::vyraTextLabel(QString::fromStdString("· " + *durationHint),
                                           vyra::vyraSystemFont(10, QFont::Medium), hintTint));
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}  // namespace drevon::app
