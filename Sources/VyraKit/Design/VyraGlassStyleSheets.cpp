/*
 * Writes style sheets from the glass tokens and sets them on Qt's own controls. The styling
 * functions replace the widget's whole sheet, so another setStyleSheet call on the same widget
 * drops these rules. The alert rules are built once for a given scope and serve both standalone
 * alerts and the message boxes a file dialog opens. Keeping an alert's title whole works through
 * its layout instead of a sheet.
 */
#include "VyraKit/Design/VyraGlassStyleSheets.hpp"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QSpacerItem>

#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"

namespace vyra {

namespace {

// The dark of the ground under the glass cards, opaque.
constexpr const char* popUpFill = "#1c2227";

// HexArgb writes #AARRGGBB with alpha first, which style sheets accept; the default name() would
// drop the alpha and turn the translucent whites solid.
QString css(const VyraColor& color) { return toQColor(color).name(QColor::HexArgb); }

// The alert's rules for message boxes matched by `scope`: an alert's own, or those a dialog opens as its children.
QString alertSheet(const QString& scope) {
    // The scope %8 is repeated after each comma because a comma starts a fresh selector; without
    // it the second half would match outside the scope. The pressed rule stands last because rules
    // of equal weight are settled by order: a hovered button takes surface3, and pressing it
    // brings back surface2. The two label rules rely on the object names Qt gives the labels of a
    // message box.
    return QString("%8 { background-color: %1; }"
                   "%8 QLabel { color: %2; background: transparent; }"
                   "%8 QLabel#qt_msgbox_label { font-weight: bold; }"
                   "%8 QLabel#qt_msgbox_informativelabel { color: %3; }"
                   "%8 QPushButton { color: %2; background-color: %4; border: 1px solid %5; "
                   "border-radius: 6px; padding: 5px 14px; min-width: 72px; }"
                   "%8 QPushButton:hover, %8 QPushButton:default { background-color: %6; }"
                   "%8 QPushButton:default { border-color: %7; }"
                   "%8 QPushButton:pressed { background-color: %4; }")
        .arg(popUpFill, css(VyraGlassTokens::textPrimary()), css(VyraGlassTokens::textSecondary()),
             css(VyraGlassTokens::surface2()), css(VyraGlassTokens::borderSubtle()), css(VyraGlassTokens::surface3()),
             css(VyraGlassTokens::borderStrong()), scope);
}

}  // namespace

void vyraStyleGlassMenu(QMenu* menu) {
    // The border and the separators share %3, so changing that argument changes both.
    menu->setStyleSheet(QString("QMenu { color: %1; background-color: %2; border: 1px solid %3; border-radius: 6px; "
                                "padding: 4px; }"
                                "QMenu::item { padding: 4px 18px 4px 8px; border-radius: 4px; }"
                                "QMenu::item:selected { background-color: %4; }"
                                "QMenu::item:disabled { color: %5; }"
                                "QMenu::icon { padding-left: 6px; }"
                                "QMenu::separator { height: 1px; background: %3; margin: 4px 6px; }")
                            .arg(css(VyraGlassTokens::textPrimary()), popUpFill,
                                 css(VyraGlassTokens::borderStrong()), css(VyraGlassTokens::surface3()),
                                 css(VyraGlassTokens::textMuted())));
}

void vyraStyleGlassPopUpList(QComboBox* popUp) {
    // The sheets go on the view and container in place at this moment, so after a later setView
    // this has to be called again.
    auto* list = popUp->view();
    list->setStyleSheet(QString("QAbstractItemView { color: %1; background-color: %2; border: none; "
                                "outline: none; selection-color: %1; selection-background-color: %3; }")
                            .arg(css(VyraGlassTokens::textPrimary()), popUpFill, css(VyraGlassTokens::surface3())));
    // The window around the list: the palette's window colour would show as strips at its edges.
    list->parentWidget()->setStyleSheet(QString("QComboBoxPrivateContainer { background-color: %1; "
                                                "border: 1px solid %2; }")
                                            .arg(popUpFill, css(VyraGlassTokens::borderStrong())));
}

void vyraStyleGlassPopUp(QComboBox* popUp) {
    // These rules name only QComboBox, so the list and its window get theirs from the call below.
    popUp->setStyleSheet(QString("QComboBox { color: %1; background-color: %2; border: 1px solid %3; "
                                 "border-radius: 6px; padding: 3px 8px; }"
                                 "QComboBox:disabled { color: %4; }")
                             .arg(css(VyraGlassTokens::textPrimary()), css(VyraGlassTokens::surface2()),
                                  css(VyraGlassTokens::borderSubtle()), css(VyraGlassTokens::textMuted())));
    vyraStyleGlassPopUpList(popUp);
}

// The type selector matches the alert itself, and the rules below it reach its labels and buttons
// through the cascade.
void vyraStyleGlassAlert(QMessageBox* alert) { alert->setStyleSheet(alertSheet("QMessageBox")); }

void vyraKeepAlertTitleWhole(QMessageBox* alert) {
    // Bold is measured because it usually runs wider than the regular weight; the alert's own font
    // stands in for the title bar's, which Qt does not report.
    auto titleFont = alert->font();
    titleFont.setBold(true);
    // A title 200 pixels wide asks for 200 + 150 = 350.
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(alert->windowTitle()) + vyraTitleBarButtonsWidth;
    // QMessageBox lays itself out in a grid; with another kind of layout the alert keeps its
    // width.
    if (auto* grid = qobject_cast<QGridLayout*>(alert->layout())) {
        // QMessageBox fixes its size from its layout's needs, so the width goes in as a spacer and
        // not as a minimum on the window. It sits in a new row below the last, spans every column
        // so that no single one is stretched, and has no height. The grid owns the spacer.
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    }
}

void vyraStyleGlassFileDialog(QFileDialog* dialog) {
    // Native platform dialogs ignore style sheets, so this shows only on Qt's own widget dialog.
    // The alert rules are appended after arg has filled this text, because the two number their
    // colours differently: %3 is surface2 here and textSecondary there. The dialog's label and
    // button rules also match inside the message boxes it opens, but the alert rules name one more
    // ancestor and so outweigh their plain counterparts.
    dialog->setStyleSheet(
        QString("QFileDialog { background-color: %1; }"
                "QFileDialog QLabel { color: %2; background: transparent; }"
                "QFileDialog QLineEdit, QFileDialog QComboBox { color: %2; background-color: %3; border: 1px solid %4; "
                "border-radius: 6px; padding: 3px 8px; selection-background-color: %5; }"
                "QFileDialog QComboBox::drop-down { border: none; width: 18px; }"
                "QFileDialog QComboBox QAbstractItemView { color: %2; background-color: %1; border: 1px solid %6; "
                "selection-color: %2; selection-background-color: %5; }"
                "QFileDialog QTreeView, QFileDialog QListView { color: %2; background-color: %7; border: 1px solid %4; "
                "border-radius: 6px; selection-color: %2; selection-background-color: %5; }"
                "QFileDialog QHeaderView::section { color: %8; background-color: %1; border: none; "
                "border-bottom: 1px solid %4; padding: 4px 8px; }"
                "QFileDialog QPushButton { color: %2; background-color: %3; border: 1px solid %4; border-radius: 6px; "
                "padding: 5px 14px; min-width: 72px; }"
                "QFileDialog QPushButton:hover, QFileDialog QPushButton:default { background-color: %5; }"
                "QFileDialog QPushButton:default { border-color: %6; }"
                "QFileDialog QPushButton:disabled { color: %9; }"
                "QFileDialog QToolButton { background-color: %3; border: 1px solid %4; border-radius: 5px; padding: 2px; }"
                "QFileDialog QToolButton:hover, QFileDialog QToolButton:checked { background-color: %5; }"
                // Text alone on Save and Cancel, like the suite's own buttons: the theme's icons are drawn for a
                // light ground.
                "QFileDialog QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }")
            .arg(popUpFill, css(VyraGlassTokens::textPrimary()), css(VyraGlassTokens::surface2()),
                 css(VyraGlassTokens::borderSubtle()), css(VyraGlassTokens::surface3()),
                 css(VyraGlassTokens::borderStrong()), css(VyraGlassTokens::surface1()),
                 css(VyraGlassTokens::textSecondary()), css(VyraGlassTokens::textMuted())) +
        alertSheet("QFileDialog QMessageBox"));
}

// Each > matches direct children only, so the rule stops at the content widget and leaves the
// backgrounds of the widgets inside it alone.
void vyraMakeScrollAreaClear(QScrollArea* area) {
    // Only the content under the viewport: a rule reaching the scroll bars' container would hand the bars to
    // the style sheet's own drawing.
    area->setStyleSheet("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }");
}

}  // namespace vyra
