/*
 * Builds the inspector's widgets once and then keeps them in step with the view model through
 * refresh. Edits in the search field and the switch go straight to the view model, and the four
 * signals connected in the constructor lead back to refresh. Each refresh with a drive selected
 * updates the heading and the controls, but replaces the rows only when the data they are built
 * from has changed.
 */
#include "DrevonApp/Views/SmartAttributesSection.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/HealthOverviewStyle.hpp"
#include "DrevonApp/Views/SectionSlot.hpp"
#include "DrevonApp/Views/SmartAttributeRow.hpp"
#include "DrevonApp/Views/SmartAttributesPresentation.hpp"
#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartSwitch.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraGlassInputField.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

constexpr int searchFieldWidth = 210;

// Rows follow the order of the items. The list is returned without a parent, and its layout makes
// each row a child of it, so they are deleted together.
QWidget* rowsOf(const std::vector<SmartAttributeItem>& items, vyra::VyraLanguage language) {
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const auto& item : items) column->addWidget(new SmartAttributeRow(item, language));
    return list;
}

// The holder exists to give the text 12 pixels of room above and below, which the rows do without.
QWidget* emptyText(const std::string& text) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 12, 0, 12);
    column->addWidget(wrappingLabel(text, studioFont(StudioTextStyle::caption), vyra::VyraGlassTokens::textSecondary()));
    return holder;
}

}  // namespace

// The view model is kept by reference and used by the connections, so it must outlive the section.
// The child widgets are created without a parent and get one when the layouts below take them in.
SmartAttributesSection::SmartAttributesSection(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      headingSymbol_(new SmartSymbolView("list.bullet.rectangle.portrait", QFontMetricsF(headlineFont()).height(),
                                         Qt::white)),
      heading_(new SmartLineLabel(headlineFont(), Qt::white)),
      search_(new QLineEdit),
      warningsOnly_(new SmartSwitch(QString(), studioFont(StudioTextStyle::caption),
                                    vyra::toQColor(vyra::VyraColor::white(0.85)))),
      rows_(new SectionSlot) {
    vyra::vyraGlassInputField(search_, 7, 8, 4);
    search_->setFixedWidth(searchFieldWidth);

    auto* headingRow = new QHBoxLayout;
    headingRow->setSpacing(10);
    headingRow->addWidget(headingSymbol_, 0, Qt::AlignVCenter);
    // The stretch of 1 gives the heading all spare width, which pushes the field and the switch to
    // the far end.
    headingRow->addWidget(heading_, 1, Qt::AlignVCenter);
    headingRow->addWidget(search_, 0, Qt::AlignVCenter);
    headingRow->addWidget(warningsOnly_, 0, Qt::AlignVCenter);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addLayout(headingRow);
    column->addWidget(rows_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SmartGlassCard(16, content));

    // textEdited fires for the user's typing but not for setText, so the query that refresh writes
    // into the field is not sent back to the view model.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { viewModel_.setAttributeSearchQuery(text.toStdString()); });
    // toggled, unlike textEdited, also fires when code calls setChecked, which is why refresh
    // blocks it.
    connect(warningsOnly_, &QAbstractButton::toggled, this,
            [this](bool on) { viewModel_.setShowOnlyWarningAttributes(on); });
    for (const auto signal : {&RedidIvuzuvViewModel::drivesChanged, &RedidIvuzuvViewModel::selectionChanged,
                              &RedidIvuzuvViewModel::languageChanged, &RedidIvuzuvViewModel::attributeFilterChanged}) {
        connect(&viewModel_, signal, this, [this] { refresh(); });
    }
    // The signals report later changes only, so the first fill is done by hand.
    refresh();
}

void SmartAttributesSection::refresh() {
    const auto* drive = viewModel_.selectedDrive();
    // With no drive the section hides and keeps its old rows; shownRows_ is left alone too, so it
    // still matches them when a drive returns.
    setVisible(drive != nullptr);
    if (!drive) return;
    const auto language = viewModel_.language();
    const auto text = qtTexts(language);
    const auto attributes = viewModel_.filteredAttributes();
    heading_->setText(qtText(attributesHeading(attributes.size(), language)));
    search_->setPlaceholderText(text("Filter attributes…", "Öznitelik ara…"));
    // Only a query that differs from the field's is written back, so typing keeps its cursor.
    const auto query = qtText(viewModel_.attributeSearchQuery());
    if (search_->text() != query) search_->setText(query);
    warningsOnly_->setText(text("Warnings Only", "Yalnızca Uyarılar"));
    // The two translations differ in length, so the layout has to ask for the switch's size again.
    warningsOnly_->updateGeometry();
    if (warningsOnly_->isChecked() != viewModel_.showOnlyWarningAttributes()) {
        // Keeps the view model's own value from being sent back to it through toggled.
        const QSignalBlocker quiet(warningsOnly_);
        warningsOnly_->setChecked(viewModel_.showOnlyWarningAttributes());
        warningsOnly_->update();
    }
    // Read from the drive itself, not from the filtered list, to tell an overly strict filter from
    // a drive that reports nothing.
    const bool driveHasAttributes = !drive->attributes.empty();
    // A letter typed into the search that removes no row ends here, and the row widgets stay as
    // they are. The language is part of the comparison because the rows and the empty text are
    // built in it.
    if (!shownRows_.changesTo({.attributes = attributes, .driveHasAttributes = driveHasAttributes, .language = language})) {
        return;
    }
    rows_->setContent(attributes.empty() ? emptyText(attributesEmptyText(driveHasAttributes, language))
                                         : rowsOf(attributes, language));
}

}  // namespace drevon::app
