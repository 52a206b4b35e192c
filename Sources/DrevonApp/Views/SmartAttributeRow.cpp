/*
 * Shows one attribute in three columns: a fixed one for the code, an elastic one for the name and
 * wrapped explanation, and one on the right as wide as its own texts need. The constructor settles
 * texts, fonts and colours, so only the geometry depends on the width. placementAt computes that
 * geometry; heightForWidth reports its height and paintEvent draws from it, which keeps measuring
 * and painting in step. Both caches are keyed by width alone, so code that changes a text or font
 * later must also clear them.
 */
#include "DrevonApp/Views/SmartAttributeRow.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "DrevonApp/Views/SmartAttributesPresentation.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioColors.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraElidedLabel.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

constexpr int margin = 10;
constexpr int columnSpacing = 12;
constexpr int codeColumnWidth = 68;
constexpr int nameSpacing = 3;
constexpr int valueSpacing = 4;
constexpr int badgeGap = 6;
constexpr int explanationLines = 64;
constexpr qsizetype rememberedWidths = 64;

const QString preFailText = QStringLiteral("PRE-FAIL");

TintedBadgeLook preFailLook() {
    return {.font = vyra::vyraSystemFont(9, QFont::Bold),
            .tint = StudioColors::orange(),
            .fillOpacity = 0.18,
            .horizontalPadding = 5,
            .verticalPadding = 1,
            .symbol = {}};
}

int lineHeight(const QFont& font) { return static_cast<int>(std::ceil(QFontMetricsF(font).height())); }
double advance(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

// One line of text in the middle of `box`'s height, at its left or right edge, elided when the box is narrower.
void drawLine(QPainter& painter, const QFont& font, const QColor& color, const QRectF& box, const QString& text,
              Qt::Alignment side = Qt::AlignLeft) {
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width());
    // The elided text is measured, not the original, so a shortened line still ends exactly at the
    // right edge.
    const double x = side == Qt::AlignRight ? box.right() - metrics.horizontalAdvance(shown) : box.left();
    painter.setFont(font);
    painter.setPen(color);
    // drawText with a point expects the baseline. In a box 20 high, a font 14 high with an ascent
    // of 11 gets 3 of spare room above it and its baseline at 14.
    painter.drawText(QPointF(x, box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent()), shown);
}

}  // namespace

SmartAttributeRow::SmartAttributeRow(const SmartAttributeItem& item, vyra::VyraLanguage language, QWidget* parent)
    : SmartPlate(10, parent),
      code_(qtText(item.code)),
      name_(qtText(attributeName(item, language))),
      explanation_(qtText(attributeExplanation(item, language))),
      value_(item.wasReported() ? qtText(attributeValueIn(item, language == vyra::VyraLanguage::tr))
                                : qtText(studioText(kCountersNotReportedEN, kCountersNotReportedTR, language))),
      // A counter the source does not keep, or a row read only in part, has no verdict: no badge, and no
      // verdict colour on its code.
      severity_(item.hasVerdict() ? qtText(severityBadgeText(item.severity)) : QString()),
      preFail_(item.isPreFail),
      fonts_({.code = vyra::vyraMonospacedFont(11, QFont::Bold),
              .name = studioFont(StudioTextStyle::subheadline, QFont::DemiBold),
              .explanation = studioFont(StudioTextStyle::caption),
              .value = vyra::vyraMonospacedFont(12, QFont::Bold),
              .detail = vyra::vyraMonospacedFont(10, QFont::Normal)}),
      codeColor_(item.hasVerdict() ? studioColor(SmartVisualStyle::color(item.severity))
                                   : vyra::toQColor(vyra::VyraGlassTokens::textSecondary())),
      severityLook_({.font = vyra::vyraSystemFont(9, QFont::Bold),
                     .tint = SmartVisualStyle::color(item.severity),
                     .fillOpacity = 0.2,
                     .horizontalPadding = 6,
                     .verticalPadding = 2,
                     .symbol = {}}) {
    if (const auto detail = attributeDetailLine(item)) detail_ = qtText(*detail);
    if (isHighlightedSeverity(item.severity)) {
        setColors(vyra::toQColor(vyra::VyraColor::white(0.065)), studioColor(SmartVisualStyle::color(item.severity), 0.35),
                  1);
    } else {
        setColors(vyra::toQColor(vyra::VyraColor::white(0.03)), vyra::toQColor(vyra::VyraColor::white(0.05)), 1);
    }
    // The texts are painted, not held by child labels, so assistive tools learn them from this
    // name and description.
    setAccessibleName(code_ + ' ' + name_ + ": " + value_);
    setAccessibleDescription(explanation_);
}

