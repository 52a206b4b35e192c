/*
 * Lays out one volume as a plate: a drive symbol, the name over a details line, and a Verify
 * button at the trailing end. Everything is built once in the constructor and nothing updates it
 * later, so a changed volume needs a new row. A click hands the volume back through the callback.
 */
#include "DrevonApp/Views/FirstAidVolumeRow.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "DrevonApp/Views/FirstAidCardPresentation.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

FirstAidVolumeRow::FirstAidVolumeRow(const ferrow::DiskVolumeInfo& volume, const QString& verifyLabel,
                                     std::function<void(const ferrow::DiskVolumeInfo&)> verify, QWidget* parent)
    : SmartPlate(10, parent), verify_(new vyra::VyraButton(verifyLabel, vyra::VyraPrimaryButtonStyle{})) {
    // A faint white fill, with a transparent border of width 0.
    setColors(vyra::toQColor(vyra::VyraColor::white(0.04)), Qt::transparent, 0);
    const auto nameFont = studioFont(StudioTextStyle::subheadline, QFont::Bold);
    auto* name = new SmartLineLabel(nameFont, Qt::white);
    name->setText(QString::fromStdString(volume.name));
    auto* details = new SmartLineLabel(studioMonospacedFont(StudioTextStyle::caption),
                                       vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    details->setText(QString::fromStdString(FirstAidCardPresentation::detailsLine(volume)));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name);
    texts->addWidget(details);

    verify_->setSymbol("checkmark.shield");
    // The volume is copied and the callback moved into the connection, because the constructor's
    // arguments may be gone by the time of a click. `verify` must hold a function: calling an
    // empty std::function throws.
    connect(verify_, &QAbstractButton::clicked, this, [volume, verify = std::move(verify)] { verify(volume); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    // The symbol is sized from the name's line height, times 1.4, so it grows with the text style.
    row->addWidget(new SmartSymbolView(FirstAidCardPresentation::volumeSymbol(volume),
                                       QFontMetricsF(nameFont).height() * 1.4, studioColor(SmartVisualStyle::accent())),
                   0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(verify_, 0, Qt::AlignVCenter);
    // The row takes the width on offer but keeps its own height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

}  // namespace drevon::app
