/*
 * Fills a pop-up list once from the shared language rows and stores each row's language code as
 * the entry's data. Selection runs through those codes in both directions: showSelection looks up
 * the entry for the current state, and choose turns the activated entry's code back into a
 * selection. The picker state holds whether the system is followed, and its change signal brings
 * the pop-up back in line.
 */
#include "VyraKit/Design/VyraLanguagePicker.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "VyraKit/Design/VyraLanguagePickerState.hpp"
#include "VyraKit/Design/VyraLanguageRows.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace vyra {
namespace {

constexpr int untitledMinimumWidth = 190;
constexpr int untitledMaximumWidth = 260;
constexpr auto systemCode = VyraLanguage::systemPreferenceCode;

// The system entry has no language, so it gets the reserved preference code, which keeps its data
// distinct from the languages' codes.
QString codeOf(const VyraLanguageSelection& selection) {
    const auto code = selection.language() ? selection.language()->rawValue() : systemCode;
    return QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size()));
}

}  // namespace

VyraLanguagePicker::VyraLanguagePicker(std::optional<QString> title, VyraLanguage language, bool showTitle,
                                       std::function<void(VyraLanguage)> onSelect, QWidget* parent)
    : QWidget(parent),
      language_(language),
      onSelect_(std::move(onSelect)),
      uiState_(new VyraLanguagePickerState(this)),
      title_(new QLabel(title.value_or(QString::fromStdString(vyraText("Language", "Dil", std::nullopt, language))))),
      popUp_(new QComboBox) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the widgets to the installed layout also makes this picker their parent, which then
    // deletes them.
    layout->addWidget(title_);
    layout->addWidget(popUp_, 1);
    // A mnemonic in the title moves the keyboard focus to the pop-up.
    title_->setBuddy(popUp_);
    if (!showTitle) {
        title_->hide();
        popUp_->setMinimumWidth(untitledMinimumWidth);
        popUp_->setMaximumWidth(untitledMaximumWidth);
        layout->setAlignment(popUp_, Qt::AlignCenter);
    }

    const auto rows = vyraLanguageRows({language_, uiState_->isFollowingSystem(), VyraLanguage::systemResolved()});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The separator takes an index of its own: rows[1] ends up at index 2. Entries are
        // therefore found by their data and not by row number.
        if (i == 1) popUp_->insertSeparator(popUp_->count());  // after the system entry
        popUp_->addItem(QString::fromStdString(rows[i].title), codeOf(rows[i].selection));
    }
    showSelection();
    // `activated` fires only for the user's choices, so setCurrentIndex in showSelection does not
    // lead back into choose.
    connect(popUp_, &QComboBox::activated, this, [this](int index) { choose(index); });
    connect(uiState_, &VyraLanguagePickerState::followingSystemChanged, this, [this] { showSelection(); });
}

// `selection` is held by reference in the callback and must outlive the picker.
VyraLanguagePicker::VyraLanguagePicker(std::optional<QString> title, VyraLanguage& selection, bool showTitle,
                                       QWidget* parent)
    : VyraLanguagePicker(std::move(title), selection, showTitle,
                         [&selection](VyraLanguage chosen) { selection = chosen; }, parent) {}

VyraLanguageSelection VyraLanguagePicker::selection() const {
    return uiState_->isFollowingSystem() ? VyraLanguageSelection::system()
                                         : VyraLanguageSelection::explicitLanguage(language_);
}

void VyraLanguagePicker::showEvent(QShowEvent* event) {
    uiState_->syncFromDefaults();
    // The sync signals only when the flag changes, so the entry is set here in the other case too.
    showSelection();
    QWidget::showEvent(event);
}

void VyraLanguagePicker::showSelection() { popUp_->setCurrentIndex(popUp_->findData(codeOf(selection()))); }

void VyraLanguagePicker::choose(int index) {
    const auto code = popUp_->itemData(index).toString().toStdString();
    const auto language = VyraLanguage::fromRawValue(code);
    // A code that names no language, as the system entry's does, becomes the system selection.
    uiState_->choose(language ? VyraLanguageSelection::explicitLanguage(*language) : VyraLanguageSelection::system(),
                     onSelect_);
    // language_ stays the one passed in, so an explicit choice of another language shows only in a
    // picker made anew for it.
    showSelection();
}

}  // namespace vyra
