#include "VyraKit/Design/VyraElidedLabel.hpp"

#include <QPainter>

#include "VyraKit/Design/VyraLineMetrics.hpp"
#include <QTextLayout>

#include <cmath>

namespace vyra {

namespace {

// Enough for the widths a layout tries while the window is resized; then the cache starts afresh.
constexpr qsizetype rememberedWidths = 64;

}  // namespace

VyraElidedLabel::VyraElidedLabel(const QString& text, VyraElidedLabelLook look, QWidget* parent)
    : QWidget(parent), text_(text), look_(std::move(look)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void VyraElidedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    textWidth_.reset();
    heightsByWidth_.clear();
    updateGeometry();
    update();
}

QStringList vyraWrappedLines(const QString& text, const QFont& font, double width, int maximumLines,
                             Qt::TextElideMode elide) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < maximumLines - 1) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    QTextLine last = layout.createLine();
    if (last.isValid()) {
        last.setLineWidth(width);
        lines.append(QFontMetricsF(font).elidedText(text.mid(last.textStart()).trimmed(), elide, width));
    }
    layout.endLayout();
    return lines;
}

QStringList VyraElidedLabel::linesAt(const QFont& font, double width) const {
    return vyraWrappedLines(text_, font, width, look_.maximumLines, look_.elide);
}

// The largest font down to the minimum share at which the whole text fits the width on one line; the smallest one
// otherwise.
QFont VyraElidedLabel::fontAt(double width) const {
    QFont font = look_.font;
    if (look_.minimumScale >= 1) return font;
    const double full = look_.font.pointSizeF();
    for (double scale = 1; scale >= look_.minimumScale - 1e-9; scale -= 0.05) {
        font.setPointSizeF(full * scale);
        if (QFontMetricsF(font).horizontalAdvance(text_) <= width) return font;
    }
    font.setPointSizeF(full * look_.minimumScale);
    return font;
}

QFont VyraElidedLabel::shownFont() const { return fontAt(width()); }

QStringList VyraElidedLabel::shownLines() const { return linesAt(shownFont(), width()); }

double VyraElidedLabel::textWidth() const {
    if (!textWidth_) textWidth_ = QFontMetricsF(look_.font).horizontalAdvance(text_);
    return *textWidth_;
}

QSize VyraElidedLabel::sizeHint() const {
    return {static_cast<int>(std::ceil(textWidth())), oneLineHeight()};
}

QSize VyraElidedLabel::minimumSizeHint() const {
    const double shortest = std::min(textWidth(), QFontMetricsF(look_.font).horizontalAdvance("MMM…"));
    return {static_cast<int>(std::ceil(shortest)), oneLineHeight()};
}

int VyraElidedLabel::oneLineHeight() const {
    return static_cast<int>(std::ceil(vyraLineMetrics(look_.font).height()));
}

bool VyraElidedLabel::hasHeightForWidth() const { return look_.maximumLines > 1; }

int VyraElidedLabel::heightForWidth(int width) const {
    if (const auto known = heightsByWidth_.constFind(width); known != heightsByWidth_.cend()) return *known;
    // The lines as they are drawn at that width, in the font drawn there.
    const QFont font = fontAt(width);
    const auto lines = linesAt(font, width);
    // The first line keeps the room of accented capitals above it; the others have the line spacing's.
    const auto later = std::max<qsizetype>(1, lines.size()) - 1;
    const auto height =
        static_cast<int>(std::ceil(vyraLineMetrics(font).height() + later * QFontMetricsF(font).lineSpacing()));
    if (heightsByWidth_.size() >= rememberedWidths) heightsByWidth_.clear();
    heightsByWidth_.insert(width, height);
    return height;
}

void VyraElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont font = shownFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(look_.color);
    const auto lines = linesAt(font, width());
    const auto line = vyraLineMetrics(font);
    // A single line sits in the middle of the label's height, like the texts beside it.
    double baseline = lines.size() == 1 ? line.centredBaseline(height()) : line.ascent;
    for (const auto& text : lines) {
        painter.drawText(QPointF(0, baseline), text);
        baseline += metrics.lineSpacing();
    }
}

}  // namespace vyra
