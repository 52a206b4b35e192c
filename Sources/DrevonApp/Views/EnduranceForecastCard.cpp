/*
 * Lays out the endurance simulator once and afterwards only changes its texts and slider position.
 * Data run in a circle: moving the slider writes the assumed daily load to the view model, and a
 * new forecast comes back through present, called from outside. Two guards in present keep that
 * circle from disturbing a drag or feeding a value back. The view model is used only by the
 * slider's handler and is not stored.
 */
#include "DrevonApp/Views/EnduranceForecastCard.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/EnduranceForecastPresentation.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/TelemetryCardParts.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

// The row's outer widths are set so that the slider between them keeps its length while the
// figures change. With the 12 px gaps, a row of 700 px leaves it 700 - 245 - 105 - 24 = 326 px.
constexpr int dailyLoadWidth = 245;
constexpr int outlookWidth = 105;

// The slider counts positions, not gigabytes; whatIfDailyWriteGBAt and whatIfSliderPosition
// translate between the two. Page step 1 makes a click on the groove move one position, like an
// arrow key.
QSlider* whatIfSlider() {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, whatIfSliderLastPosition);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    // The HexArgb form carries the opacity into the style sheet; a plain RGB name would turn the
    // faint track solid white.
    const auto accent = studioColor(SmartVisualStyle::accent()).name(QColor::HexArgb);
    const auto track = vyra::toQColor(vyra::VyraColor::white(0.14)).name(QColor::HexArgb);
    // The handle's margin of -5 px lets it overhang the 4 px groove on both sides: 4 + 5 + 5 = 14
    // px high, equal to its width, which a radius of 7 px makes a circle.
    slider->setStyleSheet(QString("QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %2; }"
                                  "QSlider::sub-page:horizontal { border-radius: 2px; background: %1; }"
                                  "QSlider::handle:horizontal { width: 14px; margin: -5px 0; border-radius: 7px;"
                                  " background: white; }")
                              .arg(accent, track));
    return slider;
}

}  // namespace

// Leaves the labels without text and the slider at position 0; the card needs a call of present
// before it shows anything meaningful.
EnduranceForecastCard::EnduranceForecastCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : SmartGlassCard(14, new QWidget, parent) {
    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    title_ = new TelemetryCardTitle("calendar.badge.clock");
    header->addWidget(title_, 1);
    rating_ =
        telemetryLabel(studioFont(StudioTextStyle::caption), vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    header->addWidget(rating_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* whatIf = new QHBoxLayout;
    whatIf->setSpacing(12);
    dailyLoad_ = telemetryLabel(studioFont(StudioTextStyle::caption, QFont::Bold), QColor::fromRgbF(1, 1, 1, 0.92));
    // Wider only when a language needs more room: the figures never break onto a second line.
    dailyLoad_->setMinimumWidth(dailyLoadWidth);
    whatIf->addWidget(dailyLoad_, 0, Qt::AlignVCenter);
    slider_ = whatIfSlider();
    connect(slider_, &QSlider::valueChanged, this,
            [&viewModel](int position) { viewModel.setWhatIfDailyWriteGB(whatIfDailyWriteGBAt(position)); });
    whatIf->addWidget(slider_, 1, Qt::AlignVCenter);
    auto* outlook = new QVBoxLayout;
    outlook->setSpacing(1);
    exhaustion_ = telemetryLabel(studioFont(StudioTextStyle::subheadline, QFont::Bold), Qt::white);
    yearsLeft_ =
        telemetryLabel(studioFont(StudioTextStyle::caption2), vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    for (auto* label : {exhaustion_, yearsLeft_}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFixedWidth(outlookWidth);
        outlook->addWidget(label);
    }
    whatIf->addLayout(outlook);
    column->addLayout(whatIf);
}

void EnduranceForecastCard::present(const EnduranceForecast& forecast, vyra::VyraLanguage language) {
    const auto look = enduranceForecastLook(forecast, language);
    title_->setText(look.title);
    rating_->setText(QString::fromStdString(look.ratingText));
    dailyLoad_->setText(QString::fromStdString(look.dailyLoadText));
    exhaustion_->setText(QString::fromStdString(look.exhaustionText));
    setLabelColor(exhaustion_, vyra::toQColor(look.exhaustionColor));
    yearsLeft_->setText(QString::fromStdString(look.yearsLeftText));
    // During a drag the handle belongs to the user; setting it from a forecast could pull it away
    // from the pointer. The texts above are updated all the same, so the figures follow the drag.
    if (!slider_->isSliderDown()) {
        // The slider follows the value the view model holds without writing it back.
        const QSignalBlocker quiet(slider_);
        // Several loads may share one position, so a write-back from here could replace the held
        // load with that position's own value. Blocking signals does not stop the slider from
        // redrawing itself.
        slider_->setValue(whatIfSliderPosition(forecast.assumedDailyWriteGB));
    }
}

}  // namespace drevon::app
