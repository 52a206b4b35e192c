/*
 * Builds a fixed-width column of widgets once, in the constructor, and afterwards only refills it
 * from the view model. Signals that can alter a drive card lead to rebuildDrives, which replaces
 * the cards if their items differ and ends in refreshSections; the remaining signals go straight
 * to refreshSections, which rewrites headings, the selected drive and the navigation entries.
 * Clicks travel the other way: a card or entry changes the view model and leaves the redraw to its
 * signals. The drive list settles its height with the column through a hint, a minimum and a
 * maximum.
 */
#include "DrevonApp/Views/SmartSidebarView.hpp"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/SidebarActiveDriveCard.hpp"
#include "DrevonApp/Views/SidebarDriveCard.hpp"
#include "DrevonApp/Views/SidebarNavButton.hpp"
#include "DrevonApp/Views/SmartGlassScrollArea.hpp"
#include "DrevonApp/Views/SmartHairline.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonApp/Views/SmartShimmerBar.hpp"
#include "DrevonApp/Views/SmartSidebarPresentation.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

QColor secondaryText() { return vyra::toQColor(vyra::VyraGlassTokens::textSecondary()); }

// A caption line padded 8 points at the sides and 4 below; `label` receives its text label.
QWidget* sectionHeader(SmartLineLabel*& label) {
    auto font = vyra::vyraSystemFont(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    label = new SmartLineLabel(font, secondaryText());
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 0, 8, 4);
    row->addWidget(label);
    return header;
}

QWidget* placeholderCard() {
    auto* card = new SmartPlate(10.0);
    card->setColors(QColor::fromRgbF(1, 1, 1, 0.04), Qt::transparent, 0);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    column->addWidget(new SmartShimmerBar(12, 6));
    column->addWidget(new SmartShimmerBar(9, 6));
    return card;
}

// The margin set on the cards' column and the one the scroll bar is subtracted from have to be the
// same number, or the cards would shift when the bar comes and goes.
constexpr int cardsSideMargin = 12;

QVBoxLayout* padded(QVBoxLayout* column, int left, int top, int right, int bottom) {
    column->setContentsMargins(left, top, right, bottom);
    return column;
}

}  // namespace

// Asks for its list height; takes the column's free height up to the height of all its cards, and less only when
// the column would otherwise run out of room.
class SmartSidebarView::DriveListArea final : public SmartGlassScrollArea {
public:
    explicit DriveListArea(QWidget* content) : SmartGlassScrollArea(content) {
        // Expanding lets the list take spare height beyond its hint; the maximum set in fitToCards
        // is what stops it.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        content->installEventFilter(this);
        // The scroll bar takes its width from the cards' right margin, not from the cards: a long list's cards keep
        // the width of a short one's, so their details stay on the lines they have there.
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
            // A maximum above 0 means the cards overflow the viewport. A bar 8 points wide would
            // then cut the right margin from 12 to 4, and a maximum of 0 restores 12. The content
            // must have its layout before it is given to the area.
            auto margins = widget()->layout()->contentsMargins();
            margins.setRight(cardsSideMargin - (maximum > 0 ? verticalScrollBar()->sizeHint().width() : 0));
            widget()->layout()->setContentsMargins(margins);
        });
    }

    void setListHeight(int height) {
        listHeight_ = height;
        // The smaller of the two, so the minimum never exceeds the hint when a list asks for very
        // little.
        setMinimumHeight(std::min(height, static_cast<int>(sidebarShortestDriveList)));
        fitToCards();
    }

    QSize sizeHint() const override { return {SmartGlassScrollArea::sizeHint().width(), listHeight_}; }

protected:
    // The cards' height is known once their layout has run.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool handled = SmartGlassScrollArea::eventFilter(watched, event);
        if (watched == widget() && event->type() == QEvent::LayoutRequest) fitToCards();
        return handled;
    }

