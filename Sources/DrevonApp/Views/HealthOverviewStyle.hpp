#pragma once
// The larger text styles of the health overview (title 3 and headline, beside the studio's smaller ones) and the
// plain-text labels its sections are built from.

#include <QFont>
#include <QLabel>
#include <QString>

#include <string>

#include "DrevonApp/Views/StudioText.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Design/VyraElidedLabel.hpp"
#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace drevon::app {

inline QFont title3Font(QFont::Weight weight = QFont::Bold) { return vyra::vyraSystemFont(15, weight); }
inline QFont headlineFont() { return vyra::vyraSystemFont(13, QFont::Bold); }


// Plain text that wraps at words to as many lines as it needs. Unlike a word-wrapping QLabel it asks for no more
// height than its lines take at the width it is given, so a narrow guess never leaves gaps in the column.
inline vyra::VyraElidedLabel* wrappingLabel(const std::string& text, const QFont& font, const vyra::VyraColor& color) {
    constexpr int enoughLines = 64;
    return new vyra::VyraElidedLabel(qtText(text), {.font = font,
                                                    .color = vyra::toQColor(color),
                                                    .elide = Qt::ElideRight,
                                                    .maximumLines = enoughLines,
                                                    .minimumScale = 1});
}

}  // namespace drevon::app
