/*
 * Turns the action list, computed once during construction, into a row of clickable chips inside a
 * frameless scroll area. actions_ is filled before the constructor body runs, because both the
 * early return for an empty list and row() read it. A click passes through trigger() to the
 * command bus, and the text that comes back goes to the feedback callback. The size hints are
 * taken from the inner row, so the strip gets its height from the chips while its width may shrink
 * below theirs.
 */
#include "VyraKit/Design/VyraSuiteQuickActionsStrip.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>

#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraGlassStyleSheets.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"
#include "VyraKit/Design/VyraTintedCapsule.hpp"
#include "VyraKit/Localization/VyraText.hpp"
#include "VyraKit/System/VyraSuiteCommandBus.hpp"

namespace vyra {
namespace {

VyraTintedCapsuleLook chipLook(const VyraSuiteQuickAction& action, bool compact) {
    const auto colors = vyraSuiteChipColors(action);
    auto look = VyraTintedCapsuleLook::labelled(action.symbol, compact ? 9.5 : 10.5,
                                                vyraSystemFont(compact ? 10 : 11, QFont::DemiBold),
                                                toQColor(colors.foreground), toQColor(colors.fill),
                                                compact ? 8 : 10, compact ? 4 : 5, 5);
    // labelled() is handed only the foreground and fill colours, so the border colour is set on
    // the finished look.
    look.edge = toQColor(colors.border);
    return look;
}

QWidget* studioLabel(VyraLanguage language) {
    return new VyraTintedCapsule(
        QString::fromStdString(vyraText("Suite Actions", "Suite Hızlı İşlemler", std::nullopt, language)),
        VyraTintedCapsuleLook::labelled("square.grid.2x2.fill", 10, vyraSystemFont(10.5, QFont::Bold),
                                        toQColor(VyraGlassTokens::textMuted()), Qt::transparent, 0, 0, 5));
}

}  // namespace

VyraSuiteQuickActionsStrip::VyraSuiteQuickActionsStrip(VyraSuiteApp currentApp,
                                                       std::optional<VyraVirtualMemorySummary> vmSummary,
                                                       std::optional<BrakkaLiveStatus> killStatus,
                                                       VyraLanguage language, bool compact, Feedback onFeedback,
                                                       std::shared_ptr<VyraSuiteCommandBus> bus, QWidget* parent)
    : QWidget(parent),
      currentApp_(currentApp),
      language_(language),
      compact_(compact),
      onFeedback_(std::move(onFeedback)),
      bus_(std::move(bus)),
      actions_(vyraSuiteQuickActions(currentApp, vmSummary, killStatus, language, compact,
                                     [](VyraSuiteApp app) { return isInstalled(app); })) {
    // The fixed vertical policy holds the strip at sizeHint's height, while a layout may still
    // widen it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With no actions row_ stays null, so sizeHint gives 0 by 0 and the strip takes up no height.
    if (actions_.empty()) return;

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The viewport paints no background, so the surface drawn by paintEvent shows behind the
    // chips.
    scroll->viewport()->setAutoFillBackground(false);
    vyraMakeScrollAreaClear(scroll);
    row_ = row();
    // The scroll area takes ownership of the row; row_ is kept only to answer sizeHint.
    scroll->setWidget(row_);
    layout->addWidget(scroll);
}

QWidget* VyraSuiteQuickActionsStrip::row() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(compact_ ? 6 : 8);
    if (compact_) {
        layout->setContentsMargins(2, 0, 2, 0);
    } else {
        layout->setContentsMargins(14, 7, 14, 7);
        label_ = studioLabel(language_);
        layout->addWidget(label_);
        layout->addSpacing(2);
    }
    for (const auto& action : actions_) {
        auto* chip = new VyraTintedCapsule(QString::fromStdString(action.title), chipLook(action, compact_));
        chip->setToolTip(QString::fromStdString(action.helpText));
        chip->setCursor(Qt::PointingHandCursor);
        // Each connection holds its own copy of the action, so it does not depend on the loop
        // variable. With `this` as context, the connection ends when the strip is destroyed.
        connect(chip, &QAbstractButton::clicked, this, [this, action] { trigger(action); });
        layout->addWidget(chip);
        chips_.push_back(chip);
    }
    // The scroll area may stretch the row to the viewport's width; the trailing stretch takes up
    // that spare space and keeps the chips at their own size.
    layout->addStretch();
    return row;
}

void VyraSuiteQuickActionsStrip::trigger(const VyraSuiteQuickAction& action) {
    // bus_ is dereferenced unchecked, so a strip with chips needs a non-null bus. The callback, in
    // contrast, may be empty.
    const std::string outcome = vyraTriggerSuiteQuickAction(*bus_, currentApp_, action, language_);
    if (onFeedback_) onFeedback_(outcome);
}

QSize VyraSuiteQuickActionsStrip::sizeHint() const { return row_ ? row_->sizeHint() : QSize(0, 0); }

// Narrower than its chips it scrolls; never lower than they are.
QSize VyraSuiteQuickActionsStrip::minimumSizeHint() const { return {0, sizeHint().height()}; }

void VyraSuiteQuickActionsStrip::paintEvent(QPaintEvent*) {
    if (compact_ || actions_.empty()) return;
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(VyraGlassTokens::surface1()));
}

}  // namespace vyra
