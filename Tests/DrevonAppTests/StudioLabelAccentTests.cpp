// The studio's own labels leave accented capitals room at their top edge ("BAĞLI DİSKLER", "Özel İmaj"), at the
// sizes and weights of its text styles.
#include <gtest/gtest.h>

#include <QLabel>

#include <vector>
#include <memory>

#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/SurfaceCardParts.hpp"
#include "DrevonApp/Views/TelemetryCardParts.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "UISupport/TextChangeRepaint.hpp"
#include "UISupport/TextInk.hpp"
#include "VyraKit/Design/VyraLineMetrics.hpp"

namespace drevon::app::testing {
namespace {

const QString accented = QString::fromUtf8("İĞÜŞÖÇ Âİ");

std::unique_ptr<QWidget> withText(QLabel* label) {
    label->setText(accented);
    return std::unique_ptr<QWidget>(label);
}

TEST(StudioLabels, LeaveAccentedCapitalsRoomAtTheirTopEdge) {
    testsupport::qtApplication();
    const auto white = vyra::VyraColor::white(1);
    const testsupport::LabelKind kinds[] = {
        {"line",
         [](const QFont& font) {
             auto label = std::make_unique<SmartLineLabel>(font, Qt::white);
             label->setText(accented);
             return label;
         }},
        {"surface", [&](const QFont& font) { return withText(surfaceLabel(font, white)); }},
        {"surface, wrapping", [&](const QFont& font) { return withText(surfaceLabel(font, white, true)); }},
        {"telemetry", [](const QFont& font) { return withText(telemetryLabel(font, Qt::white)); }},
        {"telemetry, wrapping", [](const QFont& font) { return withText(telemetryLabel(font, Qt::white, true)); }},
    };
    std::vector<QFont> fonts;
    for (const auto style : {StudioTextStyle::caption2, StudioTextStyle::caption, StudioTextStyle::subheadline}) {
        for (const auto weight : {QFont::Normal, QFont::DemiBold, QFont::Bold}) {
            fonts.push_back(studioFont(style, weight));
            fonts.push_back(studioMonospacedFont(style, weight));
        }
    }
    testsupport::expectNoInkCut(kinds, fonts);
}

// The live lines of a scan (its verdict, stage, progress and telemetry) change their text while shown: each leaves
// nothing of its old accents behind ("SAĞLIKLI" turning into "DİKKAT" must not read "DIK̆KAT").
TEST(StudioLabels, LiveLinesRepaintTheirAccentsWhenTheirTextChanges) {
    testsupport::qtApplication();
    // The status line's own font, whose accents stand two pixels above its ascent.
    const auto font = studioFont(StudioTextStyle::caption, QFont::DemiBold);
    ASSERT_GT(vyra::vyraAccentRoom(font), 0);
    const auto white = vyra::VyraColor::white(1);
    const auto setLabelText = [](QWidget& label, const QString& text) { static_cast<QLabel&>(label).setText(text); };
    const testsupport::TextChangingLabel kinds[] = {
        {"surface", [&] { return std::unique_ptr<QWidget>(surfaceLabel(font, white)); }, setLabelText},
        {"surface, wrapping", [&] { return std::unique_ptr<QWidget>(surfaceLabel(font, white, true)); }, setLabelText},
        {"telemetry", [&] { return std::unique_ptr<QWidget>(telemetryLabel(font, Qt::white)); }, setLabelText},
        {"telemetry, wrapping", [&] { return std::unique_ptr<QWidget>(telemetryLabel(font, Qt::white, true)); },
         setLabelText},
        {"line", [&] { return std::make_unique<SmartLineLabel>(font, Qt::white); },
         [](QWidget& label, const QString& text) { static_cast<SmartLineLabel&>(label).setText(text); }},
    };
    testsupport::expectTextChangesRepaintWhole(kinds, QString::fromUtf8("SAĞLIKLI: Taranan yüzey"),
                                               QString::fromUtf8("DİKKAT: Ortalama okuma"));
}

}  // namespace
}  // namespace drevon::app::testing