private:
    // The cards' height at the list's width: a card whose details wrap is taller than its one-line hint.
    void fitToCards() {
        const auto* cards = widget();
        const int width = viewport()->width();
        // Before the viewport has a width there is nothing to wrap the cards to, so their plain
        // size hint stands in.
        const int cardsHeight = cards->hasHeightForWidth() && width > 0 ? cards->heightForWidth(width)
                                                                         : cards->sizeHint().height();
        // With a list height of 260 and cards 400 high, the area asks for 260, may grow to 400 and
        // may shrink to 70. Cards only 150 high leave the maximum at 260, so it never falls below
        // the hint.
        setMaximumHeight(std::max(listHeight_, cardsHeight));
        // Makes the column ask for the hint again even when the maximum came out the same and only
        // listHeight_ has changed.
        updateGeometry();
    }

    int listHeight_ = 0;
};

// Everything is created before the signals are connected and the first rebuild runs, because
// rebuildDrives and refreshSections use these pointers without a null check.
SmartSidebarView::SmartSidebarView(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel) {
    setFixedWidth(static_cast<int>(sidebarWidth));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    driveCount_ = new SmartLineLabel(vyra::vyraMonospacedFont(9, QFont::Bold), secondaryText());
    driveCount_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(0, 14, 14, 0);
    headerRow->addWidget(sectionHeader(drivesHeader_), 1);
    headerRow->addWidget(driveCount_, 0, Qt::AlignTop);
    column->addLayout(headerRow);

    driveCards_ = new QWidget;
    padded(new QVBoxLayout(driveCards_), cardsSideMargin, 4, cardsSideMargin, 8)->setSpacing(8);
    driveList_ = new DriveListArea(driveCards_);
    // The list before the space below the tools: only height it cannot use goes there.
    column->addWidget(driveList_, 1);

    auto* firstDivider = padded(new QVBoxLayout, 0, 10, 0, 10);
    firstDivider->addWidget(smartHairline());
    column->addLayout(firstDivider);

    auto* tools = padded(new QVBoxLayout, 12, 0, 12, 0);
    tools->setSpacing(4);
    activeDrive_ = new SidebarActiveDriveCard;
    // The box holds the 6-point gap below the card, so hiding it while no drive is selected
    // removes the gap along with the card.
    activeDriveBox_ = new QWidget;
    padded(new QVBoxLayout(activeDriveBox_), 0, 0, 0, 6)->addWidget(activeDrive_);
    tools->addWidget(activeDriveBox_);
    tools->addWidget(sectionHeader(toolsHeader_));
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        auto* entry = new SidebarNavButton;
        // The tab is read at the click, not now: the button gets its entry later, from
        // refreshSections.
        connect(entry, &QAbstractButton::clicked, this, [this, entry] { viewModel_.setActiveTab(entry->entry().tab); });
        entries_[index] = entry;
    }
    // Stops one short: entries 0 to 3 go under the tools heading, and entry 4 is placed below the
    // free space as the settings entry.
    for (std::size_t index = 0; index + 1 < entries_.size(); ++index) tools->addWidget(entries_[index]);
    column->addLayout(tools);
    column->addStretch(0);
    column->addSpacing(8);

    auto* settings = padded(new QVBoxLayout, 12, 0, 12, 10);
    settings->addWidget(smartHairline());
    settings->addSpacing(8);
    settings->addWidget(entries_.back());
    column->addLayout(settings);

    auto* footer = new SmartPlate(0.0);
    footer->setColors(QColor::fromRgbF(1, 1, 1, 0.03), Qt::transparent, 0);
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(0);
    footerColumn->addWidget(smartHairline());
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(14, 10, 14, 10);
    footerRow->setSpacing(6);
    footerRow->addWidget(new SmartSymbolView("shield.checkered", 12, vyra::toQColor(SmartVisualStyle::accent())));
    footer_ = new SmartLineLabel(vyra::vyraSystemFont(9, QFont::DemiBold), QColor::fromRgbF(1, 1, 1, 0.85));
    footerRow->addWidget(footer_, 1);
    footerColumn->addLayout(footerRow);
    column->addWidget(footer);

    connect(&viewModel_, &RedidIvuzuvViewModel::drivesChanged, this, [this] { rebuildDrives(); });
    connect(&viewModel_, &RedidIvuzuvViewModel::loadingDrivesChanged, this, [this] { rebuildDrives(); });
    connect(&viewModel_, &RedidIvuzuvViewModel::selectionChanged, this, [this] { rebuildDrives(); });
    connect(&viewModel_, &RedidIvuzuvViewModel::settingsChanged, this, [this] { rebuildDrives(); });
    connect(&viewModel_, &RedidIvuzuvViewModel::driveNotesChanged, this, [this] { rebuildDrives(); });
    // A card says its drive's figure in the language of the moment.
    connect(&viewModel_, &RedidIvuzuvViewModel::languageChanged, this, [this] { rebuildDrives(); });
    // These refresh the sections without comparing or rebuilding the cards. The loop variable has
    // one type, so a signal added here must have the same signature as the others.
    for (const auto signal : {&RedidIvuzuvViewModel::activeTabChanged,
                              &RedidIvuzuvViewModel::surfaceScansChanged, &RedidIvuzuvViewModel::surfaceProgressChanged,
                              &RedidIvuzuvViewModel::historyChanged, &RedidIvuzuvViewModel::integrityBenchChanged}) {
        connect(&viewModel_, signal, this, [this] { refreshSections(); });
    }
    rebuildDrives();
}

