/*
 * Writes the modifiers and the key as Qt's portable text and lets QKeySequence parse it.
 */
#include "VyraKit/Design/VyraMenuShortcut.hpp"

#include <QString>

namespace vyra {

QKeySequence vyraShortcut(std::string_view keyEquivalent, VyraKeyModifiers modifiers) {
    if (keyEquivalent.empty()) return {};
    const QString key = QString::fromUtf8(keyEquivalent.data(), static_cast<qsizetype>(keyEquivalent.size()));
    QString text;
    if (modifiers.command) text += "Ctrl+";
    if (modifiers.control) text += "Meta+";
    if (modifiers.option) text += "Alt+";
    // Command with "S" gives "Ctrl+Shift+S"; a digit equals its own lower case and adds no Shift.
    if (modifiers.shift || (key != key.toLower())) text += "Shift+";
    return QKeySequence::fromString(text + key.toUpper(), QKeySequence::PortableText);
}

}  // namespace vyra
