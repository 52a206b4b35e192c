#include "DrevonApp/Views/SurfaceErrorBanner.hpp"

#include <QHBoxLayout>
#include <QLabel>

#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/SurfaceCardParts.hpp"
#include "DrevonApp/Views/SurfaceResultPresentation.hpp"

namespace drevon::app {

SurfaceErrorBanner::SurfaceErrorBanner(QWidget* parent)
    : SmartPlate(10, parent),
      message_(surfaceLabel(studioFont(StudioTextStyle::caption), vyra::VyraColor::white(1), true)) {
    const auto orange = surfaceOrange();
    setColors(studioColor(orange, 0.14), studioColor(orange, 0.4), 1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(new SmartSymbolView("exclamationmark.triangle.fill", 16, studioColor(orange)), 0, Qt::AlignVCenter);
    row->addWidget(message_, 1);
    // As tall as the wrapped message at the width it is given: a fixed height would be the height of one line.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SurfaceErrorBanner::setMessage(const std::string& message) {
    setSurfaceLabel(message_, message, vyra::VyraColor::white(1));
}

QString SurfaceErrorBanner::message() const { return message_->text(); }

}  // namespace drevon::app
