#include "DrevonApp/Views/SmartAttributeRow.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "DrevonApp/Views/HealthOverviewStyle.hpp"
#include "DrevonApp/Views/SmartAttributesPresentation.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioColors.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/TintedBadge.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

constexpr int codeColumnWidth = 68;

QWidget* nameColumn(const SmartAttributeItem& item, vyra::VyraLanguage language) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    auto* name = new SmartLineLabel(studioFont(StudioTextStyle::subheadline, QFont::DemiBold), Qt::white);
    name->setText(qtText(attributeName(item, language)));
    nameRow->addWidget(name, 0, Qt::AlignVCenter);
    if (item.isPreFail) {
        nameRow->addWidget(new TintedBadge("PRE-FAIL", {.font = vyra::vyraSystemFont(9, QFont::Bold),
                                                        .tint = StudioColors::orange(),
                                                        .fillOpacity = 0.18,
                                                        .horizontalPadding = 5,
                                                        .verticalPadding = 1,
                                                        .symbol = {}}),
                           0, Qt::AlignVCenter);
    }
    nameRow->addStretch(1);
    layout->addLayout(nameRow);
    layout->addWidget(wrappingLabel(attributeExplanation(item, language), studioFont(StudioTextStyle::caption),
                                    vyra::VyraGlassTokens::textSecondary()));
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return column;
}

QWidget* valueColumn(const SmartAttributeItem& item) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(vyra::vyraTextLabel(qtText(item.formattedValue), vyra::vyraMonospacedFont(12, QFont::Bold),
                                          vyra::VyraColor::white(1)),
                      0, Qt::AlignRight);
    auto* detailRow = new QHBoxLayout;
    detailRow->setSpacing(6);
    detailRow->addStretch(1);
    if (const auto detail = attributeDetailLine(item)) {
        detailRow->addWidget(vyra::vyraTextLabel(qtText(*detail), vyra::vyraMonospacedFont(10, QFont::Normal),
                                                 vyra::VyraGlassTokens::textSecondary()),
                             0, Qt::AlignVCenter);
    }
    detailRow->addWidget(new TintedBadge(qtText(severityBadgeText(item.severity)),
                                         {.font = vyra::vyraSystemFont(9, QFont::Bold),
                                          .tint = SmartVisualStyle::color(item.severity),
                                          .fillOpacity = 0.2,
                                          .horizontalPadding = 6,
                                          .verticalPadding = 2,
                                          .symbol = {}}),
                         0, Qt::AlignVCenter);
    layout->addLayout(detailRow);
    column->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return column;
}

}  // namespace

SmartAttributeRow::SmartAttributeRow(const SmartAttributeItem& item, vyra::VyraLanguage language, QWidget* parent)
    : SmartPlate(10, parent) {
    if (isHighlightedSeverity(item.severity)) {
        setColors(vyra::toQColor(vyra::VyraColor::white(0.065)), studioColor(SmartVisualStyle::color(item.severity), 0.35),
                  1);
    } else {
        setColors(vyra::toQColor(vyra::VyraColor::white(0.03)), vyra::toQColor(vyra::VyraColor::white(0.05)), 1);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    auto* code = new SmartLineLabel(vyra::vyraMonospacedFont(11, QFont::Bold), studioColor(SmartVisualStyle::color(item.severity)));
    code->setText(qtText(item.code));
    code->setFixedWidth(codeColumnWidth);
    row->addWidget(code, 0, Qt::AlignTop);
    row->addWidget(nameColumn(item, language), 1);
    row->addWidget(valueColumn(item), 0, Qt::AlignTop);
}

}  // namespace drevon::app
