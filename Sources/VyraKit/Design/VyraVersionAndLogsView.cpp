/*
 * Builds the version, release history and log cards once, then refills their lists whenever the
 * state object reports a change. Showing the view asks the state to reload, and the buttons call
 * the state too; its `changed` signal leads to `showLists`, which reads everything back from it. A
 * close action decides between two layouts: with one, the view adds a ground, an Escape shortcut,
 * a header row and a scroll area; without one, the cards sit directly in the host's layout. The
 * card builders have to run before the signals are connected, because they create the widgets that
 * `showLists` changes.
 */
#include "VyraKit/Design/VyraVersionAndLogsView.hpp"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "VyraKit/Design/VyraAppIdentity.hpp"
#include "VyraKit/Design/VyraBrandMark.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraFeedbackButton.hpp"
#include "VyraKit/Design/VyraFileManagerReveal.hpp"
#include "VyraKit/Design/VyraFlowLayout.hpp"
#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraGlassAlert.hpp"
#include "VyraKit/Design/VyraGlassCard.hpp"
#include "VyraKit/Design/VyraGlassStyleSheets.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraGroundBackground.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"
#include "VyraKit/Design/VyraSymbolButton.hpp"
#include "VyraKit/Design/VyraSymbolLabel.hpp"
#include "VyraKit/Design/VyraVersionBadge.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace vyra {

