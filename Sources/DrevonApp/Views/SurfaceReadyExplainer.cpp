/*
 * Lays out a symbol, a title and a wide paragraph in one centred column. The constructor creates
 * the labels without any text, and setLanguage supplies it, so it has to be called once before the
 * card is shown and again at each change of language.
 */
#include "DrevonApp/Views/SurfaceReadyExplainer.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/SurfaceCardParts.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

namespace {
constexpr int bodyMaximumWidth = 620;
constexpr double symbolSide = 36;
}  // namespace

SurfaceReadyExplainer::SurfaceReadyExplainer(QWidget* parent)
    : QWidget(parent),
      title_(surfaceLabel(vyra::vyraSystemFont(13, QFont::DemiBold), vyra::VyraColor::white(1), true)),
      body_(surfaceLabel(studioFont(StudioTextStyle::caption), vyra::VyraGlassTokens::textSecondary(), true)) {
    title_->setAlignment(Qt::AlignHCenter);
    body_->setAlignment(Qt::AlignHCenter);
    // The limit keeps the paragraph's lines short enough to read on a wide card.
    body_->setMaximumWidth(bodyMaximumWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(
        new SmartSymbolView("square.grid.3x3.topleft.filled", symbolSide, studioColor(SmartVisualStyle::accent())), 0,
        Qt::AlignHCenter);
    column->addWidget(title_);
    // At most 620 wide, in the middle of the card.
    auto* body = new QHBoxLayout;
    body->addStretch(1);
    // The large stretch gives the paragraph nearly the whole row while the card is narrow. Once it
    // reaches its maximum, the two equal stretches share what is left: in a row of 820 it gets 620
    // and about 100 stays free on each side.
    body->addWidget(body_, 1000);
    body->addStretch(1);
    column->addLayout(body);
}

// Both texts are set anew together with their colours, so the method can be called any number of
// times and needs no record of the previous language.
void SurfaceReadyExplainer::setLanguage(vyra::VyraLanguage language) {
    setSurfaceLabel(
        title_,
        vyra::vyraText("Ready to Map Disk Surface & Catch Bad Sectors",
                       "Disk Yüzeyini Haritalamaya ve Bozuk Sektörleri Yakalamaya Hazır", std::nullopt, language),
        vyra::VyraColor::white(1));
    setSurfaceLabel(
        body_,
        vyra::vyraText("Pick a speed tier above: Very Fast / Fast (~5–15s) for quick checks, Slow (Deep File "
                       "Scan) for every local file, or Ultra Slow (Full / Reverse Raw Sector) for 100% "
                       "disk-wide bad-sector sweeps.",
                       "Yukarıdan hız seviyesi seçin: Hızlı kontrol için Çok Hızlı / Hızlı (~5–15 sn), tüm "
                       "dosyalar için Yavaş (Derin Tarama) veya diskin tüm ham sektörleri için Ultra Yavaş "
                       "(0→100% / 100%→0%).",
                       std::nullopt, language),
        vyra::VyraGlassTokens::textSecondary());
}

}  // namespace drevon::app
