#include "VyraKit/Design/VyraGlassStyleSheets.hpp"

#include <QAbstractItemView>
#include <QComboBox>
#include <QMenu>
#include <QScrollBar>

#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"

namespace vyra {

namespace {

// The dark of the ground under the glass cards, opaque.
constexpr const char* popUpFill = "#1c2227";

QString css(const VyraColor& color) { return toQColor(color).name(QColor::HexArgb); }

}  // namespace

QString vyraGlassScrollBarStyleSheet() {
    return QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px 2px 1px; }"
        "QScrollBar:horizontal { background: transparent; height: 8px; margin: 1px 2px 1px 2px; }"
        "QScrollBar::handle { background: rgba(255, 255, 255, 70); border-radius: 3px; }"
        "QScrollBar::handle:vertical { min-height: 24px; }"
        "QScrollBar::handle:horizontal { min-width: 24px; }"
        "QScrollBar::handle:hover { background: rgba(255, 255, 255, 110); }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
}

void vyraStyleGlassScrollBars(QAbstractScrollArea* area) {
    const auto sheet = vyraGlassScrollBarStyleSheet();
    area->verticalScrollBar()->setStyleSheet(sheet);
    area->horizontalScrollBar()->setStyleSheet(sheet);
}

void vyraStyleGlassMenu(QMenu* menu) {
    menu->setStyleSheet(QString("QMenu { color: %1; background-color: %2; border: 1px solid %3; border-radius: 6px; "
                                "padding: 4px; }"
                                "QMenu::item { padding: 4px 18px 4px 8px; border-radius: 4px; }"
                                "QMenu::item:selected { background-color: %4; }"
                                "QMenu::item:disabled { color: %5; }"
                                "QMenu::icon { padding-left: 6px; }"
                                "QMenu::separator { height: 1px; background: %3; margin: 4px 6px; }")
                            .arg(css(VyraGlassTokens::textPrimary()), popUpFill,
                                 css(VyraGlassTokens::borderStrong()), css(VyraGlassTokens::surface3()),
                                 css(VyraGlassTokens::textMuted())) +
                        vyraGlassScrollBarStyleSheet());
}

void vyraStyleGlassPopUpList(QComboBox* popUp) {
    auto* list = popUp->view();
    list->setStyleSheet(QString("QAbstractItemView { color: %1; background-color: %2; border: 1px solid %3; "
                                "outline: none; selection-color: %1; selection-background-color: %4; }")
                            .arg(css(VyraGlassTokens::textPrimary()), popUpFill,
                                 css(VyraGlassTokens::borderStrong()), css(VyraGlassTokens::surface3())));
    vyraStyleGlassScrollBars(list);
}

}  // namespace vyra