namespace {

namespace tokens = VyraGlassTokens;

// One choice of the level filter: the level handed to the state on a click, and its caption in
// English and Turkish.
struct LevelSegment {
    VyraLogLevel level;
    const char* en;
    const char* tr;
};

// `showLists` matches these entries to the buttons by index, so the order here is also the order
// of `levelSegments_`.
constexpr LevelSegment kLevelSegments[] = {{VyraLogLevel::debug, "All", "Tümü"},
                                           {VyraLogLevel::info, "INFO+", "INFO+"},
                                           {VyraLogLevel::warn, "WARN+", "WARN+"},
                                           {VyraLogLevel::error, "ERROR", "ERROR"}};

QFont headline() { return vyraSystemFont(13, QFont::DemiBold); }
QFont caption() { return vyraSystemFont(10, QFont::Normal); }

// Wraps a layout in a glass card. `setLayout` hands the layout to the inner widget, which also
// becomes the parent of the widgets placed in it; the margins are cleared so that the layout adds
// no padding of its own.
QWidget* card(QLayout* content, int spacing) {
    content->setSpacing(spacing);
    content->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    inner->setLayout(content);
    return new VyraGlassCard(16, 14, inner);
}

// Empties a layout for refilling. `takeAt` passes ownership of the item to the caller, and
// deleting an item does not delete its widget, so both are deleted, the widget first because it is
// reached through the item. An item that holds no widget gives null, which `delete` accepts.
// Widgets inside a nested layout would not be reached.
void clearLayout(QLayout* layout) {
    while (auto* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// Shared look of the toolbar buttons. Either part may be empty: the refresh button passes no
// title, the level segments pass no symbol. The style starts with `false`; for the level segments
// `showLists` sets it again.
VyraButton* glassButton(const QString& title, std::string symbol) {
    auto* button = new VyraButton(title, VyraGlassButtonStyle{false});
    button->setSymbol(std::move(symbol));
    button->setLabelFont(caption());
    return button;
}

}  // namespace

// `appName` is copied into `appName_` and only then moved into `state_`. This holds because
// members are initialised in the order of their declaration, where `appName_` comes before
// `state_`; declared the other way round, `appName_` would be copied from a moved-from string.
VyraVersionAndLogsView::VyraVersionAndLogsView(std::string appName, VyraAppVersion version,
                                               std::shared_ptr<VyraAppLogger> logger, VyraProductPalette palette,
                                               VyraLanguage language,
                                               std::vector<VyraReleaseLogRecord> fallbackReleases,
                                               std::function<void()> onClose,
                                               VyraVersionLogsState::ReleaseSource releases,
                                               VyraVersionLogsState::Clipboard clipboard, QWidget* parent)
    : QWidget(parent),
      appName_(appName),
      version_(std::move(version)),
      palette_(palette),
      language_(language),
      onClose_(std::move(onClose)),
      state_(std::move(appName), std::move(logger), std::move(fallbackReleases), std::move(releases),
             std::move(clipboard)) {
    // Without a close action `ground_` stays null, which `resizeEvent` checks, and Escape is left
    // to the host.
    if (onClose_) {
        ground_ = new VyraGroundBackground(palette_, this);
        auto* escape = new QShortcut(Qt::Key_Escape, this);
        connect(escape, &QShortcut::activated, this, [this] { onClose_(); });
    }
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = new QVBoxLayout(content);
    // The lists are filled after the area has sized the content: held at its minimum, the content grows with
    // them and the area scrolls, instead of the cards being pressed together.
    stack->setSizeConstraint(QLayout::SetMinimumSize);
    // Embedded, the host's screen already pads its cards.
    stack->setContentsMargins(onClose_ ? QMargins(18, 18, 18, 18) : QMargins(0, 0, 0, 0));
    stack->setSpacing(16);
    // The header's close button calls `onClose_` without a check, and calling an empty
    // `std::function` throws, so the row is built only when there is a close action.
    if (onClose_) stack->addWidget(headerRow());
    stack->addWidget(versionCard());
    stack->addWidget(releaseCard());
    stack->addWidget(logCard());
    stack->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (onClose_) {
        auto* scroll = new QScrollArea;
        scroll->setWidget(content);
        // Lets the content take the width of the viewport, so the flow layouts inside wrap to the
        // visible width; there is no horizontal scroll bar to reach anything wider.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // A bar that is always there keeps the viewport's width the same for short and long lists,
        // so filling them does not wrap the cards anew.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        vyraMakeScrollAreaClear(scroll);
        layout->addWidget(scroll);
    } else {
        // Embedded, the host's screen scrolls: the view is as tall as its cards, with no scroll box inside it.
        layout->addWidget(content);
    }
    // Connected after the cards exist: `showLists` uses `copyButton_`, `releaseList_` and
    // `logList_` without null checks.
    connect(&state_, &VyraVersionLogsState::changed, this, &VyraVersionAndLogsView::showLists);
    connect(&state_, &VyraVersionLogsState::revealFailed, this,
            [this](VyraLinkOutcome outcome, const std::filesystem::path& shown) {
                // `failureText` may yield nothing for an outcome; the alert then appears with its
                // title and an empty message.
                vyraShowGlassAlert(text("The log was not shown", "Günlük gösterilmedi").toStdString(),
                                   VyraFileManagerReveal::failureText(outcome, shown, language_).value_or(""),
                                   QStringLiteral("logRevealFailed"));
            });
}

// Chooses between the two captions by the language given at construction. Captions set while
// building the cards are not set again later, so another language needs a new view.
QString VyraVersionAndLogsView::text(const char* en, const char* tr) const {
    return QString::fromStdString(vyraText(en, tr, std::nullopt, language_));
}

// Reloads at each show rather than in the constructor, so a view that was hidden and shown again
// asks for current releases and log entries. Until the state emits `changed`, both lists are empty
// layouts.
void VyraVersionAndLogsView::showEvent(QShowEvent* event) {
    state_.reloadAll();
    QWidget::showEvent(event);
}

void VyraVersionAndLogsView::resizeEvent(QResizeEvent* event) {
    // The ground belongs to no layout, so nothing else gives it a size; it is fitted by hand and
    // kept beneath the widgets that hold the content.
    if (ground_) {
        ground_->setGeometry(rect());
        ground_->lower();
    }
    QWidget::resizeEvent(event);
}

// Brand mark, title and close button for the view with a close action; the stretch pushes the
// button to the far end.
QWidget* VyraVersionAndLogsView::headerRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // A name that resolves to no known identity still gets a mark: that of the current app.
    const auto identity = VyraAppIdentityResolution::resolve(appName_);
    layout->addWidget(new VyraBrandMark(24, identity ? VyraBrandMarkStyle::app(*identity)
                                                     : VyraBrandMarkStyle::currentApp()));
    layout->addWidget(vyraTextLabel(QString::fromStdString(appName_) + " · " + text("Version & Logs", "Sürüm & Loglar"),
                                    vyraSystemFont(16, QFont::Bold), VyraColor::white(1)));
    layout->addStretch();
    auto* close = new VyraSymbolButton("xmark.circle.fill", 18, toQColor(tokens::textSecondary()));
    connect(close, &VyraSymbolButton::clicked, this, [this] { onClose_(); });
    layout->addWidget(close);
    return row;
}

// Title with badge, a description and a row of chips. Both rows use flow layouts, so they break
// into further lines instead of forcing a minimum width on the card.
QWidget* VyraVersionAndLogsView::versionCard() {
    auto* stack = new QVBoxLayout;
    // The badge follows the title, on a line of its own where the view is narrow.
    auto* title = new VyraFlowLayout(10, 6);
    title->addWidget(new VyraSymbolLabel("tag.fill", text("Version & Release Info", "Sürüm Bilgileri"), headline(),
                                         toQColor(accentColor(palette_))));
    title->addWidget(new VyraVersionBadge(version_, true));
    stack->addLayout(title);
    auto* description = vyraTextLabel(
        text("Application version details, full release changelog from initial release to latest, and runtime logs.",
             "Uygulama sürüm bilgileri, ilk sürümden son sürüme kadar tüm değişiklik geçmişi ve çalışma logları."),
        caption(), tokens::textSecondary());
    // Without wrapping, this long sentence would set the card's minimum width to its full length.
    description->setWordWrap(true);
    stack->addWidget(description);
    // The chips wrap onto a second line where the view is narrow, as in a settings screen.
    auto* chips = new VyraFlowLayout(12, 8);
    // For short version 1.4.2 and build 100 the two chips read "v1.4.2" and "#100".
    chips->addWidget(vyraInfoChip(text("Version", "Sürüm"), QString::fromStdString("v" + version_.shortVersion)));
    chips->addWidget(vyraInfoChip("Build", QString::fromStdString("#" + version_.buildNumber)));
    chips->addWidget(new VyraFeedbackButton(appName_, version_, VyraFeedbackKind::feature, language_,
                                            VyraFeedbackButtonStyle::labeledPill, std::nullopt));
    // Shows the file name without its folder. It is read once while the card is built; `showLists`
    // does not update it.
    chips->addWidget(vyraTextLabel(QString::fromStdString(state_.logger().currentLogFileURL().filename().string()),
                                   vyraMonospacedFont(10, QFont::Normal), tokens::textMuted()));
    stack->addLayout(chips);
    return card(stack, 10);
}

QWidget* VyraVersionAndLogsView::releaseCard() {
    auto* stack = new QVBoxLayout;
    stack->addWidget(new VyraSymbolLabel("clock.arrow.circlepath",
                                         text("Release History (CHANGELOG)", "Sürüm Geçmişi (Değişiklik Logu)"),
                                         headline(), toQColor(tokens::textPrimary())));
    // A layout of its own inside the card, so `clearLayout` can empty the rows while the title
    // above them stays. It is left empty here and filled by `showLists`.
    releaseList_ = new QVBoxLayout;
    releaseList_->setSpacing(12);
    stack->addLayout(releaseList_);
    return card(stack, 12);
}

QWidget* VyraVersionAndLogsView::logCard() {
    auto* stack = new QVBoxLayout;
    stack->addWidget(logToolbar());
    // Kept apart from the toolbar for the same reason as the release list: a rebuild must not
    // delete the buttons, one of which may have just been clicked.
    logList_ = new QVBoxLayout;
    logList_->setSpacing(4);
    stack->addLayout(logList_);
    return card(stack, 12);
}

// The title on a line of its own, whole, above the level filter and the buttons, which wrap where the view is
// narrow: beside them even the sheet's minimum width would cut the title.
QWidget* VyraVersionAndLogsView::logToolbar() {
    auto* bar = new QWidget;
    const auto title = text("Rotating Runtime Logs", "Uygulama Çalışma Logları");
    auto* heading = new VyraSymbolLabel("doc.text.magnifyingglass", title, headline(), toQColor(tokens::textPrimary()));
    // Has no caption, so the tooltip is what names the action.
    auto* refresh = glassButton("", "arrow.clockwise");
    refresh->setToolTip(text("Refresh logs", "Logları yenile"));
    connect(refresh, &VyraButton::clicked, this, [this] { state_.refresh(); });
    // Kept as a member because `showLists` switches its caption between "Copy" and "Copied".
    copyButton_ = glassButton(text("Copy", "Kopyala"), "doc.on.doc");
    connect(copyButton_, &VyraButton::clicked, this, [this] { state_.copy(); });
    auto* folder = glassButton(text("Folder", "Klasör"), "folder");
    connect(folder, &VyraButton::clicked, this, [this] { state_.revealFolder(); });
    auto* clear = glassButton(text("Clear", "Temizle"), "trash");
    connect(clear, &VyraButton::clicked, this, [this] { state_.clear(); });
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading);
    auto* row = new VyraFlowLayout(8, 8);
    // The casts give the elements one common type: the loop's braced list cannot be deduced from a
    // mix of `QWidget*` and `VyraButton*`.
    for (auto* control : {levelPicker(), static_cast<QWidget*>(refresh), static_cast<QWidget*>(copyButton_),
                          static_cast<QWidget*>(folder), static_cast<QWidget*>(clear)}) {
        row->addWidget(control);
    }
    column->addLayout(row);
    return bar;
}

