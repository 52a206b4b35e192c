#include "VyraKit/Design/VyraQtTranslations.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>

#include "VyraKit/Design/VyraLanguageEnvironment.hpp"

namespace vyra {

VyraQtTranslations::~VyraQtTranslations() {
    if (installed_) QCoreApplication::removeTranslator(installed_.get());
    if (localeBefore_) QLocale::setDefault(*localeBefore_);
    if (directionBefore_) QGuiApplication::setLayoutDirection(*directionBefore_);
}

bool VyraQtTranslations::use(VyraLanguage language) {
    if (installed_) {
        QCoreApplication::removeTranslator(installed_.get());
        installed_.reset();
    }
    // The locale's own fallbacks find qtbase_pt_BR for "pt-BR", qtbase_zh_CN for "zh-Hans" and qtbase_de for "de".
    const QLocale locale(QString::fromUtf8(language.rawValue().data(), static_cast<qsizetype>(language.rawValue().size())));
    if (!localeBefore_) localeBefore_ = QLocale();
    if (!directionBefore_) directionBefore_ = QGuiApplication::layoutDirection();
    QLocale::setDefault(locale);
    // Set explicitly, so the translation's own direction entry is not followed when it is installed.
    QGuiApplication::setLayoutDirection(vyraLayoutDirection(language));
    if (language == VyraLanguage::en) return false;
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
