/*
 * Sets a menu bar's font and gives it a single style sheet, filled in from the shared glass
 * colours and from two colours of the palette passed in. The colours are written into the sheet as
 * text during the call, so a bar keeps its look until the function is called again, and that call
 * replaces the whole earlier sheet.
 */
#include "VyraKit/Design/VyraMenuBarStyle.hpp"

#include <QMenuBar>

#include <fmt/format.h>

#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"

namespace vyra {

// The sheet passes through fmt: doubled braces come out as the single braces style sheet syntax
// needs, while single ones hold a named argument.
void vyraStyleMenuBar(QMenuBar& bar, VyraProductPalette palette) {
    bar.setFont(vyraSystemFont(12.5, QFont::Normal));
    const auto menuGround = groundStops(palette).bottomRight;
    const auto accent = accentColor(palette);
    // Style sheets reach the menus because each menu is a child of the bar (or of its parent menu).
    bar.setStyleSheet(QString::fromStdString(fmt::format(
        "QMenuBar {{ background: transparent; color: {text}; padding: 2px 6px; }}"
        "QMenuBar::item {{ background: transparent; padding: 4px 10px; border-radius: 6px; }}"
        "QMenuBar::item:selected, QMenuBar::item:pressed {{ background: {raised}; }}"
        "QMenu {{ background: {ground}; color: {text}; border: 1px solid {border}; "
        "padding: 5px; }}"
        "QMenu::item {{ padding: 5px 24px 5px 14px; border-radius: 5px; }}"
        "QMenu::item:selected {{ background: {selected}; }}"
        "QMenu::item:disabled {{ color: {muted}; }}"
        "QMenu::separator {{ height: 1px; background: {border}; margin: 5px 8px; }}",
        fmt::arg("text", toCssColor(VyraGlassTokens::textPrimary())),
        fmt::arg("raised", toCssColor(VyraGlassTokens::surface3())),
        fmt::arg("ground", toCssColor(menuGround)), fmt::arg("border", toCssColor(VyraGlassTokens::borderSubtle())),
        fmt::arg("selected", toCssColor(accent.withOpacity(0.32))),
        fmt::arg("muted", toCssColor(VyraGlassTokens::textMuted())))));
}

}  // namespace vyra
