/*
 * Paints the feedback composer's controls directly with QPainter in the kit's colours. For the two
 * buttons, the size hints and the paint handlers work from the same fonts, paddings and symbol
 * sizes, so a change to one side has to be matched in the other or text will be cut or sit off
 * centre. Their setters store a flag, then ask for a new layout pass as well as a repaint, because
 * the flag alters the preferred width. The attachment tile decodes its picture once, on
 * construction, and leaves the drawing of it to a nested preview widget.
 */
#include "VyraKit/Design/VyraFeedbackSheetControls.hpp"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"
#include "VyraKit/Design/VyraSymbolButton.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace vyra {
namespace {

namespace tokens = VyraGlassTokens;

constexpr double disabledOpacity = 0.45;

// Kind button.
constexpr double kindSymbolSize = 13;
// The title starts at 10 + 13 + 8 = 31 pixels from the leading edge; sizeHint, minimumSizeHint and
// paintEvent each add up these same values.
constexpr double kindSpacing = 8;
constexpr double kindHorizontalPadding = 10;
constexpr double kindVerticalPadding = 8;
constexpr double kindCornerRadius = 10;

// Prominent button.
constexpr double prominentHorizontalPadding = 14;
constexpr double prominentVerticalPadding = 7;
constexpr double prominentSpacing = 6;
constexpr double prominentCornerRadius = 6;
constexpr int spinnerStepMs = 80;

// Attachment tile.
constexpr int tileWidth = 124;
constexpr int tilePadding = 6;
// The tile is exactly as wide as the preview with its padding on both sides, 112 + 2 * 6 = 124, so
// these three values change together.
constexpr QSize previewSize(112, 68);

// Scales the alpha the colour already has instead of replacing it: alpha 0.5 at opacity 0.85 gives
// 0.425.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// A one-pixel pen is centred on its path, so the outline is moved in by half a pixel to lie wholly
// inside the bounds. The radius shrinks by the same half to keep the corners parallel to the
// filled shape.
void strokeInside(QPainter& painter, const QRectF& bounds, double radius, const QColor& color) {
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

// The picture scaled to fill the frame, cut to it and to its rounded corners.
class ScreenshotPreview : public QWidget {
public:
    explicit ScreenshotPreview(QImage image) : image_(std::move(image)) { setFixedSize(previewSize); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        // The picture drawn below may reach past the widget's frame and would cover the rounded
        // corners without this clip.
        painter.setClipPath(clip);
        // A file that is no picture keeps the tile's size: a picture symbol stands in for it.
        if (image_.isNull()) {
            painter.fillPath(clip, toQColor(tokens::surface2()));
            constexpr double side = 24;
            vyraPaintSymbol(painter, "photo.on.rectangle.angled", QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                            toQColor(tokens::textMuted()));
            return;
        }
        // The larger of the two scale factors wins, so the frame is covered and the excess is cut
        // equally on both sides. A 1920 x 1080 picture becomes about 120.9 x 68 in the 112 x 68
        // frame and starts at x = -4.4.
        const QSizeF filled = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - filled.width()) / 2, (height() - filled.height()) / 2, filled.width(),
                            filled.height());
        painter.drawImage(target, image_);
    }

private:
    QImage image_;
};

}  // namespace

