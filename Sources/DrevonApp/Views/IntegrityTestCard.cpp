/*
 * Builds the frame the integrity tests share: a column of rows inside a glass card, headed by the
 * title row. The setters for the tag and the badge compare with what is already there and return
 * early if nothing changed, so an owner can call them on every refresh. After a real change they
 * tell the title line to measure again, since it places its capsules by hand and not through a
 * layout.
 */
#include "DrevonApp/Views/IntegrityTestCard.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "DrevonApp/Views/IntegrityCapsule.hpp"
#include "DrevonApp/Views/IntegrityTitleLine.hpp"
#include "DrevonApp/Views/ScanSpeedBadge.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace drevon::app {

namespace {

constexpr double cardPadding = 16;

// The base class is given its content widget at construction; rows_ then puts its layout on that
// same widget.
QWidget* emptyContent() { return new QWidget; }

}  // namespace

IntegrityTestCard::IntegrityTestCard(QWidget* parent)
    : SmartGlassCard(cardPadding, emptyContent(), parent),
      rows_(new QVBoxLayout(content())),
      titleRow_(new QHBoxLayout),
      titleLine_(new IntegrityTitleLine),
      description_(vyra::vyraTextLabel({}, studioFont(StudioTextStyle::caption), vyra::VyraGlassTokens::textSecondary())),
      tag_(new IntegrityCapsule(vyra::vyraSystemFont(10, QFont::Bold), QMargins(8, 3, 8, 3), 0.2)) {
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(defaultRowSpacing);

    description_->setWordWrap(true);
    // Hidden before it joins the line, so it takes no room until setTag gives it a text.
    tag_->hide();
    titleLine_->addCapsule(tag_);

    auto* titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(3);
    titleColumn->addWidget(titleLine_);
    titleColumn->addWidget(description_);

    titleRow_->addLayout(titleColumn, 1);
    rows_->addLayout(titleRow_);
    setTitleRowCentred(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void IntegrityTestCard::setTitle(const QString& title) { titleLine_->setTitle(title); }

void IntegrityTestCard::setDescription(const QString& description) { description_->setText(description); }

// The tag is one capsule that is hidden and shown again, unlike the badge, which is replaced.
// Visibility is asked relative to the card, so the comparison also holds while the card is off
// screen.
void IntegrityTestCard::setTag(const QString& text, const vyra::VyraColor& color) {
    // Set on every refresh: an unchanged tag leaves the title line unmeasured.
    if (tag_->isVisibleTo(this) == !text.isEmpty() && tag_->shows(text, color)) return;
    tag_->setVisible(!text.isEmpty());
    tag_->setContent(text, color);
    titleLine_->relayout();
}

void IntegrityTestCard::setSpeedBadge(std::optional<ScanSpeedTier> tier, vyra::VyraLanguage language,
                                      std::optional<std::string> durationHint) {
    // The badge is made with its values, so a change makes a new one in its place.
    if (tier == badgeTier_ && language == badgeLanguage_ && durationHint == badgeHint_) return;
    // The hint is copied here before it is moved into the new badge below. The first call always
    // gets this far, because no language is kept yet.
    badgeTier_ = tier;
    badgeLanguage_ = language;
    badgeHint_ = durationHint;
    // The deletion sends the title line a child event, which drops the pointer from its list
    // before a new badge is added at the end.
    delete badge_;
    badge_ = nullptr;
    if (tier) {
        badge_ = new ScanSpeedBadge(*tier, language, std::move(durationHint));
        titleLine_->addCapsule(badge_);
    }
    titleLine_->relayout();
}

void IntegrityTestCard::setHeaderControl(QWidget* control) {
    delete headerControl_;
    headerControl_ = control;
    titleRow_->addWidget(control);
    // Alignment belongs to the control's item in the layout, so the remembered choice has to be
    // applied again after each new control is added.
    setTitleRowCentred(titleRowCentred_);
}

void IntegrityTestCard::setTitleRowCentred(bool centred) {
    titleRowCentred_ = centred;
    // Only the header control is aligned: an aligned layout would be given the height of its size hint, not
    // the height its wrapped lines need.
    if (headerControl_) titleRow_->setAlignment(headerControl_, centred ? Qt::AlignVCenter : Qt::AlignTop);
}

void IntegrityTestCard::setRowSpacing(int spacing) { rows_->setSpacing(spacing); }

void IntegrityTestCard::addRow(QWidget* row) { rows_->addWidget(row); }

QString IntegrityTestCard::title() const { return titleLine_->title(); }

QString IntegrityTestCard::tagText() const { return tag_->isVisibleTo(this) ? tag_->text() : QString(); }

}  // namespace drevon::app
