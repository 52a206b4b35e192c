#pragma once
// Making a widget tree follow an interface language: its reading direction and its locale.

#include <Qt>

#include "VyraKit/Localization/VyraLanguage.hpp"

class QWidget;

namespace vyra {

// Right to left for Arabic, Persian and Hebrew, where the studio's own catalogue has texts in the language: texts
// shown in English read left to right whatever language was chosen.
Qt::LayoutDirection vyraLayoutDirection(VyraLanguage language);
// The widget's locale becomes the language's (its code as the locale name, such as "pt-BR").
void vyraLocaleEnvironment(QWidget* widget, VyraLanguage language);
// The widget and its children are laid out in the language's direction.
void vyraContentLayoutDirection(QWidget* widget, VyraLanguage language);

}  // namespace vyra
