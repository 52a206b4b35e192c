#include "VyraKit/Design/VyraQtTranslations.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace vyra {

VyraQtTranslations::~VyraQtTranslations() {
    if (installed_) QCoreApplication::removeTranslator(installed_.get());
}

bool VyraQtTranslations::use(VyraLanguage language) {
    if (installed_) {
        QCoreApplication::removeTranslator(installed_.get());
        installed_.reset();
    }
    if (language == VyraLanguage::en) return false;
    // The locale's own fallbacks find qtbase_pt_BR for "pt-BR", qtbase_zh_CN for "zh-Hans" and qtbase_de for "de".
    const QLocale locale(QString::fromUtf8(language.rawValue().data(), static_cast<qsizetype>(language.rawValue().size())));
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    installed_ = std::move(translator);
    return true;
}

}  // namespace vyra