// Absent parts are skipped rather than listed as empty strings, so the position of a later text
// depends on which optional ones are present.
QStringList SmartAttributeRow::texts() const {
    QStringList shown{code_, name_};
    if (preFail_) shown << preFailText;
    shown << explanation_ << value_;
    if (detail_) shown << *detail_;
    if (!severity_.isEmpty()) shown << severity_;
    return shown;
}

// The value above the detail line and the severity badge, as wide as the wider of the two.
int SmartAttributeRow::valueColumnWidth() const {
    // Widths are rounded up so that a fraction of a pixel cannot cause eliding: a detail of 80.3
    // beside a badge of 40 needs 81 + 6 + 40 = 127.
    const int detailRow = (detail_ ? static_cast<int>(std::ceil(advance(fonts_.detail, *detail_))) + badgeGap : 0) +
                          severityBadgeSize().width();
    return std::max(static_cast<int>(std::ceil(advance(fonts_.value, value_))), detailRow);
}

const SmartAttributeRow::Placement& SmartAttributeRow::placementAt(int width) const {
    // Only one placement is kept, and its initial width of -1 matches no real row. A call with
    // another width overwrites it, so a returned reference must not be used past such a call.
    if (placement_.width == width) return placement_;
    Placement at;
    at.width = width;
    at.code = QRectF(margin, margin, codeColumnWidth, lineHeight(fonts_.code));

    const int valueWidth = valueColumnWidth();
    const double nameLeft = margin + codeColumnWidth + columnSpacing;
    // At a width of 600 with a value column of 120, the name column starts at 90 and gets 600 - 20
    // - 68 - 24 - 120 = 368. A row too narrow for the fixed parts gets zero rather than a negative
    // width.
    const double nameWidth = std::max(0.0, width - 2.0 * margin - codeColumnWidth - 2.0 * columnSpacing - valueWidth);
    const QSize preFail = preFail_ ? tintedBadgeSize(preFailText, preFailLook()) : QSize();
    const int nameLine = std::max(lineHeight(fonts_.name), preFail.height());
    // The badge's room is set aside first, so a long name is elided while the badge stays whole.
    // With 368 available and a badge of 50, the name may take 312.
    const double nameRoom = preFail_ ? std::max(0.0, nameWidth - badgeGap - preFail.width()) : nameWidth;
    // The box is no wider than the name itself, so the badge follows the text directly: a name of
    // 100 starting at 90 puts it at 196.
    at.name = QRectF(nameLeft, margin, std::min(advance(fonts_.name, name_), nameRoom), nameLine);
    if (preFail_) {
        at.preFailBadge = QRectF(at.name.right() + badgeGap, margin + (nameLine - preFail.height()) / 2.0,
                                 preFail.width(), preFail.height());
    }
    at.explanationTop = QPointF(nameLeft, margin + nameLine + nameSpacing);
    // The wrapped lines are stored with the placement, so a repaint at the same width does not
    // wrap the text again.
    at.explanationLines = vyra::vyraWrappedLines(explanation_, fonts_.explanation, nameWidth, explanationLines,
                                                 Qt::ElideRight);
    // An explanation that yields no lines still reserves the height of one.
    const double explanationHeight =
        std::ceil(std::max<qsizetype>(1, at.explanationLines.size()) * QFontMetricsF(fonts_.explanation).lineSpacing());

    const double valueLeft = width - margin - valueWidth;
    at.value = QRectF(valueLeft, margin, valueWidth, lineHeight(fonts_.value));
    const QSize badge = severityBadgeSize();
    const int detailRow = std::max(detail_ ? lineHeight(fonts_.detail) : 0, badge.height());
    const double detailTop = at.value.bottom() + valueSpacing;
    // The badge is flush with the right margin and centred on the height it shares with the detail
    // line.
    at.severityBadge = QRectF(width - margin - badge.width(), detailTop + (detailRow - badge.height()) / 2.0,
                              badge.width(), badge.height());
    // The detail takes what lies between the column's left edge and the gap before the badge, so
    // it needs the badge's rectangle first.
    if (detail_) {
        at.detail = QRectF(valueLeft, detailTop, at.severityBadge.left() - badgeGap - valueLeft, detailRow);
    }

    // The tallest column sets the height. With 14 for the code, 17 + 3 + 32 for name and
    // explanation and 36 for the value side, the content is 52 and the row 72.
    const double content = std::max({at.code.height(), nameLine + nameSpacing + explanationHeight,
                                     at.value.height() + valueSpacing + detailRow});
    at.height = static_cast<int>(std::ceil(content)) + 2 * margin;
    placement_ = std::move(at);
    return placement_;
}

