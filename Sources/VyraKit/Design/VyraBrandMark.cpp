/*
 * Shows either an application's emblem or a vector mark of three polygons, and makes that choice
 * once, in the constructor. When the style resolves to an identity, a child emblem widget is laid
 * out in the middle and paintEvent leaves the drawing to it. Otherwise paintEvent fills the
 * polygons itself, scaling their constant view box coordinates to the widget at each paint.
 */
#include "VyraKit/Design/VyraBrandMark.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "VyraKit/Design/Emblems/VyraAppEmblem.hpp"

namespace vyra {
namespace {

// The three pieces scaled from the view box into the frame, each filled with the base shading and then the sheen.
void paintVectorMark(QPainter& painter, const QRectF& frame) {
    const double w = frame.width();
    const double h = frame.height();
    // Both gradients span the whole frame, not one piece, so the three pieces share one continuous
    // shading.
    QLinearGradient base(frame.topLeft(), frame.bottomRight());
    base.setColorAt(0, Qt::white);
    base.setColorAt(0.55, QColor(238, 241, 246));
    base.setColorAt(1, QColor(195, 202, 216));
    // Runs across the base gradient's diagonal. Outside 0.3 to 0.7 the end stops' full
    // transparency carries on, so the sheen is a band through the middle.
    QLinearGradient highlight(frame.bottomLeft(), frame.topRight());
    highlight.setColorAt(0.3, QColor::fromRgbF(1, 1, 1, 0));
    highlight.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.55));
    highlight.setColorAt(0.7, QColor::fromRgbF(1, 1, 1, 0));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const auto* piece : VyraBrandMarkGeometry::allPieces()) {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        // View box to frame: in a frame 32 wide, x = 12 lands 12 * 32 / 64 = 6 from its left edge.
        const auto scaled = [&](const QPointF& p) {
            return QPointF(frame.left() + p.x() * w / VyraBrandMarkGeometry::viewBoxSize,
                           frame.top() + p.y() * h / VyraBrandMarkGeometry::viewBoxSize);
        };
        path.moveTo(scaled((*piece)[0]));
        for (std::size_t i = 1; i < piece->size(); ++i) path.lineTo(scaled((*piece)[i]));
        path.closeSubpath();
        painter.fillPath(path, base);
        painter.fillPath(path, highlight);
    }
    painter.restore();
}

}  // namespace

std::optional<VyraAppIdentity> VyraBrandMarkStyle::resolvedIdentity() const {
    if (kind_ == Kind::currentApp) return VyraAppIdentityResolution::current();
    return identity_;
}

namespace VyraBrandMarkGeometry {

const Piece& leftPiece() {
    static const Piece piece = {{{12, 6}, {26, 6}, {30, 10}, {30, 54}, {26, 58}, {12, 58}, {8, 54}, {8, 10}}};
    return piece;
}

const Piece& topRightPiece() {
    static const Piece piece = {{{36, 6}, {46, 6}, {55, 15}, {55, 21}, {47, 29}, {38, 29}, {34, 25}, {34, 8}}};
    return piece;
}

const Piece& bottomRightPiece() {
    static const Piece piece = {{{38, 35}, {48, 35}, {57, 44}, {57, 50}, {49, 58}, {36, 58}, {34, 56}, {34, 39}}};
    return piece;
}

const std::array<const Piece*, 3>& allPieces() {
    // Keeping addresses is sound because each piece is a function-local static that lives until
    // the program ends.
    static const std::array<const Piece*, 3> pieces = {&topRightPiece(), &leftPiece(), &bottomRightPiece()};
    return pieces;
}

}  // namespace VyraBrandMarkGeometry

VyraBrandMark::VyraBrandMark(double size, VyraBrandMarkStyle style, QWidget* parent)
    : QWidget(parent), size_(size), style_(style) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const auto identity = style_.resolvedIdentity();
    showsVectorMark_ = !identity;
    if (identity) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new VyraAppEmblem(*identity, size_, false), 0, Qt::AlignCenter);
    }
}

QSize VyraBrandMark::sizeHint() const {
    // Rounded up so that a fractional size still fits: 20.5 asks for 21, and paintEvent then
    // centres the mark with 0.25 on each side.
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void VyraBrandMark::paintEvent(QPaintEvent*) {
    if (!showsVectorMark_) return;
    QPainter painter(this);
    paintVectorMark(painter, QRectF((width() - size_) / 2, (height() - size_) / 2, size_, size_));
}

}  // namespace vyra
