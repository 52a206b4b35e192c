#include "DrevonApp/Views/SidebarDriveCard.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraFlowLayout.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"

namespace drevon::app {

namespace {

constexpr double cardRadius = 11;
constexpr int ringSide = 34;
constexpr double ringWidth = 3;

SmartLineLabel* line(const QString& text, const QFont& font, QColor color) {
    auto* label = new SmartLineLabel(font, color);
    label->setText(text);
    return label;
}

}  // namespace

SidebarHealthRing::SidebarHealthRing(std::optional<std::int64_t> score, std::optional<ShownHealth> figure,
                                     bool isInternal, vyra::VyraColor gradeColor, QWidget* parent)
    : QWidget(parent), score_(score), figure_(std::move(figure)), isInternal_(isInternal), gradeColor_(gradeColor) {
    setFixedSize(ringSide, ringSide);
}

void SidebarHealthRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2);
    painter.setPen(QPen(studioColor(gradeColor_, 0.25), ringWidth));
    painter.drawEllipse(circle);
    if (!score_ || !figure_) {
        const double side = 14;
        vyra::vyraPaintSymbol(painter, isInternal_ ? "internaldrive.fill" : "externaldrive.fill",
                              QRectF(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side),
                              studioColor(gradeColor_));
        return;
    }
    const double fraction = std::clamp(static_cast<double>(*score_) / 100.0, 0.0, 1.0);
    if (fraction > 0) {
        painter.setPen(QPen(studioColor(gradeColor_), ringWidth, Qt::SolidLine, Qt::RoundCap));
        // Qt counts sixteenths of a degree, anticlockwise from three o'clock: start at the top, go clockwise.
        painter.drawArc(circle, 90 * 16, -static_cast<int>(std::lround(fraction * 360 * 16)));
    }
    painter.setPen(Qt::white);
    painter.setFont(vyra::vyraMonospacedFont(10, QFont::Bold));
    painter.drawText(rect(), Qt::AlignCenter, QString::fromStdString(figure_->text));
}

SidebarDriveCard::SidebarDriveCard(SidebarDriveItem item, QWidget* parent)
    : QAbstractButton(parent), item_(std::move(item)) {
    setCursor(Qt::PointingHandCursor);
    // As tall as its lines at the width it is given: a detail row that wraps beside the list's scroll bar makes
    // the card taller rather than running into its border.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const auto secondary = vyra::toQColor(vyra::VyraGlassTokens::textSecondary());

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(line(QString::fromStdString(item_.name), vyra::vyraSystemFont(12, QFont::DemiBold), Qt::white));
    if (item_.label) {
        column->addWidget(line(QString::fromStdString(*item_.label), vyra::vyraSystemFont(10, QFont::DemiBold),
                               vyra::toQColor(SmartVisualStyle::accent())));
    }
    // The device, its size and its temperature on one line, each whole: tighter than the design (3 points here, 9
    // of padding and 8 beside the ring) so that they fit beside the list's scroll bar, and where a long device
    // name leaves too little room even so, the temperature goes to a line below rather than anything being cut.
    // A figure that wraps onto a line of its own drops the separator that would begin the line; it keeps the
    // separator's room, so its place does not change with its text.
    auto* details = new vyra::VyraFlowLayout(3, 1);
    const auto addWhole = [&](const std::string& text, const QFont& font, QColor color) {
        auto* whole = line(QString::fromStdString(text), font, color);
        whole->setFixedWidth(whole->sizeHint().width());
        whole->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        details->addWidget(whole);
        details_.emplace_back(whole, whole->text());
    };
    addWhole(item_.devicePath, vyra::vyraMonospacedFont(10, QFont::Normal), secondary);
    addWhole(item_.sizeText, vyra::vyraSystemFont(10, QFont::Normal), secondary);
    if (item_.temperatureText) {
        addWhole("· " + *item_.temperatureText, vyra::vyraMonospacedFont(10, QFont::DemiBold),
                 vyra::toQColor(item_.temperatureColor));
    }
    column->addLayout(details);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 9, 8, 9);
    row->setSpacing(8);
    row->addWidget(new SidebarHealthRing(item_.score, item_.ring, item_.isInternal, item_.gradeColor), 0,
                   Qt::AlignVCenter);
    row->addLayout(column, 1);
    for (auto* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The ring has no room for an estimate's words: the card says them.
    if (item_.ring && !item_.ring->detail.empty()) setToolTip(QString::fromStdString(item_.ring->detail));
}

QSize SidebarDriveCard::sizeHint() const { return {static_cast<int>(sidebarWidth) - 24, layout()->sizeHint().height()}; }

void SidebarDriveCard::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    layout()->activate();
    for (std::size_t index = 1; index < details_.size(); ++index) {
        auto& [label, text] = details_[index];
        const bool beginsLine = label->y() != details_[index - 1].first->y();
        auto shown = text;
        if (beginsLine && text.trimmed().startsWith(u'·')) shown = text.trimmed().mid(1).trimmed();
        if (label->text() != shown) label->setText(shown);
    }
}

void SidebarDriveCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, isDown() ? item_.fillOpacity + 0.04 : item_.fillOpacity));
    painter.drawRoundedRect(bounds, cardRadius, cardRadius);
    painter.setPen(QPen(vyra::toQColor(item_.borderColor), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius - 0.5, cardRadius - 0.5);
}

}  // namespace drevon::app
