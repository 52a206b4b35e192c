/*
 * Builds the whole card once, in the constructor, from content computed for the given summary; a
 * new summary needs a new card. The header, the gauges and the stat pills are stacked in one
 * column inside a glass card, and the helpers read the stored content, which therefore has to be
 * set before they run. A click on an action button goes to `send`, which passes the command to the
 * bus and reports back through the feedback callback. Wrapping and sizing are left to the layouts,
 * except in the header, which places its two parts by hand.
 */
#include "VyraKit/Design/VyraVirtualMemoryGaugeCard.hpp"

#include <QBoxLayout>
#include <QResizeEvent>

#include <cmath>

#include "VyraKit/Design/VyraAdaptiveGridLayout.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraCapsuleBar.hpp"
#include "VyraKit/Design/VyraElidedLabel.hpp"
#include "VyraKit/Design/VyraFlowLayout.hpp"
#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraGlassCard.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"
#include "VyraKit/Design/VyraTintedCapsule.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"
#include "VyraKit/System/VyraSuiteCommandBus.hpp"

namespace vyra {
namespace {

// The platform's caption and subheadline text sizes.
constexpr double kCaption2 = 10;
constexpr double kSubheadline = 11;
constexpr int kHeaderSpacing = 8;

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The badges beside the buttons while the row fits at its ideal width, else the buttons below the badges. It places
// its two parts itself: its height for a width depends on which arrangement that width allows.
class FittingHeader : public QWidget {
public:
    // `buttons` may be null, which every method here has to allow for. Setting the parent makes
    // this widget own both parts and positions them in its coordinates.
    FittingHeader(QWidget* badges, QWidget* buttons) : badges_(badges), buttons_(buttons) {
        badges_->setParent(this);
        if (buttons_) buttons_->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    // Compares ideal widths, not current ones, so the answer depends on the width asked about and
    // not on the present arrangement. With badges of 200 and buttons of 150, 358 points fit in one
    // row and 357 do not.
    bool fitsInOneRow(int width) const {
        return !buttons_ || badges_->sizeHint().width() + kHeaderSpacing + buttons_->sizeHint().width() <= width;
    }
    bool isOneRow() const { return fitsInOneRow(width()); }

    bool hasHeightForWidth() const override { return true; }
    // Must choose the same arrangement as `resizeEvent` for the same width, or the parent would
    // reserve a height that does not match what is placed. Stacked, the badges may wrap, so their
    // height is asked for at the full width, and the gap and the buttons come on top of it.
    int heightForWidth(int width) const override {
        if (!buttons_) return badges_->heightForWidth(width);
        if (fitsInOneRow(width)) return std::max(badges_->sizeHint().height(), buttons_->sizeHint().height());
        return badges_->heightForWidth(width) + kHeaderSpacing + buttons_->sizeHint().height();
    }
    // Asks for exactly the width at which both parts fit side by side, so the height returned with
    // it is that of one row.
    QSize sizeHint() const override {
        const int width = badges_->sizeHint().width() + (buttons_ ? kHeaderSpacing + buttons_->sizeHint().width() : 0);
        return {width, heightForWidth(width)};
    }
    // The height that matters is the one for the width given.
    QSize minimumSizeHint() const override {
        // The parts can be stacked, so the minimum width is that of the wider one rather than
        // their sum; a sum would keep the header from ever getting narrow enough to stack.
        return {std::max(badges_->minimumSizeHint().width(), buttons_ ? buttons_->sizeHint().width() : 0),
                std::max(badges_->minimumSizeHint().height(), buttons_ ? buttons_->sizeHint().height() : 0)};
    }

protected:
    // No layout manages the two parts, so without this they would keep their old geometry when the
    // header is resized.
    void resizeEvent(QResizeEvent*) override {
        if (!buttons_) {
            badges_->setGeometry(rect());
            return;
        }
        const QSize buttons = buttons_->sizeHint();
        if (fitsInOneRow(width())) {
            // The buttons keep their ideal width at the right edge and the badges take the rest,
            // each centred vertically. At 400 points with buttons of 150, the badges get 242 and
            // the buttons start at 250.
            const int badgesWidth = width() - kHeaderSpacing - buttons.width();
            badges_->setGeometry(0, (height() - badges_->heightForWidth(badgesWidth)) / 2, badgesWidth,
                                 badges_->heightForWidth(badgesWidth));
            buttons_->setGeometry(width() - buttons.width(), (height() - buttons.height()) / 2, buttons.width(),
                                  buttons.height());
        } else {
            // The badges are measured at the full width first, because the top of the buttons
            // depends on how many lines they wrap to.
            const int badgesHeight = badges_->heightForWidth(width());
            badges_->setGeometry(0, 0, width(), badgesHeight);
            buttons_->setGeometry(0, badgesHeight + kHeaderSpacing, buttons.width(), buttons.height());
        }
    }

private:
    QWidget* badges_;
    QWidget* buttons_;
};

VyraTintedCapsule* badge(const std::string& text, const QFont& font, const QColor& foreground, const QColor& fill,
                         double horizontalPadding) {
    auto* made =
        new VyraTintedCapsule(qt(text), VyraTintedCapsuleLook::textBadge(font, foreground, fill, horizontalPadding, 2));
    // Mouse events pass through to the widget underneath, so a badge does not act as a target of
    // its own.
    made->setAttribute(Qt::WA_TransparentForMouseEvents);
    return made;
}

QWidget* gauge(const VyraMemoryGauge& content) {
    auto* made = new QWidget;
    auto* column = new QVBoxLayout(made);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* row = new QHBoxLayout;
    // The title takes the spare width and can be elided, while the value is an ordinary label, so
    // a narrow gauge shortens the title before the numbers.
    row->addWidget(new VyraElidedLabel(qt(content.title), {vyraSystemFont(kCaption2, QFont::Bold),
                                                           toQColor(VyraGlassTokens::textSecondary())}),
                   1);
    row->addWidget(vyraTextLabel(qt(content.valueText), vyraMonospacedFont(10.5, QFont::DemiBold),
                                 VyraGlassTokens::textPrimary()));
    column->addLayout(row);
    // Copied so that the function given to the bar does not refer to `content`, which is only
    // borrowed for this call. The fill is computed from the track width the bar passes in, as that
    // width is not known here.
    const double fraction = content.fraction;
    column->addWidget(new VyraCapsuleBar({6, toQColor(VyraColor::white(0.08)), toQColor(content.tint),
                                          toQColor(content.tint.withOpacity(0.55))},
                                         [fraction](double track) { return vyraGaugeFillWidth(fraction, track); }));
    return made;
}

QWidget* statPill(const VyraMemoryStatPill& content) {
    auto* plate = new VyraRoundedPlate(toQColor(VyraGlassTokens::surface1()), 8);
    auto* column = new QVBoxLayout(plate);
    column->setContentsMargins(9, 7, 9, 7);
    column->setSpacing(2);
    column->addWidget(new VyraElidedLabel(qt(content.label), {vyraSystemFont(9.5, QFont::Normal),
                                                              toQColor(VyraGlassTokens::textMuted())}));
    column->addWidget(new VyraElidedLabel(qt(content.value), {vyraMonospacedFont(10.5, QFont::Bold),
                                                              toQColor(content.tint), Qt::ElideRight, 1, 0.8}));
    // A pill without a detail gets no third line.
    if (content.detail && !content.detail->empty()) {
        // Elided in the middle, so a long list of names keeps both its beginning and its end.
        column->addWidget(new VyraElidedLabel(qt(*content.detail), {vyraMonospacedFont(9, QFont::Normal),
                                                                    toQColor(VyraGlassTokens::textSecondary()),
                                                                    Qt::ElideMiddle}));
    }
    // Takes the surplus height when the pill is made taller than its text, for example beside a
    // pill with a detail line, so the lines stay together at the top.
    column->addStretch();
    return plate;
}

}  // namespace

// Whether the sibling app is installed is asked once, here, so the buttons on offer do not change
// during the card's life. `onFeedback` may be empty, but `bus` must not be null, since `send` uses
// it unchecked.
VyraVirtualMemoryGaugeCard::VyraVirtualMemoryGaugeCard(const VyraVirtualMemorySummary& summary,
                                                       VyraLanguage language, const VyraColor& accentColor,
                                                       VyraSuiteApp sourceApp, Feedback onFeedback,
                                                       std::shared_ptr<VyraSuiteCommandBus> bus, QWidget* parent)
    : QWidget(parent),
      content_(vyraGaugeCardContent(summary, language, accentColor, isInstalled(VyraSuiteApp::kestrin))),
      sourceApp_(sourceApp),
      onFeedback_(std::move(onFeedback)),
      bus_(std::move(bus)) {
    auto* inside = new QWidget;
    auto* column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(header());
    column->addWidget(gauges());
    column->addWidget(statPills());
    // Keeps the sections at the top when the card is given more height than they need.
    column->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VyraGlassCard(14, 13, inside));
}

// The cast holds because `header` stores a `FittingHeader` in this member, and the constructor
// calls it.
bool VyraVirtualMemoryGaugeCard::headerIsOneRow() const { return static_cast<FittingHeader*>(header_)->isOneRow(); }

// To be called once per card: it replaces `header_` and appends to `actionButtons_`. With no
// actions it passes a null button area, and the badges then get the full width.
QWidget* VyraVirtualMemoryGaugeCard::header() {
    QWidget* buttons = nullptr;
    if (!content_.actions.empty()) {
        buttons = new QWidget;
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        for (const auto& action : content_.actions) {
            auto* button = new VyraButton(qt(action.label), VyraGlassButtonStyle{action.isActive});
            button->setSymbol(action.symbol);
            button->setLabelFont(vyraSystemFont(kCaption2, QFont::Bold));
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            // The action is captured by value, so the handler keeps its own copy of the command
            // and the confirmation text. With `this` as context, the connection ends with the
            // card.
            connect(button, &QAbstractButton::clicked, this, [this, action] { send(action); });
            row->addWidget(button);
            actionButtons_.push_back(button);
        }
    }
    header_ = new FittingHeader(titleBadges(), buttons);
    return header_;
}

QWidget* VyraVirtualMemoryGaugeCard::titleBadges() const {
    auto* badges = new QWidget;
    // The flow layout can wrap the badges onto more lines in a narrow header, which is why
    // `FittingHeader` asks for their height at a given width.
    auto* flow = new VyraFlowLayout(7, 5, badges);

    // The symbol and the title share one widget, so the flow moves them as a unit and cannot wrap
    // between them.
    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    titleRow->addWidget(new VyraTintedCapsule({}, VyraTintedCapsuleLook::symbolOnly("externaldrive.badge.timemachine",
                                                                                    kSubheadline,
                                                                                    toQColor(content_.statusColor))));
    titleRow->addWidget(vyraTextLabel(qt(content_.title), vyraSystemFont(kSubheadline, QFont::Bold),
                                      VyraGlassTokens::textPrimary()));
    flow->addWidget(title);

    flow->addWidget(badge(content_.statusBadge, vyraMonospacedFont(9.5, QFont::Bold), toQColor(content_.statusColor),
                          toQColor(content_.statusColor.withOpacity(0.22)), 7));
    // The live and effective badges are created only when the content has a text for them, so an
    // absent one leaves no gap in the flow.
    if (content_.liveBadge) {
        flow->addWidget(badge(*content_.liveBadge, vyraSystemFont(9.5, QFont::DemiBold),
                              toQColor(VyraGlassTokens::success()), toQColor(VyraGlassTokens::success().withOpacity(0.18)), 6));
    }
    if (content_.effectiveBadge) {
        flow->addWidget(badge(*content_.effectiveBadge, vyraMonospacedFont(9.5, QFont::DemiBold),
                              toQColor(VyraGlassTokens::textSecondary()), toQColor(VyraGlassTokens::surface2()), 6));
    }
    return badges;
}

// Both gauges are cells of one grid, which arranges them by the width available; the stat pills
// use a grid of their own with a smaller minimum, so the two can break into columns at different
// widths.
QWidget* VyraVirtualMemoryGaugeCard::gauges() const {
    auto* made = new QWidget;
    auto* grid = new VyraAdaptiveGridLayout(256, 14, 10, VyraAdaptiveGridLayout::Columns::atLeastMinimum, made);
    grid->addWidget(gauge(content_.physical));
    grid->addWidget(gauge(content_.virtualArea));
    return made;
}

QWidget* VyraVirtualMemoryGaugeCard::statPills() const {
    auto* made = new QWidget;
    auto* grid = new VyraAdaptiveGridLayout(155, 8, 8, VyraAdaptiveGridLayout::Columns::atLeastMinimum, made);
    for (const auto& pill : content_.statPills) grid->addWidget(statPill(pill));
    return made;
}

// Feedback needs three things: the bus reports the command as sent, a callback was given, and the
// action has a confirmation. "Disk Lab" has none and stays silent even when sent, and a command
// that was not sent is not reported either.
void VyraVirtualMemoryGaugeCard::send(const VyraMemoryCardAction& action) {
    const bool sent = bus_->send(action.kind, sourceApp_, VyraSuiteApp::kestrin, std::nullopt, std::nullopt,
                                 std::nullopt, true, action.bringToFront);
    if (sent && onFeedback_ && action.confirmation) onFeedback_(*action.confirmation);
}

}  // namespace vyra
