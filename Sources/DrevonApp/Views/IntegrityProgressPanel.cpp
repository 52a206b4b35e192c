/*
 * Shows a running test's phase, figures and progress, and restyles itself as little as it can. The
 * constructor builds the rows once; after that each update overwrites the texts, the bar's value
 * and the extra line, but touches colours only when the tint differs from the one kept. The
 * readers answer from the widgets themselves, so the tint is the only shown value kept separately.
 */
#include "DrevonApp/Views/IntegrityProgressPanel.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace drevon::app {

namespace {

// The bar counts in thousandths, so a fraction of 0.4237 lands on step 424 instead of a whole
// percent.
constexpr int barSteps = 1000;
constexpr int barHeight = 5;

}  // namespace

IntegrityProgressPanel::IntegrityProgressPanel(QColor panelFill, QWidget* parent)
    : SmartPlate(10, parent),
      phase_(vyra::vyraTextLabel({}, studioFont(StudioTextStyle::caption, QFont::Bold), vyra::VyraColor::white(1))),
      figures_(vyra::vyraTextLabel({}, studioMonospacedFont(StudioTextStyle::caption), vyra::VyraColor::white(1))),
      bar_(new QProgressBar),
      extraLine_(new SmartLineLabel(vyra::vyraMonospacedFont(10, QFont::Normal),
                                    vyra::toQColor(vyra::VyraGlassTokens::textSecondary()))) {
    setColors(panelFill, Qt::transparent, 0);
    phase_->setWordWrap(true);
    bar_->setRange(0, barSteps);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(barHeight);

    auto* topLine = new QHBoxLayout;
    // The phase takes the spare width and wraps within it, while the figures keep the width of
    // their text.
    topLine->addWidget(phase_, 1, Qt::AlignVCenter);
    topLine->addWidget(figures_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    column->addLayout(topLine);
    column->addWidget(bar_);
    column->addWidget(extraLine_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void IntegrityProgressPanel::update(const QString& phase, const QString& figures, double fraction, QColor tint,
                                    const std::optional<QString>& extraLine) {
    phase_->setText(phase);
    figures_->setText(figures);
    // Setting a style sheet makes Qt polish the bar again, so it is done only for a new colour.
    // The kept tint starts as an invalid colour, which equals no valid one, so the first update
    // styles the bar.
    if (tint != tint_) {
        tint_ = tint;
        auto palette = figures_->palette();
        palette.setColor(QPalette::WindowText, tint);
        figures_->setPalette(palette);
        auto track = tint;
        track.setAlphaF(0.18);
        bar_->setStyleSheet(QString("QProgressBar { border: none; border-radius: 2px; background: %1; }"
                                    "QProgressBar::chunk { border-radius: 2px; background: %2; }")
                                .arg(track.name(QColor::HexArgb), tint.name(QColor::HexArgb)));
    }
    // NaN would pass through std::clamp unchanged and has no defined rounding, so a fraction that
    // is not finite, even plus infinity, empties the bar. Finite ones are clamped: 1.7 gives step
    // 1000 and -0.2 gives 0.
    const double held = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    bar_->setValue(static_cast<int>(std::lround(held * barSteps)));
    extraLine_->setVisible(extraLine.has_value());
    extraLine_->setText(extraLine.value_or(QString()));
}

QString IntegrityProgressPanel::phase() const { return phase_->text(); }

QString IntegrityProgressPanel::figures() const { return figures_->text(); }

// isVisibleTo asks only whether the line is hidden within the panel; isVisible would also be false
// whenever the panel itself is off screen.
QString IntegrityProgressPanel::extraLine() const { return extraLine_->isVisibleTo(this) ? extraLine_->text() : QString(); }

}  // namespace drevon::app
