/*
 * Assembles the whole box in its constructor: the texts are stacked beside a spinner, and the bar
 * goes under that row. No pointer to the labels is kept, so a changed title or subtitle calls for
 * a new box.
 */
#include "DrevonApp/Views/ActiveOperationStatusBox.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "DrevonApp/Views/SmartSpinner.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace drevon::app {

namespace {

constexpr double spinnerSide = 16;
constexpr int barHeight = 4;

QProgressBar* indeterminateBar() {
    auto* bar = new QProgressBar;
    // An equal minimum and maximum of 0 makes Qt show a busy indicator instead of a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    // The 2px radii in the style sheet are half of this height, which rounds the ends; change them
    // together.
    bar->setFixedHeight(barHeight);
    const auto& accent = SmartVisualStyle::accent();
    // HexArgb keeps the alpha channel in the colour name. The default format drops it, and the
    // track would look as strong as the chunk.
    bar->setStyleSheet(QString("QProgressBar { border: none; border-radius: 2px; background: %1; }"
                               "QProgressBar::chunk { border-radius: 2px; background: %2; }")
                           .arg(studioColor(accent, 0.18).name(QColor::HexArgb), studioColor(accent).name(QColor::HexArgb)));
    return bar;
}

}  // namespace

ActiveOperationStatusBox::ActiveOperationStatusBox(const QString& title, const QString& subtitle, QWidget* parent)
    : SmartPlate(10, parent) {
    const auto& accent = SmartVisualStyle::accent();
    setColors(studioColor(accent, 0.11), studioColor(accent, 0.36), 1);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(vyra::vyraTextLabel(title, studioFont(StudioTextStyle::caption, QFont::Bold), vyra::VyraColor::white(1)));
    if (!subtitle.isEmpty()) {
        auto* detail = vyra::vyraTextLabel(subtitle, studioFont(StudioTextStyle::caption2),
                                           vyra::VyraGlassTokens::textSecondary());
        detail->setWordWrap(true);
        texts->addWidget(detail);
    }

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new SmartSpinner(spinnerSide, vyra::toQColor(vyra::VyraGlassTokens::textSecondary())), 0,
                   Qt::AlignVCenter);
    row->addLayout(texts, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    // The spinner and texts get the box as their parent here, when their row joins its layout.
    column->addLayout(row);
    column->addWidget(indeterminateBar());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

}  // namespace drevon::app
