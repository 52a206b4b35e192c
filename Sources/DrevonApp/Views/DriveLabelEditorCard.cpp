/*
 * Lets the user edit a label, location and notes for the selected drive in a group that folds
 * away. The view model owns the drafts: typing sends them there, its change signal brings them
 * back through refreshDrafts, and Save and Clear act on the model, not on the fields. Changes of
 * drive, selection, language or saved note take the fuller path through refresh, which ends by
 * showing the drafts too.
 */
#include "DrevonApp/Views/DriveLabelEditorCard.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/DisclosureHeader.hpp"
#include "DrevonApp/Views/DriveActionsPresentation.hpp"
#include "DrevonApp/Views/HealthOverviewStyle.hpp"
#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraGlassInputField.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

// Expands sideways but keeps its height, so fields in a row share the width.
QLineEdit* textField() {
    auto* field = new QLineEdit;
    vyra::vyraGlassInputField(field, 7, 8, 4);
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return field;
}

// Replaces the text only when it differs, so the field being typed in keeps its cursor.
void showText(QLineEdit* field, const std::string& text) {
    const auto wanted = qtText(text);
    // setText emits textChanged but not textEdited, so filling a field from the model does not
    // send a draft back and start a loop.
    if (field->text() != wanted) field->setText(wanted);
}

}  // namespace

DriveLabelEditorCard::DriveLabelEditorCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      header_(new DisclosureHeader(studioFont(StudioTextStyle::caption, QFont::DemiBold))),
      fields_(new QWidget),
      label_(textField()),
      location_(textField()),
      notes_(textField()),
      save_(new vyra::VyraButton(QString(), vyra::VyraPrimaryButtonStyle{})),
      clear_(new vyra::VyraButton(QString(), vyra::VyraGlassButtonStyle{.isActive = false})) {
    auto* fieldsColumn = new QVBoxLayout(fields_);
    fieldsColumn->setContentsMargins(0, 8, 0, 0);
    fieldsColumn->setSpacing(8);
    auto* first = new QHBoxLayout;
    first->setSpacing(10);
    first->addWidget(label_);
    first->addWidget(location_);
    auto* second = new QHBoxLayout;
    second->setSpacing(10);
    second->addWidget(notes_, 1);
    second->addWidget(save_);
    second->addWidget(clear_);
    // The rows have no widget of their own until they join this column; that makes fields_ the
    // parent of the inputs and buttons, so hiding it hides them all.
    fieldsColumn->addLayout(first);
    fieldsColumn->addLayout(second);
    // Matches the header, which starts unchecked. toggled fires only on a change, so the closed
    // start has to be set by hand.
    fields_->setVisible(false);

    auto* group = new QWidget;
    auto* groupColumn = new QVBoxLayout(group);
    groupColumn->setContentsMargins(0, 0, 0, 0);
    // The gap below the header is the top margin inside fields_, so it disappears along with the
    // fields when the group closes.
    groupColumn->setSpacing(0);
    groupColumn->addWidget(header_);
    groupColumn->addWidget(fields_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SmartGlassCard(12, group));

    connect(header_, &QAbstractButton::toggled, fields_, &QWidget::setVisible);
    // The model takes all three drafts at once, so each handler passes its own new text and the
    // model's current values for the other two. Passing an empty text for those would wipe what
    // was typed there.
    connect(label_, &QLineEdit::textEdited, this, [this](const QString& text) {
        viewModel_.setDraftNote(text.toStdString(), viewModel_.draftLocationText(), viewModel_.draftNotesText());
    });
    connect(location_, &QLineEdit::textEdited, this, [this](const QString& text) {
        viewModel_.setDraftNote(viewModel_.draftLabelText(), text.toStdString(), viewModel_.draftNotesText());
    });
    connect(notes_, &QLineEdit::textEdited, this, [this](const QString& text) {
        viewModel_.setDraftNote(viewModel_.draftLabelText(), viewModel_.draftLocationText(), text.toStdString());
    });
    connect(save_, &QAbstractButton::clicked, this, [this] { viewModel_.saveDraftNoteForSelectedDrive(); });
    connect(clear_, &QAbstractButton::clicked, this, [this] { viewModel_.clearNoteForSelectedDrive(); });
    for (const auto signal : {&RedidIvuzuvViewModel::drivesChanged, &RedidIvuzuvViewModel::selectionChanged,
                              &RedidIvuzuvViewModel::languageChanged, &RedidIvuzuvViewModel::driveNotesChanged}) {
        connect(&viewModel_, signal, this, [this] { refresh(); });
    }
    // Drafts change with typing, so this signal updates only the three inputs and leaves title,
    // colors and buttons alone.
    connect(&viewModel_, &RedidIvuzuvViewModel::draftNoteChanged, this, [this] { refreshDrafts(); });
    refresh();
}

void DriveLabelEditorCard::refresh() {
    const auto* drive = viewModel_.selectedDrive();
    setVisible(drive != nullptr);
    // Nothing below may run without a drive, as the pointer is read for its note. The hidden card
    // keeps its old texts until a drive is selected again.
    if (!drive) return;
    const auto language = viewModel_.language();
    const auto text = qtTexts(language);
    const auto note = viewModel_.userNote(*drive);
    header_->setText(qtText(labelEditorTitle(note, language)));
    // The color goes by whether a note exists, even an empty one, while the title also looks at
    // its content.
    const auto color = note ? SmartVisualStyle::accent() : vyra::VyraGlassTokens::textSecondary();
    header_->setColor(vyra::toQColor(color));
    label_->setPlaceholderText(text("Label (e.g. Time Machine Archive #2)", "Etiket (ör. Yedek Arşiv #2)"));
    location_->setPlaceholderText(text("Location (e.g. Left USB-C Port)", "Konum (ör. Sol USB-C Portu)"));
    notes_->setPlaceholderText(text("Asset / Warranty Notes (e.g. Bought 2026, 5-yr RMA)",
                                    "Garanti / Envanter Notu (ör. 2026 alım, 5 yıl garanti)"));
    save_->setText(text("Save", "Kaydet"));
    clear_->setText(text("Clear", "Sil"));
    // A focused button that hides hands the focus on, and the scroll area around the tab would jump to wherever
    // it lands: the focus stays in the editor.
    if (!note && clear_->hasFocus()) save_->setFocus(Qt::OtherFocusReason);
    // Clear is offered only when there is a saved note; unsaved drafts alone do not bring it up.
    clear_->setVisible(note.has_value());
    // A different drive or note may come with different drafts, so the inputs are brought up to
    // date here as well.
    refreshDrafts();
}

void DriveLabelEditorCard::refreshDrafts() {
    showText(label_, viewModel_.draftLabelText());
    showText(location_, viewModel_.draftLocationText());
    showText(notes_, viewModel_.draftNotesText());
}

}  // namespace drevon::app
