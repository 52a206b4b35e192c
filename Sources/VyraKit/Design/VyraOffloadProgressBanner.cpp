/*
 * Shows the progress of an offload as a tinted card: a header row, a bar, a detail text if there
 * is one and, on the regular card, a pill for each step. The constructor turns the progress into
 * `content_` once; the header, the pills and the painting then read their texts, colours and
 * choice of button from it. The layout holds the child widgets, while paintEvent draws only the
 * card's ground and border behind them.
 */
#include "VyraKit/Design/VyraOffloadProgressBanner.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "VyraKit/Design/VyraActivitySpinner.hpp"
#include "VyraKit/Design/VyraAdaptiveGridLayout.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraCapsuleBar.hpp"
#include "VyraKit/Design/VyraElidedLabel.hpp"
#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"
#include "VyraKit/Design/VyraTintedCapsule.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace vyra {
namespace {

// Sizes of the regular and the compact card, in points.
struct Metrics {
    double rowSpacing;
    double horizontalPadding;
    double verticalPadding;
    double cornerRadius;
    double finishedIcon;
    double badgeText;
    double phaseTitle;
    double allocationText;
    double percentage;
    double cancelLabel;
    double barHeight;
    double detailText;
    int detailLines;
};

// The values follow the field order of Metrics, so a field added or moved there must be matched in
// both lists; the compiler does not notice two swapped doubles.
constexpr Metrics kRegular{8, 14, 10, 11, 14, 9.5, 12.5, 10.5, 11.5, 10.5, 7, 10.5, 1};
constexpr Metrics kCompact{6, 10, 8, 10, 12, 9, 11, 9.5, 10.5, 9.5, 5, 9.5, 2};
constexpr double kSpinnerSide = 16;

const Metrics& metrics(bool compact) { return compact ? kCompact : kRegular; }

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The content is worked out from whether each callback is set, so it has to be initialised before
// the callbacks are moved from. Members are initialised in the order the class declares them, so
// `content_` must stand before `onCancel_` and `onDismiss_` there.
VyraOffloadProgressBanner::VyraOffloadProgressBanner(KestrinOffloadLiveProgress progress, VyraLanguage language,
                                                     bool compact, Action onCancel, Action onDismiss, QWidget* parent)
    : QWidget(parent),
      content_(vyraOffloadProgressContent(progress, language, static_cast<bool>(onCancel),
                                          static_cast<bool>(onDismiss))),
      onCancel_(std::move(onCancel)),
      onDismiss_(std::move(onDismiss)),
      cornerRadius_(metrics(compact).cornerRadius) {
    const auto& sizes = metrics(compact);
    auto* column = new QVBoxLayout(this);
    // Qt layouts take whole numbers, so a fractional spacing or padding in Metrics would be cut,
    // 6.5 to 6.
    column->setSpacing(static_cast<int>(sizes.rowSpacing));
    column->setContentsMargins(static_cast<int>(sizes.horizontalPadding), static_cast<int>(sizes.verticalPadding),
                               static_cast<int>(sizes.horizontalPadding), static_cast<int>(sizes.verticalPadding));
    // The row's widgets are made without a parent; joining the banner's layout makes them its
    // children.
    column->addLayout(headerRow(compact));

    // Copied out because the bar keeps the closure, while `progress` is gone once the constructor
    // returns.
    const double fraction = progress.fractionCompleted;
    column->addWidget(new VyraCapsuleBar({sizes.barHeight, toQColor(VyraColor::white(0.1)),
                                          toQColor(content_.accent.withOpacity(0.75)), toQColor(content_.accent)},
                                         [fraction](double track) { return vyraOffloadBarFillWidth(fraction, track); }));
    if (content_.detail) {
        column->addWidget(new VyraElidedLabel(qt(*content_.detail),
                                              {vyraMonospacedFont(sizes.detailText, QFont::Normal),
                                               toQColor(VyraGlassTokens::textSecondary()), Qt::ElideRight,
                                               sizes.detailLines, 1}));
    }
    if (!compact) column->addWidget(stepPills());
}

QLayout* VyraOffloadProgressBanner::headerRow(bool compact) {
    const auto& sizes = metrics(compact);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    if (content_.isRunning) {
        row->addWidget(new VyraActivitySpinner(kSpinnerSide, toQColor(VyraGlassTokens::textSecondary())));
    } else {
        row->addWidget(new VyraTintedCapsule({}, VyraTintedCapsuleLook::symbolOnly(
                                                     "checkmark.seal.fill", sizes.finishedIcon,
                                                     toQColor(VyraGlassTokens::success()))));
    }
    row->addWidget(new VyraTintedCapsule(
        qt(content_.badgeText),
        VyraTintedCapsuleLook::textBadge(vyraMonospacedFont(sizes.badgeText, QFont::Bold), toQColor(content_.accent),
                                         toQColor(content_.accent.withOpacity(0.24)), 6, 2)));
    // The only item with a stretch factor: it takes the spare width and keeps the figures and the
    // button at the right edge.
    row->addWidget(new VyraElidedLabel(qt(content_.phaseTitle), {vyraSystemFont(sizes.phaseTitle, QFont::DemiBold),
                                                                  toQColor(VyraGlassTokens::textPrimary())}),
                   1);
    row->addSpacing(4);
    if (content_.allocationText) {
        row->addWidget(vyraTextLabel(qt(*content_.allocationText),
                                     vyraMonospacedFont(sizes.allocationText, QFont::DemiBold),
                                     VyraGlassTokens::textSecondary()));
    }
    row->addWidget(vyraTextLabel(qt(content_.percentageText), vyraMonospacedFont(sizes.percentage, QFont::Bold),
                                 content_.accent));
    // The click handlers call their callback without checking it, so the content may name a button
    // only when its callback was given. That is what the two flags passed in the constructor are
    // for.
    if (content_.button == VyraOffloadBannerButton::cancel) {
        auto* cancel = new VyraButton(qt(content_.cancelTitle), VyraGlassButtonStyle{false});
        cancel->setLabelFont(vyraSystemFont(sizes.cancelLabel, QFont::DemiBold));
        connect(cancel, &QAbstractButton::clicked, this, [this] { onCancel_(); });
        button_ = cancel;
    } else if (content_.button == VyraOffloadBannerButton::dismiss) {
        auto* close = new VyraTintedCapsule(
            {}, VyraTintedCapsuleLook::symbolOnly("xmark", 9.5, toQColor(VyraGlassTokens::textMuted())));
        close->setCursor(Qt::PointingHandCursor);
        connect(close, &QAbstractButton::clicked, this, [this] { onDismiss_(); });
        button_ = close;
    }
    // With neither button the row ends at the percentage; this relies on `button_` starting out
    // null.
    if (button_) row->addWidget(button_);
    return row;
}

QWidget* VyraOffloadProgressBanner::stepPills() const {
    auto* pills = new QWidget;
    auto* grid = new VyraAdaptiveGridLayout(135, 6, 6, VyraAdaptiveGridLayout::Columns::atLeastWidestItem, pills);
    for (const auto& step : content_.steps) {
        auto* pill = new VyraTintedCapsule(
            qt(step.title),
            VyraTintedCapsuleLook::labelled(step.symbol, 9.5,
                                            vyraSystemFont(9.5, step.emphasized ? QFont::DemiBold : QFont::Normal),
                                            toQColor(step.color), toQColor(step.color.withOpacity(step.fillOpacity)), 7, 3, 4));
        // A pill may grow in width but keeps the height of its size hint.
        pill->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The capsule is a button, used as such for the dismiss cross. A pill only shows a state,
        // so mouse events pass it by.
        pill->setAttribute(Qt::WA_TransparentForMouseEvents);
        grid->addWidget(pill);
    }
    return pills;
}

void VyraOffloadProgressBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(content_.accent.withOpacity(0.12)));
    painter.drawRoundedRect(bounds, cornerRadius_, cornerRadius_);
    painter.setPen(QPen(toQColor(content_.accent.withOpacity(0.4)), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen 1 wide is centred on its path, so on the bare bounds half the line would be clipped.
    // Moving the path in by 0.5 keeps the whole line inside, and the radius shrinks with it, 11 to
    // 10.5 on the regular card, so the corners of border and ground stay concentric.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius_ - 0.5, cornerRadius_ - 0.5);
}

}  // namespace vyra
