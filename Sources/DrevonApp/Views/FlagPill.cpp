#include "DrevonApp/Views/FlagPill.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/TelemetryCardParts.hpp"
#include "DrevonApp/Views/TelemetryPresentation.hpp"

namespace drevon::app {

namespace {

class Dot : public QWidget {
public:
    explicit Dot(QColor color) : color_(color) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor color_;
};

}  // namespace

FlagPill::FlagPill(const std::string& label, bool isAlert, QWidget* parent)
    : SmartPlate(std::nullopt, parent), isAlert_(isAlert) {
    const auto tint = isAlert ? StudioColors::red() : SmartVisualStyle::accent();
    setColors(studioColor(tint, 0.14), Qt::transparent, 0);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(5);
    row->addWidget(new Dot(studioColor(tint)), 0, Qt::AlignVCenter);
    auto* text = telemetryLabel(studioFont(StudioTextStyle::caption2, QFont::DemiBold),
                                isAlert ? studioColor(tint) : QColor::fromRgbF(1, 1, 1, 0.9));
    text->setText(QString::fromStdString(label));
    row->addWidget(text, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}  // namespace drevon::app