QWidget* VyraVersionAndLogsView::levelPicker() {
    auto* picker = new QWidget;
    // Equal stretch shares this width among the four segments: less three gaps of 2, that is 224,
    // or 56 each, as long as the captions fit.
    picker->setFixedWidth(230);
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(2);
    for (const auto& segment : kLevelSegments) {
        auto* button = glassButton(text(segment.en, segment.tr), "");
        // Appended in table order, which the index lookup in `showLists` relies on. A second call
        // would append four more buttons and run that lookup past the end of the table.
        levelSegments_.push_back(button);
        segments->addWidget(button, 1);
        // The level is copied into the handler. The click does not restyle the button itself; the
        // highlight follows when the state reports its change.
        connect(button, &VyraButton::clicked, this, [this, level = segment.level] { state_.selectMinLevel(level); });
    }
    return picker;
}

// Brings the widgets in line with the state: filter highlight, copy caption, then both lists,
// whose rows are deleted and built anew rather than compared. Nothing kept elsewhere may point to
// a row, since the next change deletes it.
void VyraVersionAndLogsView::showLists() {
    for (std::size_t i = 0; i < levelSegments_.size(); ++i) {
        // Compares for equality, so one segment is marked at a time: with the minimum level at
        // info, "INFO+" is marked while "WARN+" is not, although the filter lets warnings through.
        levelSegments_[i]->setButtonStyle(VyraGlassButtonStyle{kLevelSegments[i].level == state_.selectedMinLevel()});
    }
    copyButton_->setText(state_.copiedToast() ? text("Copied", "Kopyalandı") : text("Copy", "Kopyala"));

    clearLayout(releaseList_);
    // The placeholder goes into the same layout as the rows, so the next `clearLayout` removes it
    // as well. With no releases the loop below adds nothing.
    if (state_.releases().empty()) {
        auto* none = vyraTextLabel(text("No release log records found for this build.",
                                        "Bu derleme için sürüm geçmişi kaydı bulunamadı."),
                                   caption(), tokens::textSecondary());
        none->setWordWrap(true);
        releaseList_->addWidget(none);
    }
    for (const auto& record : state_.releases()) releaseList_->addWidget(vyraReleaseRow(record, palette_, language_));

    clearLayout(logList_);
    if (state_.entries().empty()) {
        auto* none = vyraTextLabel(text("No runtime log entries match the filter yet.",
                                        "Filtreye uyan çalışma logu henüz yok."),
                                   caption(), tokens::textSecondary());
        none->setContentsMargins(0, 8, 0, 8);
        none->setWordWrap(true);
        logList_->addWidget(none);
    }
    // The last argument is true when the view is embedded, that is, when it has no close action.
    for (const auto& entry : state_.entries()) logList_->addWidget(vyraLogRow(entry, palette_, !onClose_));
}

}  // namespace vyra