VyraFeedbackKindButton::VyraFeedbackKindButton(VyraFeedbackKind kind, const QString& title, QColor accent,
                                               QWidget* parent)
    : QAbstractButton(parent), kind_(kind), accent_(accent) {
    setText(title);
    // An ampersand in the title makes setText create a shortcut, so it is cleared afterwards; in
    // the reverse order it would come back.
    setShortcut(QKeySequence());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VyraFeedbackKindButton::setSelected(bool selected) {
    selected_ = selected;
    // The selected title is set in a heavier font and can be wider, so the layout has to ask for
    // the size hint again.
    updateGeometry();
    update();
}

// Measuring and painting both take the font from here, which keeps the hint true to the weight in
// use.
QFont VyraFeedbackKindButton::titleFont() const {
    return vyraSystemFont(VyraFeedbackSheetType::caption, selected_ ? QFont::DemiBold : QFont::Medium);
}

QSize VyraFeedbackKindButton::sizeHint() const {
    const QFontMetricsF metrics(titleFont());
    const double width = 2 * kindHorizontalPadding + kindSymbolSize + kindSpacing + metrics.horizontalAdvance(text());
    // The taller of symbol and text sets the height: a text height of 15 gives 2 * 8 + 15 = 31.
    const double height = 2 * kindVerticalPadding + std::max(kindSymbolSize, metrics.height());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

// Squeezed, the title is elided.
QSize VyraFeedbackKindButton::minimumSizeHint() const {
    // Leaves 24 pixels for the title, 2 * 10 + 13 + 8 + 24 = 65 in all; the height is not reduced.
    return {static_cast<int>(2 * kindHorizontalPadding + kindSymbolSize + kindSpacing + 24), sizeHint().height()};
}

void VyraFeedbackKindButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(selected_ ? tokens::surface3() : tokens::surface1()));
    painter.drawRoundedRect(bounds, kindCornerRadius, kindCornerRadius);
    strokeInside(painter, bounds, kindCornerRadius,
                 selected_ ? withOpacity(accent_, 0.85) : toQColor(tokens::borderSubtle()));

    // Boxes are worked out for left-to-right and then mirrored within the button. At a width of
    // 200 the symbol box at x = 10 moves to 200 - 10 - 13 = 177 in a right-to-left layout.
    const auto direction = layoutDirection();
    const int symbolTop = static_cast<int>(std::round((height() - kindSymbolSize) / 2));
    const QRect symbolBox(static_cast<int>(kindHorizontalPadding), symbolTop, static_cast<int>(kindSymbolSize),
                          static_cast<int>(kindSymbolSize));
    vyraPaintSymbol(painter, std::string(symbolName(kind_)), QStyle::visualRect(direction, rect(), symbolBox),
                    selected_ ? accent_ : toQColor(tokens::textSecondary()));

    const QFont font = titleFont();
    const int textLeft = static_cast<int>(kindHorizontalPadding + kindSymbolSize + kindSpacing);
    // What remains between the symbol and the trailing padding: 200 - 31 - 10 = 159 pixels in a
    // button 200 wide. A title longer than this ends in an ellipsis.
    const QRect textBox = QStyle::visualRect(
        direction, rect(), QRect(textLeft, 0, width() - textLeft - static_cast<int>(kindHorizontalPadding), height()));
    painter.setFont(font);
    painter.setPen(toQColor(tokens::textPrimary()));
    painter.drawText(textBox, QStyle::visualAlignment(direction, Qt::AlignLeft | Qt::AlignVCenter),
                     QFontMetricsF(font).elidedText(text(), Qt::ElideRight, textBox.width()));
}

// The timer belongs to the button and is only set up here; it runs from setBusy(true) until
// setBusy(false).
VyraProminentButton::VyraProminentButton(const QString& text, QColor accent, QFont font, QWidget* parent)
    : QAbstractButton(parent), accent_(accent), font_(std::move(font)), spinner_(new QTimer(this)) {
    setText(text);
    setShortcut(QKeySequence());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    spinner_->setInterval(spinnerStepMs);
    connect(spinner_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 80 ms each make one turn in just under a second.
        spinnerAngle_ = (spinnerAngle_ + 30) % 360;
        update();
    });
}

// Changes only the ring and the width; whether the button is enabled is left to the caller. The
// angle is kept, so a later busy phase goes on from where the ring stopped.
void VyraProminentButton::setBusy(bool busy) {
    busy_ = busy;
    if (busy_) {
        spinner_->start();
    } else {
        spinner_->stop();
    }
    updateGeometry();
    update();
}

QSize VyraProminentButton::sizeHint() const {
    const QFontMetricsF metrics(font_);
    double width = 2 * prominentHorizontalPadding + metrics.horizontalAdvance(text());
    // The ring takes a square as high as the text, plus the gap; paintEvent reserves the same
    // amount.
    if (busy_) width += metrics.height() + prominentSpacing;
    return {static_cast<int>(std::ceil(width)),
            static_cast<int>(std::ceil(2 * prominentVerticalPadding + metrics.height()))};
}

void VyraProminentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to everything painted after it, so background, outline, ring and text fade together.
    painter.setOpacity(isEnabled() ? 1 : disabledOpacity);
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? accent_.darker(120) : accent_);
    painter.drawRoundedRect(bounds, prominentCornerRadius, prominentCornerRadius);
    strokeInside(painter, bounds, prominentCornerRadius, QColor(255, 255, 255, 40));

    const QFontMetricsF metrics(font_);
    const double ringSide = busy_ ? metrics.height() : 0;
    const double gap = busy_ ? prominentSpacing : 0;
    const double labelWidth = ringSide + gap + metrics.horizontalAdvance(text());
    // Ring, gap and text are centred as one block. In a button 120 wide with text 60 wide and 16
    // high, the busy block is 16 + 6 + 60 = 82, starts at 60 - 41 = 19 and puts the text at 41.
    const double start = bounds.center().x() - labelWidth / 2;
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    if (busy_) {
        // Mirrored, the ring goes to the far end of the block and the text to its start: at 85 and
        // 19 with the numbers above.
        const double ringX = mirrored ? start + labelWidth - ringSide : start;
        // Drawn two pixels inside its square, which leaves room for the two-pixel pen.
        const QRectF ring = QRectF(ringX, bounds.center().y() - ringSide / 2, ringSide, ringSide).adjusted(2, 2, -2, -2);
        painter.setPen(QPen(QColor(255, 255, 255, 70), 2));
        painter.drawEllipse(ring);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise; the minus sign makes the
        // growing angle turn the 100-degree arc clockwise.
        painter.drawArc(ring, -spinnerAngle_ * 16, 100 * 16);
    }
    painter.setFont(font_);
    painter.setPen(Qt::white);
    const double textX = mirrored ? start : start + ringSide + gap;
    // The box is just the measured advance, so clipping is off to keep glyphs that overhang it
    // whole.
    painter.drawText(QRectF(textX, bounds.top(), labelWidth - ringSide - gap, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text());
}

VyraSymbolGlyph::VyraSymbolGlyph(std::string symbol, double size, QColor tint, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), tint_(tint) {
    // A fractional size is rounded up, 12.5 to 13, and the symbol is then painted into the whole
    // square.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
}

void VyraSymbolGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    vyraPaintSymbol(painter, symbol_, QRectF(rect()), tint_);
}

VyraFeedbackScreenshotTile::VyraFeedbackScreenshotTile(const VyraFeedbackScreenshot& screenshot,
                                                       std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent) {
    setFixedWidth(tileWidth);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(tilePadding, tilePadding, tilePadding, tilePadding);
    stack->setSpacing(4);
    // The attachment's bytes are needed only for this decoding. Bytes that are no image give a
    // null QImage, which clears showsPreview_ and makes the preview draw its symbol.
    const auto image = QImage::fromData(screenshot.data.data(), static_cast<int>(screenshot.data.size()));
    showsPreview_ = !image.isNull();
    stack->addWidget(new ScreenshotPreview(image));

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(vyraTextLabel(QString::fromStdString(screenshot.formattedSize()),
                                 vyraMonospacedFont(VyraFeedbackSheetType::caption2, QFont::Normal),
                                 tokens::textMuted()));
    // Takes up the free width, so the size stays at the leading edge and the remove button at the
    // trailing one.
    row->addStretch();
    auto* remove = new VyraSymbolButton("xmark.circle.fill", VyraFeedbackSheetType::caption + 2,
                                        toQColor(tokens::danger()));
    // onRemove must hold a function, as a click calls it unchecked. With the tile as context, the
    // connection ends when the tile is destroyed.
    connect(remove, &QAbstractButton::clicked, this, std::move(onRemove));
    removeButton_ = remove;
    row->addWidget(remove);
    stack->addLayout(row);
}

void VyraFeedbackScreenshotTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(tokens::surface1()));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

}  // namespace vyra
