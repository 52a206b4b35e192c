// The language controls: the menu button's menu opened while following the system and with a language chosen,
// and the settings picker with and without its title.
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include "HostPlatform/UserDefaults.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "UISupport/Screenshot.hpp"
#include "VyraKit/Design/VyraGroundBackground.hpp"
#include "VyraKit/Design/VyraLanguageMenuButton.hpp"
#include "VyraKit/Design/VyraLanguagePicker.hpp"

namespace {

using vyra::VyraLanguage;

void followSystem() {
    host::UserDefaults::standard().setString(std::string(VyraLanguage::defaultsKey),
                                             std::string(VyraLanguage::systemPreferenceCode));
}

// A pixmap of a widget as it would be shown, beside or below the others.
QLabel* picture(QWidget& widget) {
    widget.adjustSize();
    auto* shown = new QLabel;
    shown->setPixmap(widget.grab());
    return shown;
}

// The closed button on the ground, and its menu opened below it.
std::unique_ptr<QWidget> openedMenu(bool followingSystem) {
    const auto language = VyraLanguage::current();
    if (followingSystem) followSystem();
    auto sheet = std::make_unique<vyra::VyraGroundBackground>(vyra::VyraProductPalette::deepEmerald);
    auto* layout = new QVBoxLayout(sheet.get());
    layout->setContentsMargins(14, 14, 14, 14);
    auto* button = new vyra::VyraLanguageMenuButton(language, [](VyraLanguage) {});
    layout->addWidget(button, 0, Qt::AlignLeft);
    emit button->languageMenu()->aboutToShow();
    layout->addWidget(picture(*button->languageMenu()), 0, Qt::AlignLeft);
    return sheet;
}

// Titled and untitled; each reads the stored preference again when shown.
std::unique_ptr<QWidget> pickers(bool followingSystem) {
    const auto language = VyraLanguage::current();
    if (followingSystem) followSystem();
    auto sheet = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(sheet.get());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(new vyra::VyraLanguagePicker(std::nullopt, language, true, [](VyraLanguage) {}));
    layout->addWidget(new vyra::VyraLanguagePicker(std::nullopt, language, false, [](VyraLanguage) {}));
    layout->addStretch();
    return sheet;
}

void shootAll() {
    testsupport::writeEveryLook("languages", "menu-chosen", [] { return openedMenu(false); });
    testsupport::writeEveryLook("languages", "menu-following-system", [] { return openedMenu(true); });
    testsupport::writeEveryLook("languages", "pickers-chosen", [] { return pickers(false); }, QSize(360, 0));
    testsupport::writeEveryLook("languages", "pickers-following-system", [] { return pickers(true); }, QSize(360, 0));
}

}  // namespace

int main() {
    // The opened menu lists every language: taller than the offscreen platform's standard 600-point screen, which
    // would cut it.
    const testsupport::TempDir config("languages-screen");
    const auto screens = config / "screens.json";
    testsupport::writeFile(screens, R"({"screens": [{"name": "tall", "x": 0, "y": 0, "width": 1440, "height": 1400,
                                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    const testsupport::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.string());
    return testsupport::runScreenshotProgram("languages", shootAll);
}