int SmartAttributeRow::heightForWidth(int width) const {
    // Heights are remembered apart from the placement, so a layout that alternates between widths
    // does not wrap the explanation each time.
    if (const auto known = heightsByWidth_.constFind(width); known != heightsByWidth_.cend()) return *known;
    const int height = placementAt(width).height;
    // Emptying the table at 64 entries bounds it while a window is being resized; the cost is
    // computing some heights again.
    if (heightsByWidth_.size() >= rememberedWidths) heightsByWidth_.clear();
    heightsByWidth_.insert(width, height);
    return height;
}

QSize SmartAttributeRow::sizeHint() const {
    const double nameLine = advance(fonts_.name, name_) +
                            (preFail_ ? badgeGap + tintedBadgeSize(preFailText, preFailLook()).width() : 0);
    // The preferred width holds the whole explanation on one line, or the name with its badge
    // where that is wider.
    const double nameColumn = std::max(nameLine, advance(fonts_.explanation, explanation_));
    const int width = 2 * margin + codeColumnWidth + 2 * columnSpacing + static_cast<int>(std::ceil(nameColumn)) +
                      valueColumnWidth();
    return {width, heightForWidth(width)};
}

QSize SmartAttributeRow::minimumSizeHint() const {
    // Only the name column gives way: a short name still fits whole, and a longer one keeps about
    // four wide letters and an ellipsis.
    const double shortest = std::min(advance(fonts_.name, name_), advance(fonts_.name, QStringLiteral("MMMM…")));
    const int width = 2 * margin + codeColumnWidth + 2 * columnSpacing + static_cast<int>(std::ceil(shortest)) +
                      valueColumnWidth();
    // Layouts take the height for the width they give; the least is that of the texts on single lines.
    return {width, sizeHint().height()};
}

void SmartAttributeRow::paintEvent(QPaintEvent* event) {
    // The plate goes first, as the texts are drawn over it.
    SmartPlate::paintEvent(event);
    const auto& at = placementAt(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawLine(painter, fonts_.code, codeColor_, at.code, code_);
    drawLine(painter, fonts_.name, Qt::white, at.name, name_);
    if (at.preFailBadge) paintTintedBadge(painter, *at.preFailBadge, preFailText, preFailLook());
    const QFontMetricsF explanation(fonts_.explanation);
    painter.setFont(fonts_.explanation);
    painter.setPen(vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    // Starting at the ascent and stepping by lineSpacing uses the same measure as the height in
    // placementAt, so the last line ends inside the room reserved for it.
    double baseline = at.explanationTop.y() + explanation.ascent();
    for (const auto& line : at.explanationLines) {
        painter.drawText(QPointF(at.explanationTop.x(), baseline), line);
        baseline += explanation.lineSpacing();
    }
    drawLine(painter, fonts_.value, Qt::white, at.value, value_, Qt::AlignRight);
    // A placement has a detail box only if detail_ is set, which makes the dereference below
    // valid.
    if (at.detail) {
        drawLine(painter, fonts_.detail, vyra::toQColor(vyra::VyraGlassTokens::textSecondary()), *at.detail, *detail_,
                 Qt::AlignRight);
    }
    // The placement fills in a badge rectangle even for a row without a verdict, so the text
    // decides whether one is drawn.
    if (!severity_.isEmpty()) paintTintedBadge(painter, at.severityBadge, severity_, severityLook_);
}

QSize SmartAttributeRow::severityBadgeSize() const {
    // A default QSize measures -1 by -1, not zero. The row's height passes through std::max, which
    // discards it, and in the widths the -1 in the column cancels against the badge's left edge,
    // so the detail line keeps its full width.
    return severity_.isEmpty() ? QSize() : tintedBadgeSize(severity_, severityLook_);
}

}  // namespace drevon::app
