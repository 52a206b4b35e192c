#pragma once
// Builds an application's whole menu bar once, from the menu model and a few fixed settings, and keeps it current
// without rebuilding it: the title, visibility, enablement and action of each item and menu it made are recorded
// as providers, keyed by the Qt object, and run again whenever a menu is about to open. Submenus built from the
// model are built again from their provider every time they open.
//
// Qt fires a shortcut without opening its menu, so the items are left enabled and shown while their menu is
// closed, and an item's visibility and enablement are checked once more when it fires: a disabled item's shortcut
// does nothing. Main thread only.

#include <QMenuBar>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "VyraKit/Design/VyraMenuModel.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QAction;
class QMenu;

namespace vyra {

struct VyraAppMenuSetup {
    std::string appName;
    std::function<VyraLanguage()> language;
    VyraTextProvider settingsTitle;        // absent: "Settings…"; ignored without onOpenSettings
    std::function<void()> onOpenSettings;  // absent: no Settings item
    std::vector<VyraMenuElement> fileMenuItems;  // empty: no File menu
    std::optional<VyraEditMenuOverrides> editOverrides;
    std::vector<VyraCustomMenu> customMenus;
    std::string closeWindowKeyEquivalent;  // empty: Close Window has no shortcut
    VyraKeyModifiers closeWindowModifiers;
};

// How many providers the controller holds, for a check that reopening menus does not pile them up.
struct VyraMenuRecordCounts {
    std::size_t itemBindings = 0;
    std::size_t hiddenChecks = 0;
    std::size_t titleUpdaters = 0;
    std::size_t menuTitleUpdaters = 0;
    std::size_t dynamicSubmenuBuilders = 0;

    bool operator==(const VyraMenuRecordCounts&) const = default;
};

class VyraAppMenuController : public QObject {
public:
    explicit VyraAppMenuController(VyraAppMenuSetup setup);
    ~VyraAppMenuController() override;

    // The menu bar, for a window to carry (which takes it over; Qt hands it to the desktop's global menu bar where
    // there is one); the controller deletes it otherwise.
    QMenuBar* mainMenu() const { return mainMenu_; }
    QMenu* windowsMenu() const { return windowsMenu_; }

    // Refreshes a menu about to open: its title, then a dynamic submenu's entries, else each item's title,
    // visibility and enablement. Connected to every menu's aboutToShow.
    void menuNeedsUpdate(QMenu* menu);
    // Reads every menu bar title again, each with its Alt mnemonic, for a menu bar that shows them while closed
    // (after a language change).
    void refreshMenuBarTitles();
    // Sets a bound item's title and visibility and tells whether it may run now.
    bool validateMenuItem(QAction* item);

    VyraMenuRecordCounts recordCounts() const;

protected:
    // Where no global menu bar shows the menu (most Linux desktops), its shortcuts still have to work: each window
    // takes the menu's items that have one when it is shown.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ItemBinding {
        VyraTextProvider title;
        VyraFlagProvider isEnabled;
        VyraFlagProvider isHidden;
        bool skipWhenEditingText = false;
        std::function<void()> action;
    };

    QMenu* makeMenu(const QString& title, QWidget* parent);
    QAction* addBoundItem(QMenu* menu, ItemBinding binding, std::string_view key, VyraKeyModifiers modifiers);
    QAction* addChainItem(QMenu* menu, VyraTextProvider title, const char* selector, std::string_view key,
                          VyraKeyModifiers modifiers);
    void addTopLevelMenu(QMenu* menu, VyraTextProvider title);
    void buildApplicationMenu(const VyraAppMenuSetup& setup);
    void buildEditMenu(const std::optional<VyraEditMenuOverrides>& overrides);
    void buildWindowMenu(const VyraAppMenuSetup& setup);
    void appendElements(const std::vector<VyraMenuElement>& elements, QMenu* menu);
    void refreshItems(QMenu* menu);
    void releaseItems(QMenu* menu);
    void unregisterBindings(QMenu* menu);
    void handleMenuAction(QAction* item);
    static bool isEnabledNow(const ItemBinding& binding);
    VyraTextProvider localized(const char* en, const char* tr) const;
    QList<QAction*> itemsWithShortcuts() const;

    std::function<VyraLanguage()> language_;
    QPointer<QMenuBar> mainMenu_;
    QMenu* windowsMenu_ = nullptr;

    std::unordered_map<const QAction*, ItemBinding> itemBindings_;
    std::unordered_map<const QAction*, VyraFlagProvider> hiddenChecks_;
    std::unordered_map<const QAction*, VyraTextProvider> titleUpdaters_;
    std::unordered_map<const QMenu*, VyraTextProvider> menuTitleUpdaters_;
    std::unordered_map<const QMenu*, std::function<std::vector<VyraMenuElement>()>> dynamicSubmenuBuilders_;
};

}  // namespace vyra
