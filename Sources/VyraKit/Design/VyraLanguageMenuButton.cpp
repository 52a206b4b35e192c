/*
 * Builds a capsule button whose menu is made from the shared language rows. Opening the menu first
 * reads the stored preference again and then rebuilds the entries, so the check mark matches what
 * is stored. A triggered entry goes through the picker state, which carries out the choice and
 * calls the owner's callback.
 */
#include "VyraKit/Design/VyraLanguageMenuButton.hpp"

#include <QMenu>
#include <QPainter>

#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraGlassStyleSheets.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraLanguagePickerState.hpp"
#include "VyraKit/Design/VyraLanguageRows.hpp"
#include "VyraKit/Design/VyraMenuText.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace vyra {
namespace {

VyraCapsuleLook menuButtonLook() {
    return {"globe", vyraSystemFont(11, QFont::DemiBold), toQColor(VyraGlassTokens::textPrimary()), 8, 4, 4};
}

// The check mark of the entry in effect, in the menu's text colour.
QIcon checkMarkIcon(const QColor& colour) {
    // 32 device pixels at a ratio of 2 make a 16 by 16 logical canvas, which is the rectangle the
    // symbol is painted in.
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    vyraPaintSymbol(painter, "checkmark", QRectF(0, 0, 16, 16), colour);
    return QIcon(pixmap);
}

}  // namespace

VyraLanguageMenuButton::VyraLanguageMenuButton(VyraLanguage language, std::function<void(VyraLanguage)> onSelect,
                                               QWidget* parent)
    : VyraCapsuleButton(menuButtonLook(), parent),
      language_(language),
      onSelect_(std::move(onSelect)),
      uiState_(new VyraLanguagePickerState(this)),
      menu_(new QMenu(this)) {
    setText(QString::fromStdString(language_.shortCode()));
    setToolTip(QString::fromStdString(vyraText("Language", "Dil", std::nullopt, language_)));
    setMenu(menu_);
    setPopupMode(QToolButton::InstantPopup);
    vyraStyleGlassMenu(menu_);
    // The order matters: fillMenu reads the following flag that syncFromDefaults has just
    // refreshed.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        uiState_->syncFromDefaults();
        fillMenu();
    });
    // Gives the menu its entries before it is first opened.
    fillMenu();
}

// The reference is kept in the callback, so `selection` must outlive the button. The button's own
// language_ is a copy and does not follow later changes to it.
VyraLanguageMenuButton::VyraLanguageMenuButton(VyraLanguage& selection, QWidget* parent)
    : VyraLanguageMenuButton(selection, [&selection](VyraLanguage chosen) { selection = chosen; }, parent) {}

void VyraLanguageMenuButton::fillMenu() {
    // Also deletes the old actions, which the menu owns, along with their connections.
    menu_->clear();
    const auto check = checkMarkIcon(toQColor(VyraGlassTokens::textPrimary()));
    const auto rows = vyraLanguageRows({language_, uiState_->isFollowingSystem(), VyraLanguage::systemResolved()});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == 1) menu_->addSeparator();  // after the system entry
        const auto& row = rows[i];
        auto* entry = menu_->addAction(vyraMenuText(row.title));
        if (row.isChecked) entry->setIcon(check);
        // The row's selection is captured by value because `rows` is gone by the time an entry is
        // triggered.
        connect(entry, &QAction::triggered, this,
                [this, selection = row.selection] { uiState_->choose(selection, onSelect_); });
    }
}

}  // namespace vyra
