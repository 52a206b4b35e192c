#pragma once
// Qt's own texts (the file dialog's "Look in:", "Save", the standard buttons) in the interface language, from the
// translations the distribution installs beside Qt.

#include <QTranslator>

#include <memory>

#include "VyraKit/Localization/VyraLanguage.hpp"

namespace vyra {

class VyraQtTranslations {
public:
    VyraQtTranslations() = default;
    ~VyraQtTranslations();
    VyraQtTranslations(const VyraQtTranslations&) = delete;
    VyraQtTranslations& operator=(const VyraQtTranslations&) = delete;

    // Installs Qt's translation of the language in place of the one installed before; English, or a language
    // Qt has no translation for, leaves Qt's own English. Returns whether a translation is installed. The
    // QCoreApplication must exist.
    bool use(VyraLanguage language);

private:
    std::unique_ptr<QTranslator> installed_;
};

}  // namespace vyra
