/*
 * The constructor builds every menu, and from then on the work runs from maps of providers keyed
 * by the Qt objects. Opening a menu leads to menuNeedsUpdate, which rebuilds a dynamic submenu if
 * it is one and then refreshes the items; closing it leads to releaseItems. Bound items run their
 * recorded action through handleMenuAction, while chain items carry a selector and leave both
 * enablement and execution to VyraResponderChain. The keys are raw pointers, so records must be
 * erased before the objects they belong to are deleted.
 */
#include "VyraKit/Design/VyraAppMenuController.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>

#include <functional>

#include "HostPlatform/Bundle.hpp"
#include "VyraKit/Design/VyraFeedbackDesktop.hpp"
#include "VyraKit/Design/VyraMenuShortcut.hpp"
#include "VyraKit/Design/VyraMenuText.hpp"
#include "VyraKit/Design/VyraResponderChain.hpp"
#include "VyraKit/Localization/VyraText.hpp"
#include "VyraKit/System/VyraAppVersion.hpp"

namespace vyra {
namespace {

constexpr VyraKeyModifiers noModifiers{};
constexpr VyraKeyModifiers commandShift{.command = true, .shift = true};

// The selector a standard item sends along the responder chain, kept on the item itself.
std::string chainSelector(const QAction* item) { return item->data().toString().toStdString(); }

// A bound Edit command: while a text field has focus it goes to the field, else to the override.
std::function<void()> forwardedToTextField(const char* selector, std::function<void()> command) {
    // Focus is checked when the command runs, not when the item is built. The selector is kept as
    // a bare pointer and must outlive the item; the callers here pass string literals.
    return [selector, command = std::move(command)] {
        if (VyraResponderChain::isTextInputFocused()) {
            VyraResponderChain::send(selector);
        } else {
            command();
        }
    };
}

}  // namespace

VyraAppMenuController::VyraAppMenuController(VyraAppMenuSetup setup)
    : language_(std::move(setup.language)), mainMenu_(new QMenuBar) {
    // The language is read through language_ from here on, because setup.language has been moved
    // from. This menu is created first but filled and added to the bar last, by buildWindowMenu.
    windowsMenu_ = makeMenu(vyraMenuText(vyraText("Window", "Pencere", std::nullopt, language_())), mainMenu_);
    buildApplicationMenu(setup);
    if (!setup.fileMenuItems.empty()) {
        const auto title = localized("File", "Dosya");
        auto* file = makeMenu(vyraMenuText(title()), mainMenu_);
        appendElements(setup.fileMenuItems, file);
        addTopLevelMenu(file, title);
    }
    buildEditMenu(setup.editOverrides);
    for (const auto& custom : setup.customMenus) {
        auto* menu = makeMenu(vyraMenuText(custom.title()()), mainMenu_);
        appendElements(custom.elements(), menu);
        addTopLevelMenu(menu, custom.title());
    }
    buildWindowMenu(setup);
    // This waits until all menus are on the bar, because each title is worked out with regard to
    // the ones before it.
    refreshMenuBarTitles();
    // Filtering on the application object shows this controller the events of every window,
    // including ones created later. The application object must therefore exist before the
    // controller does.
    QCoreApplication::instance()->installEventFilter(this);
}

VyraAppMenuController::~VyraAppMenuController() {
    // A bar that was deleted together with its window has already cleared the QPointer, and one
    // that has a parent is left to that parent.
    if (mainMenu_ && !mainMenu_->parent()) delete mainMenu_.data();
}

bool VyraAppMenuController::eventFilter(QObject* watched, QEvent* event) {
    // Each path returns false, so the filter only observes and the event still reaches its target.
    if (event->type() != QEvent::Show || !mainMenu_) return false;
    auto* window = qobject_cast<QWidget*>(watched);
    // Menus are popup windows themselves, so this test also keeps them from taking the items when
    // they open.
    if (window && window->isWindow() && window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip) {
        // Adding an action that a widget already has does not duplicate it, so a window may be
        // shown many times.
        window->addActions(itemsWithShortcuts());
    }
    return false;
}

QList<QAction*> VyraAppMenuController::itemsWithShortcuts() const {
    QList<QAction*> items;
    // A std::function rather than a plain lambda, because the closure has to call itself for
    // nested submenus.
    std::function<void(const QList<QAction*>&)> collect = [&](const QList<QAction*>& actions) {
        for (auto* action : actions) {
            if (action->menu()) {
                collect(action->menu()->actions());
            } else if (!action->shortcut().isEmpty()) {
                items.append(action);
            }
        }
    };
    collect(mainMenu_->actions());
    return items;
}

VyraTextProvider VyraAppMenuController::localized(const char* en, const char* tr) const {
    // The language provider is copied in, so the returned provider does not depend on the
    // controller's lifetime. The two texts are kept as pointers and must be literals or live as
    // long.
    return [language = language_, en, tr] { return vyraText(en, tr, std::nullopt, language()); };
}

QMenu* VyraAppMenuController::makeMenu(const QString& title, QWidget* parent) {
    auto* menu = new QMenu(title, parent);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
    connect(menu, &QMenu::aboutToHide, this, [this, menu] { releaseItems(menu); });
    return menu;
}

void VyraAppMenuController::addTopLevelMenu(QMenu* menu, VyraTextProvider title) {
    menuTitleUpdaters_[menu] = std::move(title);
    mainMenu_->addMenu(menu);
}

QAction* VyraAppMenuController::addBoundItem(QMenu* menu, ItemBinding binding, std::string_view key,
                                             VyraKeyModifiers modifiers) {
    auto* item = menu->addAction(vyraMenuText(binding.title()));
    item->setShortcut(vyraShortcut(key, modifiers));
    // The handler captures only the item and looks up its record when triggered, so an item whose
    // record is gone does nothing.
    connect(item, &QAction::triggered, this, [this, item] { handleMenuAction(item); });
    // The move comes last because the title was still read from the binding above.
    itemBindings_[item] = std::move(binding);
    return item;
}

QAction* VyraAppMenuController::addChainItem(QMenu* menu, VyraTextProvider title, const char* selector,
                                             std::string_view key, VyraKeyModifiers modifiers) {
    auto* item = menu->addAction(vyraMenuText(title()));
    item->setShortcut(vyraShortcut(key, modifiers));
    // A non-empty selector in the data is also how refreshItems and releaseItems recognise a chain
    // item.
    item->setData(QString::fromLatin1(selector));
    connect(item, &QAction::triggered, this, [selector] {
        // Asked again on firing, since a shortcut can arrive while the menu is closed and its item
        // is left enabled.
        if (VyraResponderChain::canSend(selector)) VyraResponderChain::send(selector);
    });
    titleUpdaters_[item] = std::move(title);
    return item;
}

void VyraAppMenuController::buildApplicationMenu(const VyraAppMenuSetup& setup) {
    auto* menu = makeMenu(vyraMenuText(setup.appName), mainMenu_);
    if (setup.onOpenSettings) {
        auto title = setup.settingsTitle ? setup.settingsTitle : localized("Settings\u2026", "Ayarlar\u2026");
        // The empty second and third members mean no enablement and no visibility check, so the
        // item is shown and enabled at all times.
        addBoundItem(menu, {std::move(title), {}, {}, false, setup.onOpenSettings}, ",", vyraCommandKey);
        menu->addSeparator();
    }
    // Name and language provider are captured by value because setup ends with the constructor.
    // Version and language are read at the click, so the page follows a later language change.
    auto openFeedback = [appName = setup.appName, language = language_] {
        VyraFeedbackService::openInBrowser(appName, VyraAppVersion::current(host::Bundle::main(), "1.0.0", "100"),
                                           VyraFeedbackKind::feature, language(), std::nullopt);
    };
    addBoundItem(menu,
                 {localized("Send Feedback & Ideas\u2026", "Geri Bildirim & Fikir G\u00f6nder\u2026"), {}, {}, false,
                  std::move(openFeedback)},
                 "", noModifiers);
    menu->addSeparator();
    const auto appName = setup.appName;
    auto hideTitle = [appName, language = language_] {
        return language() == VyraLanguage::tr ? appName + " Uygulamas\u0131n\u0131 Gizle" : "Hide " + appName;
    };
    addChainItem(menu, hideTitle, "hide:", "h", vyraCommandKey);
    // No "Hide Others": an application here cannot hide other applications' windows.
    addChainItem(menu, localized("Show All", "T\u00fcm\u00fcn\u00fc G\u00f6ster"), "unhideAllApplications:", "",
                 noModifiers);
    menu->addSeparator();
    auto quitTitle = [appName, language = language_] {
        return language() == VyraLanguage::tr ? appName + " Uygulamas\u0131ndan \u00c7\u0131k" : "Quit " + appName;
    };
    addChainItem(menu, quitTitle, "terminate:", "q", vyraCommandKey);
    addTopLevelMenu(menu, [appName] { return appName; });
}

void VyraAppMenuController::buildEditMenu(const std::optional<VyraEditMenuOverrides>& overrides) {
    const auto title = localized("Edit", "D\u00fczen");
    auto* menu = makeMenu(vyraMenuText(title()), mainMenu_);
    const VyraEditMenuOverrides none;
    // Without overrides every command below is empty, so the standard items all become chain
    // items. The two helper lambdas capture by reference but run only inside this method; what
    // they store in the items is copied.
    const auto& given = overrides ? *overrides : none;

    // Undo and Redo: while a text field has focus they are the field's, enabled whatever the override says.
    const auto addHistory = [&](const char* en, const char* tr, const char* selector, VyraKeyModifiers modifiers,
                                const std::function<void()>& command, const VyraFlagProvider& isPossible) {
        if (!command) {
            addChainItem(menu, localized(en, tr), selector, "z", modifiers);
            return;
        }
        // With canUndo returning false, Undo is disabled until a text field takes focus. An
        // override without such a check is enabled in both cases.
        auto isEnabled = [isPossible] {
            return VyraResponderChain::isTextInputFocused() || !isPossible || isPossible();
        };
        addBoundItem(menu, {localized(en, tr), isEnabled, {}, false, forwardedToTextField(selector, command)}, "z",
                     modifiers);
    };
    const auto addCommand = [&](const char* en, const char* tr, const char* selector, const char* key,
                                const std::function<void()>& command) {
        if (!command) {
            addChainItem(menu, localized(en, tr), selector, key, vyraCommandKey);
            return;
        }
        addBoundItem(menu, {localized(en, tr), {}, {}, false, forwardedToTextField(selector, command)}, key,
                     vyraCommandKey);
    };

    addHistory("Undo", "Geri Al", "undo:", vyraCommandKey, given.undo, given.canUndo);
    addHistory("Redo", "Yinele", "redo:", commandShift, given.redo, given.canRedo);
    menu->addSeparator();
    addCommand("Cut", "Kes", "cut:", "x", given.cut);
    addCommand("Copy", "Kopyala", "copy:", "c", given.copy);
    addCommand("Paste", "Yap\u0131\u015ft\u0131r", "paste:", "v", given.paste);
    // Duplicate has no selector to fall back on, so without an override the item is left out, and
    // with one it runs even while a text field has focus.
    if (given.duplicate) {
        addBoundItem(menu, {localized("Duplicate", "\u00c7o\u011falt"), {}, {}, false, given.duplicate}, "d",
                     vyraCommandKey);
    }
    addCommand("Select All", "T\u00fcm\u00fcn\u00fc Se\u00e7", "selectAll:", "a", given.selectAll);
    addTopLevelMenu(menu, title);
}

void VyraAppMenuController::buildWindowMenu(const VyraAppMenuSetup& setup) {
    addChainItem(windowsMenu_, localized("Minimize", "K\u00fc\u00e7\u00fclt"), "performMiniaturize:", "m",
                 vyraCommandKey);
    addChainItem(windowsMenu_, localized("Close Window", "Pencereyi Kapat"), "performClose:",
                 setup.closeWindowKeyEquivalent, setup.closeWindowModifiers);
    windowsMenu_->addSeparator();
    addChainItem(windowsMenu_, localized("Bring All to Front", "T\u00fcm\u00fcn\u00fc \u00d6ne Getir"),
                 "arrangeInFront:", "", noModifiers);
    addTopLevelMenu(windowsMenu_, localized("Window", "Pencere"));
}

void VyraAppMenuController::appendElements(const std::vector<VyraMenuElement>& elements, QMenu* menu) {
    for (const auto& element : elements) {
        if (const auto* item = std::get_if<VyraMenuItem>(&element.value())) {
            addBoundItem(menu,
                         {item->title, item->isEnabled, item->isHidden, item->skipWhenEditingText, item->action},
                         item->keyEquivalent, item->modifiers);
        } else if (const auto* divider = std::get_if<VyraMenuDivider>(&element.value())) {
            auto* separator = menu->addSeparator();
            // A divider without a visibility check gets no record and simply stays visible.
            if (divider->isHidden) {
                separator->setVisible(!divider->isHidden());
                hiddenChecks_[separator] = divider->isHidden;
            }
        } else {
            // Anything that is neither item nor divider must be a submenu; std::get would throw
            // for another alternative.
            const auto& submenu = std::get<VyraMenuSubmenu>(element.value());
            auto* opened = makeMenu(vyraMenuText(submenu.title()), menu);
            auto* item = menu->addMenu(opened);
            item->setText(vyraMenuText(submenu.title()));
            // The title is recorded twice: under the menu for when the submenu itself opens, and
            // under its item for when the parent menu opens.
            menuTitleUpdaters_[opened] = submenu.title;
            dynamicSubmenuBuilders_[opened] = submenu.items;
            titleUpdaters_[item] = submenu.title;
            // The submenu is built again on opening, but filling it now lets itemsWithShortcuts
            // find its entries before it has ever been opened. Nested submenus are filled through
            // the same recursion.
            appendElements(submenu.items(), opened);
        }
    }
}

void VyraAppMenuController::refreshMenuBarTitles() {
    if (!mainMenu_) return;
    // Starts empty on each pass and is handed from title to title, so the titles have to be worked
    // out together and in bar order.
    QString taken;
    for (auto* item : mainMenu_->actions()) {
        const auto title = item->menu() ? menuTitleUpdaters_.find(item->menu()) : menuTitleUpdaters_.end();
        if (title != menuTitleUpdaters_.end()) item->menu()->setTitle(vyraMenuBarTitle(title->second(), taken));
    }
}

void VyraAppMenuController::menuNeedsUpdate(QMenu* menu) {
    // One opening top-level menu refreshes the whole bar for that reason; any other menu needs
    // only its own title.
    if (mainMenu_ && mainMenu_->actions().contains(menu->menuAction())) {
        refreshMenuBarTitles();
    } else if (const auto title = menuTitleUpdaters_.find(menu); title != menuTitleUpdaters_.end()) {
        menu->setTitle(vyraMenuText(title->second()));
    }
    if (const auto builder = dynamicSubmenuBuilders_.find(menu); builder != dynamicSubmenuBuilders_.end()) {
        // A copy is taken because adding nested submenus inserts into the same map, and a rehash
        // would invalidate the iterator.
        const auto build = builder->second;
        // The records go while the old actions can still be walked. Otherwise a new action created
        // at a freed address could meet a stale provider.
        unregisterBindings(menu);
        // actions() returns a list of its own, so deleting items does not disturb the loop.
        for (auto* item : menu->actions()) {
            if (auto* submenu = item->menu()) {
                delete submenu;  // takes its item along
            } else {
                delete item;
            }
        }
        appendElements(build(), menu);
    }
    // Rebuilt entries need this too, since addBoundItem applies neither visibility nor enablement.
    refreshItems(menu);
}

bool VyraAppMenuController::validateMenuItem(QAction* item) {
    const auto found = itemBindings_.find(item);
    // An item without a record, such as a chain item, is not judged here and counts as allowed.
    if (found == itemBindings_.end()) return true;
    const auto& binding = found->second;
    item->setText(vyraMenuText(binding.title()));
    const bool hidden = binding.isHidden && binding.isHidden();
    item->setVisible(!hidden);
    // A hidden item is reported as not runnable without asking its enablement provider.
    return !hidden && isEnabledNow(binding);
}

bool VyraAppMenuController::isEnabledNow(const ItemBinding& binding) {
    // Text editing takes precedence: while a field has focus the item's own enablement provider is
    // not even called.
    if (binding.skipWhenEditingText && VyraResponderChain::isTextInputFocused()) return false;
    return !binding.isEnabled || binding.isEnabled();
}

// Submenus are not visited: each is refreshed when it opens.
void VyraAppMenuController::refreshItems(QMenu* menu) {
    for (auto* item : menu->actions()) {
        // Bound items are settled completely by their binding. The checks after this one concern
        // chain items, dividers and submenu entries, which may have a title, a visibility check or
        // a selector recorded.
        if (itemBindings_.count(item)) {
            item->setEnabled(validateMenuItem(item));
            continue;
        }
        if (const auto title = titleUpdaters_.find(item); title != titleUpdaters_.end()) {
            item->setText(vyraMenuText(title->second()));
        }
        if (const auto hidden = hiddenChecks_.find(item); hidden != hiddenChecks_.end()) {
            item->setVisible(!hidden->second());
        }
        if (const auto selector = chainSelector(item); !selector.empty()) {
            item->setEnabled(VyraResponderChain::canSend(selector));
        }
    }
}

// A closed menu's items are enabled and shown again, so that their shortcuts reach handleMenuAction.
void VyraAppMenuController::releaseItems(QMenu* menu) {
    for (auto* item : menu->actions()) {
        // Qt does not fire the shortcut of a hidden or disabled action, hence both resets.
        // Dividers keep their visibility, as they have no shortcut to protect.
        if (itemBindings_.count(item)) {
            item->setVisible(true);
            item->setEnabled(true);
        } else if (!chainSelector(item).empty()) {
            item->setEnabled(true);
        }
    }
}

void VyraAppMenuController::unregisterBindings(QMenu* menu) {
    for (auto* item : menu->actions()) {
        if (auto* submenu = item->menu()) {
            // Nested records go first, while the submenu still exists. The records of the menu
            // passed in at the top stay, because menuNeedsUpdate keeps that menu and needs its
            // title and builder again next time.
            unregisterBindings(submenu);
            menuTitleUpdaters_.erase(submenu);
            dynamicSubmenuBuilders_.erase(submenu);
        }
        // Each item may appear in some of these maps or in none, and erasing an absent key does
        // nothing. For a submenu entry this removes the title recorded under its item.
        itemBindings_.erase(item);
        hiddenChecks_.erase(item);
        titleUpdaters_.erase(item);
    }
}

void VyraAppMenuController::handleMenuAction(QAction* item) {
    const auto found = itemBindings_.find(item);
    // The record can be gone if the item's submenu was rebuilt in the meantime.
    if (found == itemBindings_.end()) return;
    const auto& binding = found->second;
    // A shortcut fires with the menu closed: the item's state is checked without showing it.
    if ((binding.isHidden && binding.isHidden()) || !isEnabledNow(binding)) return;
    const auto action = binding.action;  // the action may change the menus
    action();
}

VyraMenuRecordCounts VyraAppMenuController::recordCounts() const {
    return {itemBindings_.size(), hiddenChecks_.size(), titleUpdaters_.size(), menuTitleUpdaters_.size(),
            dynamicSubmenuBuilders_.size()};
}

}  // namespace vyra
