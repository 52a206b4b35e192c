/*
 * Builds a one-row strip for a single scanned block, entirely in the constructor. The sample's
 * tier gives one tint that colours the plate, the dot and the figures, and its optional file path
 * decides both what the middle of the row shows and whether there is a reveal button. Nothing
 * updates the row afterwards, so another block or language needs a new strip. Clicks are passed on
 * to the two callbacks, and the strip neither opens a file nor closes itself.
 */
#include "DrevonApp/Views/SurfaceBlockInspector.hpp"

#include <QHBoxLayout>
#include <QLabel>

#include "DrevonApp/Views/SmartDot.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/SurfaceCardParts.hpp"
#include "DrevonApp/Views/SurfaceResultPresentation.hpp"
#include "VyraKit/Design/VyraElidedLabel.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSymbolButton.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

namespace {

constexpr int dotSide = 9;
constexpr double buttonSymbolSide = 14;

}  // namespace

SurfaceBlockInspector::SurfaceBlockInspector(const SurfaceBlockSample& sample, vyra::VyraLanguage language,
                                             std::function<void()> onReveal, std::function<void()> onClose,
                                             QWidget* parent)
    : SmartPlate(9, parent) {
    const auto tint = SmartVisualStyle::color(sample.tier);
    // The same tint at two strengths; studioColor replaces the colour's own opacity instead of
    // multiplying it.
    setColors(studioColor(tint, 0.12), studioColor(tint, 0.35), 1);
    const auto& secondary = vyra::VyraGlassTokens::textSecondary();

    // The layout is installed on the strip, so widgets created without a parent become its
    // children when added and are deleted with it.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    row->addWidget(new SmartDot(dotSide, studioColor(tint)));
    auto* title = surfaceLabel(studioFont(StudioTextStyle::caption, QFont::Bold), vyra::VyraColor::white(1));
    title->setText(
        QString::fromStdString(vyra::vyraText("Inspected Block #", "İncelenen Blok #", std::nullopt, language) +
                               std::to_string(sample.index)));
    row->addWidget(title);
    // Without a path the block's location takes this place. Either widget gets the row's only
    // stretch, so it absorbs spare width and keeps the figures and buttons at the right end.
    if (sample.filePath) {
        auto* path = new vyra::VyraElidedLabel(QString::fromStdString(*sample.filePath),
                                               {.font = studioMonospacedFont(StudioTextStyle::caption),
                                                .color = studioColor(secondary),
                                                .elide = Qt::ElideMiddle,
                                                .maximumLines = 1,
                                                .minimumScale = 1});
        row->addWidget(path, 1);
    } else {
        auto* location = surfaceLabel(studioMonospacedFont(StudioTextStyle::caption), secondary, true);
        location->setText(QString::fromStdString(surfaceBlockLocation(sample)));
        row->addWidget(location, 1);
    }
    auto* figures = surfaceLabel(studioMonospacedFont(StudioTextStyle::caption, QFont::Bold), tint);
    figures->setText(QString::fromStdString(surfaceInspectorFigures(sample)));
    row->addWidget(figures);
    // The same condition as for the path above: a block without a file has nothing to reveal.
    if (sample.filePath) {
        auto* reveal =
            new vyra::VyraSymbolButton("folder.fill", buttonSymbolSide, studioColor(SmartVisualStyle::accent()));
        reveal->setToolTip(
            QString::fromStdString(vyra::vyraText("Show in File Manager", "Dosya Yöneticisinde Göster", std::nullopt, language)));
        // The callback is captured by copy because the constructor's parameter is gone by the time
        // of a click. It is called unchecked, so it must hold a callable.
        QObject::connect(reveal, &QAbstractButton::clicked, this, [onReveal] { onReveal(); });
        row->addWidget(reveal);
    }
    auto* close = new vyra::VyraSymbolButton("xmark.circle.fill", buttonSymbolSide, studioColor(secondary));
    QObject::connect(close, &QAbstractButton::clicked, this, [onClose] { onClose(); });
    row->addWidget(close);
    // The strip takes the width it is offered but keeps the height its row asks for.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

}  // namespace drevon::app
