#pragma once
// The larger text styles of the health overview (title 3 and headline, beside the studio's smaller ones) and the
// plain-text labels its sections are built from.

#include <QFont>
#include <QLabel>
#include <QString>

#include <string>

#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace drevon::app {

inline QFont title3Font(QFont::Weight weight = QFont::Bold) { return vyra::vyraSystemFont(15, weight); }
inline QFont headlineFont() { return vyra::vyraSystemFont(13, QFont::Bold); }

inline QString qtText(const std::string& text) { return QString::fromStdString(text); }

// Plain text that wraps to as many lines as it needs.
inline QLabel* wrappingLabel(const std::string& text, const QFont& font, const vyra::VyraColor& color) {
    auto* label = vyra::vyraTextLabel(qtText(text), font, color);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

}  // namespace drevon::app
