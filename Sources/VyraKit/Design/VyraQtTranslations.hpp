#pragma once
// Qt's own texts (the file dialog's "Look in:", "Save", the standard buttons) in the interface language, from the
// translations the distribution installs beside Qt, and Qt's own formats (dates, sizes, the MIME database's names of
// file kinds) in the language's locale.

#include <QLocale>
#include <QTranslator>

#include <memory>
#include <optional>

#include "VyraKit/Localization/VyraLanguage.hpp"

namespace vyra {

class VyraQtTranslations {
public:
    VyraQtTranslations() = default;
    // Takes its translation away and puts back the default locale and the layout direction it found.
    ~VyraQtTranslations();
    VyraQtTranslations(const VyraQtTranslations&) = delete;
    VyraQtTranslations& operator=(const VyraQtTranslations&) = delete;

    // Makes the language's locale the default one and installs Qt's translation of the language in place of the
    // one installed before; English, or a language Qt has no translation for, leaves Qt's own English. Returns
    // whether a translation is installed. The application's layout direction is the studio's own for the language,
    // never the one Qt's translation names. The QGuiApplication must exist.
    bool use(VyraLanguage language);

private:
    std::unique_ptr<QTranslator> installed_;
    std::optional<QLocale> localeBefore_;
    std::optional<Qt::LayoutDirection> directionBefore_;
};

}  // namespace vyra
