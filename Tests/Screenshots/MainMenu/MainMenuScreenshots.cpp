// The studio's menu bar as its shell builds it, and each of its menus opened: application, File, Edit, a custom
// menu with the language submenu, the language submenu itself and Window.
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include "UISupport/Screenshot.hpp"
#include "VyraKit/Design/VyraAppMenuController.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace {

using vyra::VyraLanguage;
using vyra::VyraMenuElement;

// The title is a callback that asks for the current language each time it is called, so an item
// built once can still change language. It keeps the bare pointers en and tr, so both strings must
// outlive the item, as the literals passed here do. Leaving out isEnabled stores an empty
// provider.
vyra::VyraMenuItem command(const char* en, const char* tr, const char* key, vyra::VyraFlagProvider isEnabled = {}) {
    return {.title = [en, tr] { return vyra::vyraText(en, tr, std::nullopt, VyraLanguage::current()); },
            .keyEquivalent = key,
            .modifiers = vyra::vyraCommandKey,
            .isEnabled = std::move(isEnabled),
            .isHidden = {},
            .skipWhenEditingText = false,
            .action = [] {}};
}

vyra::VyraAppMenuSetup studioSetup() {
    vyra::VyraAppMenuSetup setup;
    setup.appName = "Drevon";
    setup.language = [] { return VyraLanguage::current(); };
    setup.onOpenSettings = [] {};
    // The second command's provider returns false, which puts a disabled entry without a shortcut
    // beside the enabled ones that have one.
    setup.fileMenuItems = {command("Export Report\u2026", "Raporu D\u0131\u015fa Aktar\u2026", "e"),
                           command("Export Sector Log\u2026", "Sekt\u00f6r G\u00fcnl\u00fc\u011f\u00fcn\u00fc D\u0131\u015fa Aktar\u2026", "", [] { return false; }),
                           vyra::VyraMenuDivider{},
                           command("Rescan Drives", "S\u00fcr\u00fcc\u00fcleri Yeniden Tara", "r")};
    setup.customMenus.emplace_back(
        [] { return vyra::vyraText("Drives", "S\u00fcr\u00fcc\u00fcler", std::nullopt, VyraLanguage::current()); },
        std::vector<VyraMenuElement>{command("Start Surface Scan", "Y\u00fczey Taramas\u0131n\u0131 Ba\u015flat", ""),
                                     vyra::VyraMenuDivider{},
                                     VyraMenuElement::languageSubmenu([] { return VyraLanguage::current(); },
                                                                      [](VyraLanguage) {})});
    setup.closeWindowKeyEquivalent = "w";
    setup.closeWindowModifiers = vyra::vyraCommandKey;
    return setup;
}

QLabel* opened(QMenu* menu) {
    // Grabbing a menu does not emit this signal as popping it up would, so it is sent by hand,
    // before the size is taken, to let any work tied to opening run first.
    emit menu->aboutToShow();
    // At its full size hint, as a pop-up opens: adjustSize() would cap it at two thirds of the screen and cut the
    // language list's first column.
    menu->resize(menu->sizeHint());
    auto* shown = new QLabel;
    shown->setPixmap(menu->grab());
    shown->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return shown;
}

std::unique_ptr<QWidget> menuSheet() {
    auto sheet = std::make_unique<QWidget>();
    auto* controller = new vyra::VyraAppMenuController(studioSetup());
    // The sheet becomes the controller's owner, which keeps the controller alive after this
    // function returns and deletes it along with the sheet.
    controller->setParent(sheet.get());
    auto* layout = new QVBoxLayout(sheet.get());
    layout->setContentsMargins(0, 0, 12, 12);
    layout->setMenuBar(controller->mainMenu());
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->setContentsMargins(12, 12, 0, 0);
    QMenu* language = nullptr;
    for (auto* item : controller->mainMenu()->actions()) {
        auto* menu = item->menu();
        row->addWidget(opened(menu), 0, Qt::AlignTop);
        // Entries are read after opened() has signalled the menu, so those added on opening are
        // seen too. The last entry with a submenu wins. At least one must exist, because opened()
        // dereferences the result.
        for (auto* entry : menu->actions()) {
            if (entry->menu()) language = entry->menu();
        }
    }
    row->addWidget(opened(language), 0, Qt::AlignTop);
    layout->addLayout(row);
    return sheet;
}

}  // namespace

int main() {
    // menuSheet is passed uncalled, which leaves building the sheet to the screenshot helper.
    return testsupport::runScreenshotProgram("mainmenu", [] { testsupport::writeEveryLook("mainmenu", "menus", menuSheet); });
}
