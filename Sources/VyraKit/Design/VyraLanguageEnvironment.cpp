/*
 * Applies a language to a widget as two independent settings, its locale and its layout direction.
 */
#include "VyraKit/Design/VyraLanguageEnvironment.hpp"

#include <QLocale>
#include <QWidget>

#include "VyraKit/Localization/VyraLocalizationStore.hpp"

namespace vyra {

Qt::LayoutDirection vyraLayoutDirection(VyraLanguage language) {
    // Both conditions must hold: Arabic without texts of its own gives left to right.
    return language.isRTL() && VyraLocalizationStore::shared().hasOwnTexts(language) ? Qt::RightToLeft
                                                                                      : Qt::LeftToRight;
}

void vyraLocaleEnvironment(QWidget* widget, VyraLanguage language) {
    const auto code = language.rawValue();
    // The length goes along with the pointer, so the code need not end in a null character.
    widget->setLocale(QLocale(QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size()))));
}

void vyraContentLayoutDirection(QWidget* widget, VyraLanguage language) {
    widget->setLayoutDirection(vyraLayoutDirection(language));
}

}  // namespace vyra