void SmartSidebarView::rebuildDrives() {
    // No value means placeholders, while an empty vector means a list without drives; the
    // comparison below has to keep the two apart.
    auto drives = sidebarShowsPlaceholders(viewModel_) ? std::nullopt : std::optional(sidebarDriveItems(viewModel_));
    if (shownDrives_.changesTo(drives)) {
        auto* cards = static_cast<QVBoxLayout*>(driveCards_->layout());
        // takeAt hands over the layout item, which is deleted separately from the widget in it,
        // and returns null once the layout is empty. The closing stretch is an item without a
        // widget, hence the check.
        while (auto* item = cards->takeAt(0)) {
            // A card may be the one whose click led here: it goes once its click is over.
            if (auto* widget = item->widget()) widget->deleteLater();
            delete item;
        }
        if (!drives) {
            for (int index = 0; index < 3; ++index) cards->addWidget(placeholderCard());
        } else {
            for (const auto& item : *drives) {
                auto* card = new SidebarDriveCard(item);
                // The card is both the sender and the captured pointer, so the connection ends
                // when the card is destroyed.
                connect(card, &QAbstractButton::clicked, this,
                        [this, card] { pickSidebarDrive(viewModel_, card->item().diskID); });
                cards->addWidget(card);
            }
        }
        // Keeps the cards at the top when the area is taller than they need.
        cards->addStretch(1);
        // Comes after the cards are in place, because setListHeight measures them to set the
        // maximum.
        driveList_->setListHeight(
            static_cast<int>(sidebarDriveListHeight(viewModel_.driveReports().size())));
    }
    // Runs even when the cards stay as they are, since the selected drive's details or a badge may
    // have changed alone.
    refreshSections();
}

void SmartSidebarView::refreshSections() {
    const auto language = viewModel_.language();
    const auto text = qtTexts(language);
    drivesHeader_->setText(text("ATTACHED DRIVES", "BAĞLI DİSKLER"));
    driveCount_->setText(QString::number(viewModel_.driveReports().size()));
    toolsHeader_->setText(text("DIAGNOSTICS & TOOLS", "TANI & ARAÇLAR"));
    footer_->setText(text("100% Read-Only & Free", "%100 Salt-Okunur & Ücretsiz"));
    const auto* selected = viewModel_.selectedDrive();
    activeDriveBox_->setVisible(selected != nullptr);
    if (selected) activeDrive_->setDrive(*selected, viewModel_.shownDevicePath(selected->id), language);
    auto entries = sidebarNavEntries(viewModel_);
    // Indexes the vector by the size of the button array, so sidebarNavEntries must return at
    // least five entries, with settings last to match the button at the bottom.
    for (std::size_t index = 0; index < entries_.size(); ++index) entries_[index]->setEntry(std::move(entries[index]));
}

QWidget* SmartSidebarView::driveList() const { return driveList_; }

void SmartSidebarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.22));
}

}  // namespace drevon::app
